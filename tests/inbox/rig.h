/*
 * Gives inbox tests a local backend and the set of services an Inbox is built from. The Rig's
 * constructor starts the push server, installs one HTTP handler that chooses its answer by method
 * and path, and points an API client at it. A test queues replies before the requests they are
 * meant for, and the handler takes them in order under a shared lock. What the inbox did is then
 * read back from the recorded requests, the raise counter and the reported errors. The services
 * hold pointers into the Rig, so it must outlive the Inbox that uses them.
 */
#pragma once

// A scripted service for the inbox: the realtime lookup and channel signing of the local Pusher
// server, GET /notifications answered from a queue (an empty list when it runs dry), and
// POST /notifications/read recorded. The inbox runs on the real bridge and realtime hub.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "inbox/inbox.h"
#include "inbox/notices.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "support/http_server.h"
#include "support/pusher_server.h"
#include "support/wait.h"

namespace inbox_test {

using test_support::Reply;

// The event name push() uses unless a test gives another. The doubled backslashes are C++ escapes
// for single ones.
inline const std::string created_event = "Illuminate\\Notifications\\Events\\BroadcastNotificationCreated";

// Lets queued work run for a while, to show that something does NOT happen.
inline void settle(int ms) {
    // Runs for the full time whatever happens, unlike wait_until. Each pass is limited to about 5
    // ms so that the clock is checked often.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The delay lets a test hold an answer back while something else changes the inbox.
inline Reply list_reply(const std::vector<sdk::Json>& notifications,
                        std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    sdk::Json body = sdk::Json::object();
    // An empty vector becomes an empty JSON array, not null, so the reply keeps its shape.
    body["notifications"] = notifications;
    auto reply = Reply::json(200, QByteArray::fromStdString(body.dump()));
    reply.after(delay);
    return reply;
}

struct Reported {
    std::string action;
    std::string error;
};

class Rig {
public:
    // Without realtime the hub gets no session; tests then hand notifications to the inbox
    // directly.
    explicit Rig(bool with_realtime = true) {
        pusher.listen();
        const auto key = pusher.key();
        const auto origin = pusher.origin() + "/";
        // The handler keeps its own share of the queues. answers_ is the last member and is
        // destroyed before the HTTP server, so a request handled in between still finds them.
        http.set_handler([this, key, origin, answers = answers_](const test_support::RecordedRequest& request) {
            if (request.path == "/api/v1/realtime")
                return Reply::json(200, QByteArray::fromStdString(sdk::Json{{"key", key}, {"url", origin}}.dump()));
            // This path lies outside /api/v1, unlike the others.
            if (request.path == "/api/broadcasting/auth") {
                const auto body = sdk::Json::parse(request.body.toStdString(), nullptr, false);
                const auto reply = pusher.auth_reply(body.value("socket_id", ""), body.value("channel_name", ""));
                return Reply::json(200, QByteArray::fromStdString(reply.dump()));
            }
            if (request.method == "GET" && request.path == "/api/v1/notifications") {
                std::lock_guard lock(answers->mutex);
                if (answers->queue.empty()) return list_reply({});
                auto reply = answers->queue.front();
                answers->queue.pop_front();
                return reply;
            }
            if (request.method == "POST" && request.path == "/api/v1/notifications/read") {
                std::lock_guard lock(answers->mutex);
                // Queued failures are used up first, one for each request; after that marking
                // succeeds again.
                if (!answers->read_failures.empty()) {
                    auto reply = answers->read_failures.front();
                    answers->read_failures.pop_front();
                    return reply;
                }
                // The count is fixed and does not follow the ids sent; tests check those through
                // read_bodies().
                return Reply::json(200, R"({"marked":1})");
            }
            return Reply::json(404, "{}");
        });
        api = sdk::ApiClient::create(http.origin_std() + "/api/v1");
        api->set_token("token");
        if (with_realtime) hub.set_session(api);
    }

    // Services on this rig; notices are left out unless a test asks for them.
    inbox::Inbox::Services services() {
        // The callbacks capture this Rig and look at its fields when called, so later changes to
        // window_active take effect.
        inbox::Inbox::Services s;
        s.api = api;
        s.hub = &hub;
        s.window_active = [this] { return window_active; };
        s.raise_window = [this] { ++raised; };
        s.report = [this](std::string_view action, const sdk::Error& error) {
            reported.push_back({std::string(action), error.to_string()});
        };
        return s;
    }

    // Answers of GET /notifications, in order.
    void answer(Reply reply) {
        std::lock_guard lock(answers_->mutex);
        answers_->queue.push_back(std::move(reply));
    }
    void fail_next_read(Reply reply) {
        std::lock_guard lock(answers_->mutex);
        answers_->read_failures.push_back(std::move(reply));
    }

    // Takes the path without the API prefix and matches it exactly: "/notifications/read" finds
    // "/api/v1/notifications/read".
    std::vector<test_support::RecordedRequest> requests(const QByteArray& method, const QByteArray& path) const {
        std::vector<test_support::RecordedRequest> found;
        for (auto& r : http.requests()) {
            if (r.method == method && r.path == "/api/v1" + path) found.push_back(r);
        }
        return found;
    }
    std::vector<sdk::Json> read_bodies() const {
        std::vector<sdk::Json> bodies;
        // A body that is not valid JSON throws here instead of being skipped.
        for (const auto& r : requests("POST", "/notifications/read")) bodies.push_back(sdk::Json::parse(r.body.toStdString()));
        return bodies;
    }
    bool subscribed(const std::string& channel) const {
        // Connections are numbered from 1. All are searched, so a subscription made after a
        // reconnection is found too.
        for (int c = 1; c <= pusher.connections_accepted(); ++c) {
            if (pusher.subscriptions(c).contains(channel)) return true;
        }
        return false;
    }
    void push(const std::string& channel, const sdk::Json& data, const std::string& event = created_event) {
        pusher.trigger(channel, event, data);
    }

    // Members are destroyed in reverse order: the hub goes first, then the HTTP server, and last
    // this server, which the HTTP handler uses to sign channels.
    test_support::PusherServer pusher;
    test_support::HttpServer http;
    std::shared_ptr<sdk::ApiClient> api;
    realtime::Realtime hub;
    bool window_active = true;
    int raised = 0;
    std::vector<Reported> reported;

private:
    struct Answers {
        // Guards both queues, which tests fill while the handler may be taking from them.
        std::mutex mutex;
        std::deque<Reply> queue;
        std::deque<Reply> read_failures;
    };
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
};

inline std::vector<std::string> ids(const inbox::Inbox& inbox);
}  // namespace inbox_test

namespace QTest {
// Lists of ids and JSON values in failure messages.
template <>
inline char* toString(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& s : list) text += (text.empty() ? "" : ", ") + s;
    // Qt Test frees the result with delete[], which matches qstrdup. Two ids print as [a, b], an
    // empty list as [].
    return qstrdup(("[" + text + "]").c_str());
}
template <>
inline char* toString(const std::vector<sdk::Json>& list) {
    return qstrdup(sdk::Json(list).dump().c_str());
}
}  // namespace QTest

namespace inbox_test {
// Keeps the list's order, so one comparison checks both content and order.
inline std::vector<std::string> ids(const inbox::Inbox& inbox) {
    std::vector<std::string> found;
    for (const auto& n : inbox.list().records()) found.push_back(n.id);
    return found;
}

}  // namespace inbox_test
