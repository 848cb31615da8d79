#pragma once

// How the board reaches the service: one request at a time, answered later on the UI thread.
// The board builds its requests (method, path, body) itself and reads the answers with the
// sdk's record readers; tests put a recording fake in place of the service.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "sdk/api_client.h"
#include "sdk/http.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/result.h"

namespace board {

struct Request {
    std::string method;
    std::string path;  // below the API base, segments percent-encoded
    sdk::QueryList query;
    std::optional<sdk::Json> body;
};

using Reply = sdk::Result<sdk::JsonDocument>;

class Network {
public:
    virtual ~Network() = default;
    // Sends the request; `done` runs on the calling (UI) thread with the answer, and only while
    // `owner` lives. A request whose owner is gone may be abandoned.
    virtual void send(Request request, QObject* owner, std::function<void(Reply)> done) = 0;
};

// The service through the API client, on the network runtime.
std::shared_ptr<Network> api_network(std::shared_ptr<sdk::ApiClient> client);

}  // namespace board
