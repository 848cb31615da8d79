#pragma once

// A stand-in for the service behind the open task: answers by method and path, each answer
// queued (the last one stays), held or delayed where a test forces an order; JSON builders of
// the records; and a capture of the report lines.

#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>

#include "sdk/api_client.h"
#include "sdk/json.h"
#include "support/http_server.h"
#include "support/stderr_capture.h"
#include "support/wait.h"

namespace task_test {

using test_support::RecordedRequest;
using test_support::Reply;
using Json = sdk::Json;

class Service {
    // Declared before the server, so they outlive it: its thread answers from them until it stops.
    mutable std::mutex mutex_;
    std::function<std::optional<Reply>(const RecordedRequest&)> first_;
    std::map<std::string, std::deque<Reply>> routes_;

public:
    Service() {
        api = sdk::ApiClient::create(http.origin_std() + "/api/v1");
        api->set_token("good");
        http.set_handler([this](const RecordedRequest& request) { return answer(request); });
        // An empty task by default: every load finds something.
        answer_load(task_json("t1", "Fix the login"));
    }

    // Queues answers for "METHOD /path" (the path after "/api/v1"); the last one keeps answering.
    void on(const std::string& method, const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[method + " " + path].push_back(std::move(reply));
    }
    void set(const std::string& method, const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[method + " " + path] = {std::move(reply)};
    }

    // Consulted before the routes, for paths outside the API (runs on the server's thread).
    void set_fallback(std::function<std::optional<Reply>(const RecordedRequest&)> first) {
        std::lock_guard lock(mutex_);
        first_ = std::move(first);
    }

    // Every GET of a full load answered with these records.
    void answer_load(const Json& task, const Json& comments = Json::array(), const Json& read = default_read(),
                     const Json& events = Json::array(), const Json& runs = Json::array(),
                     const Json& automation = Json::array(), const Json& members = Json::array()) {
        set("GET", "/p/acme/tasks/t1", ok({{"task", task}}));
        set("GET", "/p/acme/tasks/t1/comments", ok({{"comments", comments}, {"read", read}}));
        set("GET", "/p/acme/tasks/t1/activity", ok({{"events", events}}));
        set("GET", "/p/acme/agent-runs", ok({{"runs", runs}}));
        set("GET", "/p/acme/tasks/t1/automation-runs", ok({{"runs", automation}}));
        set("GET", "/p/acme/members", ok({{"members", members}}));
        // The task panel's own files.
        set("GET", "/p/acme/tasks/t1/attachments", ok({{"attachments", Json::array()}}));
    }

    static Json default_read() { return {{"read_until", nullptr}, {"notified_comment_ids", Json::array()}}; }

    static Reply ok(const Json& body) { return Reply::json(200, QByteArray::fromStdString(body.dump())); }
    static Reply fail(int status, const std::string& message) {
        return Reply::json(status, QByteArray::fromStdString(Json{{"message", message}}.dump()));
    }

    // Requests with this method whose path (after "/api/v1") is `path`.
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (auto& request : http.requests())
            if (request.method.toStdString() == method && request.path.toStdString() == "/api/v1" + path)
                out.push_back(request);
        return out;
    }
    std::size_t count(const std::string& method, const std::string& path) const { return requests(method, path).size(); }
    bool wait_for(const std::string& method, const std::string& path, std::size_t n) const {
        return test_support::wait_until([&] { return count(method, path) >= n; }, std::chrono::seconds(10));
    }

    test_support::HttpServer http;
    std::shared_ptr<sdk::ApiClient> api;

    static Json task_json(const std::string& id, const std::string& title, std::int64_t priority = 0) {
        return {{"id", id},       {"title", title},    {"body", ""},           {"excerpt", ""},
                {"column_id", "c1"}, {"rank", "a"},   {"priority", priority}};
    }
    static Json comment_json(const std::string& id, const std::string& author = "u2",
                             const std::optional<std::string>& created_at = std::nullopt) {
        Json comment{{"id", id}, {"task_id", "t1"}, {"body", "text " + id}};
        if (!author.empty()) comment["author"] = user_json(author);
        if (created_at) comment["created_at"] = *created_at;
        return comment;
    }
    static Json user_json(const std::string& id) { return {{"id", id}, {"email", id + "@example.org"}, {"is_agent", false}}; }
    static Json event_json(const std::string& id) {
        return {{"id", id}, {"batch_id", "b" + id}, {"is_revertible", true}, {"verb", "task_updated"},
                {"subject_type", "task"}, {"subject_id", "t1"}};
    }
    static Json run_json(const std::string& id, const std::string& task_id = "t1") {
        return {{"id", id}, {"agent_id", "a1"}, {"project_id", "p1"}, {"task_id", task_id}, {"status", "running"}};
    }
    static Json automation_json(const std::string& id) {
        return {{"id", id}, {"number", 1}, {"automation_name", "Triage"}, {"status", "succeeded"}};
    }
    static Json member_json(const std::string& id, bool with_user = true) {
        Json member{{"id", "m" + id}, {"user_id", id}, {"role", "member"}};
        if (with_user) member["user"] = user_json(id);
        return member;
    }

private:
    Reply answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        if (first_) {
            if (auto reply = first_(request)) return *reply;
        }
        const auto key = request.method.toStdString() + " " + request.path.toStdString().substr(std::string("/api/v1").size());
        auto found = routes_.find(key);
        if (found == routes_.end() || found->second.empty()) return Reply::json(404, R"({"message":"no route"})");
        Reply reply = found->second.front();
        if (found->second.size() > 1) found->second.pop_front();
        return reply;
    }

};

using test_support::StderrCapture;

// The body of a recorded request as JSON text, keys in the order sent.
inline std::string body_text(const RecordedRequest& request) { return request.body.toStdString(); }

}  // namespace task_test
