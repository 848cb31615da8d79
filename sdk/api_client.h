#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>

#include <qcoro/qcorotask.h>

#include "sdk/error.h"
#include "sdk/http.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/result.h"

namespace sdk {

// The one client of the service's HTTP JSON API, shared through std::shared_ptr by every
// endpoint call (make it with ApiClient::create).
//
//   auto client = sdk::ApiClient::create(origin + "/api/v1");
//   client->set_token("…");
//   // on a network thread (inside bridge::spawn_network):
//   sdk::Result<sdk::JsonDocument> body = co_await client->send("GET", "/projects", {{"limit", 50}});
//
// send() runs on the calling thread's event loop with that thread's own QNetworkAccessManager
// (one per thread, TLS with the system trust store); call it on the network runtime. Any number
// of sends may run at once, on any threads.
class ApiClient : public std::enable_shared_from_this<ApiClient> {
public:
    // The time limits and waits of send(); tests shorten them.
    struct Timing {
        // From the start of an attempt until the request is on its way.
        std::chrono::milliseconds connect_timeout{15'000};
        // Per attempt, from the start of connecting to the end of reading the body.
        std::chrono::milliseconds overall_timeout{30'000};
        // The wait after the first failed attempt; it doubles after each further one.
        std::chrono::milliseconds first_retry_wait{400};
        // Waits between attempts; null: a timer on the calling thread's event loop.
        std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
    };

    // At most this many attempts per request (GET and HEAD only).
    static constexpr int max_attempts = 3;

    // The base URL is the service origin followed by "/api/v1"; trailing "/" are removed.
    static std::shared_ptr<ApiClient> create(std::string base_url);
    static std::shared_ptr<ApiClient> create(std::string base_url, Timing timing);

    ApiClient(std::string base_url, Timing timing);
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const std::string& base_url() const { return base_url_; }

    // Sends one request to base URL + path (the path is used as given: encode variable segments
    // with http::encode_path_segment), with the query list appended and the body, when given,
    // as compact JSON. GET and HEAD are retried up to 3 attempts on Connection errors and on
    // 429, 502, 503 and 504. A 2xx answer gives its body (null when empty or not JSON); any
    // other status gives Error::Api; no usable answer gives Error::Connection.
    QCoro::Task<Result<JsonDocument>> send(std::string method, std::string path,
                                           QueryList query = {},
                                           std::optional<Json> body = std::nullopt);

    // A copy of the bearer token, or nothing.
    std::optional<std::string> token() const;
    void set_token(std::optional<std::string> token);
    std::optional<std::string> socket_id() const;
    void set_socket_id(std::optional<std::string> socket_id);
    // Called (on a network thread, possibly several at once) for every answer that carries the
    // header "x-vuro-updating", once per attempt. Replaces any hook set before.
    void set_server_updating_hook(std::function<void()> hook);

private:
    // One attempt, following redirects; adds the sends Qt made by itself beyond the first to
    // extra_sends.
    QCoro::Task<Result<JsonDocument>> attempt(std::string method, std::string url,
                                              std::optional<std::string> body,
                                              const std::stop_token& stop, int& extra_sends);
    void notify_updating() const;
    std::string url_for(const std::string& path, const QueryList& query) const;

    const std::string base_url_;
    const Timing timing_;

    mutable std::shared_mutex token_lock_;
    std::optional<std::string> token_;
    mutable std::shared_mutex socket_id_lock_;
    std::optional<std::string> socket_id_;
    mutable std::shared_mutex server_updating_hook_lock_;
    std::shared_ptr<const std::function<void()>> server_updating_hook_;
};

}  // namespace sdk
