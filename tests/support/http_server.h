#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for API tests.
//
// The server listens on a random port as soon as it is constructed and serves from a thread of
// its own, so it answers whatever the test's own thread is doing (blocked in a wait, spinning a
// nested event loop, or running a QCoro::waitFor). Every public member is thread-safe.
//
// Every request is recorded (method, target, path, query, headers, body bytes, connection
// number, arrival time) and answered with the next scripted Reply:
//   1. the queue filled by enqueue(), first in first out;
//   2. when the queue is empty, the handler given to set_handler() (it runs on the server's
//      thread: keep it self-contained);
//   3. otherwise 404 with an empty body.
//
// A Reply is a status, headers and a body, or one of the misbehaviours a client must survive:
//   Reply::json(200, R"({"id":1})")            answer JSON (adds Content-Type)
//   Reply::empty(204)                           an answer without a body
//   Reply::json(503, "{}").after(150ms)         answer after a delay
//   Reply::drop()                               close the connection without an answer
//   Reply::hang()                               read the request and never answer
//   Reply::truncated(200, "{\"a\":")            promise a longer body, send part, then close
//   Reply::raw("HTTP/1.1 200 OK\r\n...")        write these bytes as they stand
//   .with_header("x-vuro-updating", "")         add any header (kept in order, empty allowed)
//   .closing()                                  close the connection after answering
// Content-Length is added to every answer (0 for an empty body) unless the script sets it, so
// connections stay open between requests (keep-alive); connection() of each recorded request
// tells which TCP connection carried it.
//
// Typical use:
//   test_support::HttpServer server;
//   server.enqueue(test_support::Reply::json(502, "{}"));
//   server.enqueue(test_support::Reply::json(200, R"({"ok":true})"));
//   auto client = std::make_shared<sdk::ApiClient>(server.origin() + "/api/v1");
//   ... run the call ...
//   ASSERT_TRUE(server.wait_for_requests(2));
//   EXPECT_EQ(server.request(1).header("accept"), "application/json");
//
// The waits spin the calling thread's event loop (when it has one) while they wait, so answers
// that the code under test delivers to that thread keep flowing. await_value() runs a
// QCoro::Task or a bridge awaitable to its end the same way and returns its value:
//   auto result = test_support::await_value(client->send("GET", "/projects"));
//
// Note: Qt's HTTP client silently sends a request again when a kept-alive connection is closed
// before any answer byte (Reply::drop()); count requests with that in mind.
//
// BlackHole: a port on 127.0.0.1 whose connection attempts are never completed (its accept
// queue is kept full), for connect time-outs without any outside host.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/wait.h"

namespace test_support {

struct RecordedRequest {
    QByteArray method;   // "GET"
    QByteArray target;   // the request target as sent: path and query, "/api/v1/x?a=1"
    QByteArray path;     // the target before "?"
    QByteArray query;    // the target after "?", still encoded; empty without "?"
    bool has_query = false;  // whether the target holds a "?"
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order received, names as sent
    QByteArray body;
    int connection = 0;  // 1 for the first connection the server accepted, 2 for the next…
    std::chrono::steady_clock::time_point received_at;

    // The first header of that name (compared without case), or nothing.
    std::optional<QByteArray> header(const QByteArray& name) const;
    bool has_header(const QByteArray& name) const { return header(name).has_value(); }
    // How many headers of that name the request carries.
    int header_count(const QByteArray& name) const;
    // The query split at "&" and "=", still percent-encoded, in order.
    QList<QPair<QByteArray, QByteArray>> query_items() const;
};

struct Reply {
    enum class Kind { Answer, Drop, Hang, Truncated, Raw };

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray reason;  // empty: the usual phrase of the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    bool close_after = false;

    // An answer without a body.
    static Reply empty(int status);
    static Reply json(int status, QByteArray body);
    static Reply text(int status, QByteArray body, QByteArray content_type = "text/plain");
    static Reply drop();
    static Reply hang();
    // Sends headers promising 100 bytes more than partial_body, the partial body, then closes.
    static Reply truncated(int status, QByteArray partial_body);
    static Reply raw(QByteArray bytes);

    Reply& with_header(QByteArray name, QByteArray value);
    Reply& after(std::chrono::milliseconds wait);
    Reply& closing();
};

class HttpServer final {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;
    std::string origin_std() const { return origin().toStdString(); }

    void enqueue(Reply reply);
    void set_handler(std::function<Reply(const RecordedRequest&)> handler);

    // Copies of what was received so far.
    std::vector<RecordedRequest> requests() const;
    RecordedRequest request(int index) const;  // aborts the test program when out of range
    int request_count() const;
    // How many requests had this method and path.
    int count(const QByteArray& method, const QByteArray& path) const;
    // Connections accepted so far.
    int connection_count() const;
    // Connections that are still open.
    int open_connection_count() const;
    // Replies still queued.
    int pending_replies() const;

    // Waits until at least `count` requests were received; false on time-out.
    bool wait_for_requests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until the open connections number `count` (closed ones counted out).
    bool wait_for_open_connections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Closes every open connection (pending answers are not sent).
    void close_connections();
    // Forgets the recorded requests and the queued replies (the handler stays).
    void reset();

private:
    struct State;
    class Worker;
    std::shared_ptr<State> state_;
    std::unique_ptr<class QThread> thread_;
    Worker* worker_ = nullptr;
    quint16 port_ = 0;
};

// A listening port whose connection attempts hang: its accept queue is filled and never
// drained, so the kernel drops further handshakes. Nothing is ever read or answered.
class BlackHole final {
public:
    BlackHole();
    ~BlackHole();
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    quint16 port() const { return port_; }
    QString origin() const;
    bool ok() const { return listener_ >= 0; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    quint16 port_ = 0;
};

// Runs the awaitable (a QCoro::Task or a bridge::Awaitable, moved in) to its end on the calling
// thread's event loop and returns its value (QCoro::waitFor needs a default-constructible
// value; results are not). Aborts the test program when nothing came within the time.
template <class Awaitable>
auto await_value(Awaitable&& awaitable,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    using A = std::remove_cvref_t<Awaitable>;
    constexpr auto resumed = [] {
        if constexpr (requires(A& a) { a.await_resume(); }) {
            return std::type_identity<decltype(std::declval<A&>().await_resume())>{};
        } else {
            return std::type_identity<
                decltype(std::declval<A&>().operator co_await().await_resume())>{};
        }
    }();
    using T = std::remove_cvref_t<typename decltype(resumed)::type>;
    std::optional<T> value;
    auto runner = [](A source, std::optional<T>& out) -> QCoro::Task<> {
        out.emplace(co_await std::move(source));
    };
    auto task = runner(std::forward<Awaitable>(awaitable), value);
    if (!wait_until([&] { return value.has_value(); }, timeout)) {
        std::fprintf(stderr, "test: an awaited value did not come in time\n");
        std::abort();
    }
    return std::move(*value);
}

}  // namespace test_support
