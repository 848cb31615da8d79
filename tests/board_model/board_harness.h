#pragma once

// A board with everything outside it faked: a network that records each request and answers
// when the test says, a hub that records joins and presence and hands events in, and a clock.

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPointer>

#include "board/model.h"
#include "sdk/json_document.h"

namespace board_test {

struct Sent {
    std::string method;
    std::string path;  // with the query, when there is one
    std::string body;  // compact JSON, empty without a body
    QPointer<QObject> owner;
    std::function<void(board::Reply)> done;
    bool answered = false;
};

class FakeNetwork final : public board::Network {
public:
    void send(board::Request request, QObject* owner, std::function<void(board::Reply)> done) override {
        std::string path = request.path;
        for (std::size_t i = 0; i < request.query.size(); ++i) {
            path += (i == 0 ? "?" : "&") + request.query[i].first + "=" +
                    (request.query[i].second.is_string() ? request.query[i].second.get<std::string>()
                                                         : request.query[i].second.dump());
        }
        sent.push_back({request.method, path, request.body ? request.body->dump() : "", owner, std::move(done)});
    }

    // The unanswered requests, oldest first.
    std::vector<Sent*> open() {
        std::vector<Sent*> out;
        for (auto& s : sent)
            if (!s.answered) out.push_back(&s);
        return out;
    }
    // The first unanswered request with this method and path (the query left aside), or null.
    Sent* find(const std::string& method, const std::string& path) {
        for (auto& s : sent)
            if (!s.answered && s.method == method && s.path.substr(0, s.path.find('?')) == path) return &s;
        return nullptr;
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        std::size_t n = 0;
        for (const auto& s : sent)
            if (s.method == method && s.path.substr(0, s.path.find('?')) == path) ++n;
        return n;
    }
    // The request that must be there.
    Sent& get(const std::string& method, const std::string& path) {
        if (auto* s = find(method, path)) return *s;
        throw std::runtime_error("no open request " + method + " " + path);
    }
    // Answers a request: a JSON body, or an error.
    static void answer(Sent& s, board::Reply reply) {
        s.answered = true;
        if (s.owner) s.done(std::move(reply));
    }
    static void ok(Sent& s, const sdk::Json& body) { answer(s, sdk::JsonDocument::from_json(body)); }
    static void fail(Sent& s, std::uint16_t status) { answer(s, sdk::Error::api(status, sdk::Json::object())); }

    std::deque<Sent> sent;  // a deque: pointers stay valid as requests are added
};

class FakeHub final : public board::Hub {
public:
    void subscribe(const std::string& channel) override { log.push_back("+" + channel); }
    void unsubscribe(const std::string& channel) override { log.push_back("-" + channel); }
    void trigger(const std::string& channel, const std::string& event, sdk::Json data) override {
        triggers.push_back({channel, event, std::move(data)});
    }
    QMetaObject::Connection follow(QObject* receiver,
                                   std::function<void(const realtime::RealtimeEvent&)> handler) override {
        this->receiver = receiver;
        this->handler = std::move(handler);
        return {};
    }
    void emit_event(const realtime::RealtimeEvent& event) {
        if (handler && receiver) handler(event);
    }
    void message(const std::string& channel, const std::string& name, sdk::Json data) {
        emit_event(realtime::RealtimeEvent::Message{channel, name, std::move(data)});
    }

    struct Trigger {
        std::string channel;
        std::string event;
        sdk::Json data;
    };
    std::vector<std::string> log;
    std::vector<Trigger> triggers;
    QPointer<QObject> receiver;
    std::function<void(const realtime::RealtimeEvent&)> handler;
};

inline sdk::Json task_json(const std::string& id, const std::string& column, const std::string& rank) {
    return {{"id", id},         {"title", "Task " + id}, {"body", ""},   {"excerpt", ""},
            {"column_id", column}, {"rank", rank},       {"priority", 0}};
}

inline sdk::Json column_json(const std::string& id, const std::string& rank) {
    return {{"id", id}, {"name", "Column " + id}, {"rank", rank}, {"is_done", false}, {"task_move_retry_after", 0}};
}

inline sdk::Json project_json(const std::string& id) {
    return {{"id", id},          {"slug", "acme"},      {"name", "Acme"},        {"public_link", false},
            {"is_member", true}, {"is_owner", true},    {"can_manage", true},    {"can_delete", true},
            {"disable_tests", false}};
}

// One column of a seeded answer: its record and its first page.
struct SeedColumn {
    std::string id;
    std::string rank;
    std::vector<sdk::Json> tasks;
    bool has_more = false;
};

// Answers the load's requests (project, columns, every page, members) in the natural order.
inline void answer_load(FakeNetwork& network, const std::vector<SeedColumn>& columns,
                        const std::string& project_id = "p1") {
    FakeNetwork::ok(network.get("GET", "/p/acme"), {{"project", project_json(project_id)}});
    sdk::Json list = sdk::Json::array();
    for (const auto& c : columns) list.push_back(column_json(c.id, c.rank));
    FakeNetwork::ok(network.get("GET", "/p/acme/columns"), {{"columns", list}});
    for (const auto& c : columns) {
        sdk::Json tasks = sdk::Json::array();
        for (const auto& t : c.tasks) tasks.push_back(t);
        FakeNetwork::ok(network.get("GET", "/p/acme/columns/" + c.id + "/tasks"),
                        {{"tasks", tasks}, {"has_more", c.has_more}});
    }
    FakeNetwork::ok(network.get("GET", "/p/acme/members"), {{"members", sdk::Json::array()}});
}

}  // namespace board_test
