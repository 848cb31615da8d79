/*
 * Runs a scripted HTTP/1.1 server for tests on a thread of its own, with a listener beside it
 * whose connections are meant to stay pending. The worker parses requests from each socket's
 * buffer, records them and takes its answers from the queue, the handler or a plain 404, in that
 * order. The test thread scripts answers and reads records through a state shared under one mutex.
 * Calls that touch sockets are posted to the worker and block until done, so they must not come
 * from a handler, which itself runs on the server thread.
 */
#include "support/http_server.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace test_support {

namespace {

bool same_name(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray usual_reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Statuses whose answers never carry a body.
bool bodiless(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

}  // namespace

// Matches the name without regard to case and returns the first value when a header is repeated;
// header_count tells repeats apart from a single one.
std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) return value;
    }
    return std::nullopt;
}

int RecordedRequest::header_count(const QByteArray& name) const {
    int count = 0;
    for (const auto& entry : headers) {
        if (same_name(entry.first, name)) ++count;
    }
    return count;
}

// Splits at the first '=' of each part and decodes nothing: "a=1&b&c=x=y" gives (a, 1), (b, empty)
// and (c, x=y). Percent escapes stay as they were sent.
QList<QPair<QByteArray, QByteArray>> RecordedRequest::query_items() const {
    QList<QPair<QByteArray, QByteArray>> items;
    if (query.isEmpty()) return items;
    for (const QByteArray& part : query.split('&')) {
        const int eq = part.indexOf('=');
        if (eq < 0) {
            items.append({part, QByteArray()});
        } else {
            items.append({part.left(eq), part.mid(eq + 1)});
        }
    }
    return items;
}

Reply Reply::empty(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

Reply Reply::json(int status, QByteArray body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}

Reply Reply::text(int status, QByteArray body, QByteArray content_type) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append(qMakePair(QByteArray("Content-Type"), std::move(content_type)));
    return reply;
}

Reply Reply::drop() {
    Reply reply;
    reply.kind = Kind::Drop;
    return reply;
}

Reply Reply::hang() {
    Reply reply;
    reply.kind = Kind::Hang;
    return reply;
}

// The body is sent whole, but write_reply announces 100 bytes more than it holds and then closes,
// so the client sees its answer cut off.
Reply Reply::truncated(int status, QByteArray partial_body) {
    Reply reply;
    reply.kind = Kind::Truncated;
    reply.status = status;
    reply.body = std::move(partial_body);
    return reply;
}

// The bytes go out exactly as given: write_reply adds no status line, headers or length, so
// malformed answers can be scripted too.
Reply Reply::raw(QByteArray bytes) {
    Reply reply;
    reply.kind = Kind::Raw;
    reply.body = std::move(bytes);
    return reply;
}

// Appends without replacing, so calling it twice with one name sends that header twice. A
// Content-Length given here is sent in place of the computed one.
Reply& Reply::with_header(QByteArray name, QByteArray value) {
    headers.append({std::move(name), std::move(value)});
    return *this;
}

// The wait is a timer on the server thread, so other connections are still served meanwhile. It
// has no effect on a hanging reply, which is never written.
Reply& Reply::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

Reply& Reply::closing() {
    close_after = true;
    return *this;
}

// What the test thread and the server thread share.
struct HttpServer::State {
    // Guards every field below; it is not recursive, so nothing that holds it may call back into
    // the server's public methods.
    mutable std::mutex mutex;
    std::deque<Reply> queue;
    std::function<Reply(const RecordedRequest&)> handler;
    std::vector<RecordedRequest> requests;
    // Counts every connection ever accepted and doubles as the source of ids, so the first
    // connection has id 1. It never goes down, unlike the open count.
    int connections = 0;
    int open_connections = 0;

    // Records the request before choosing its answer, so a client that has its answer can count on
    // the request being listed. Queued replies come first, one per request, and the handler is
    // asked only once the queue is empty.
    Reply next_reply(const RecordedRequest& request) {
        std::function<Reply(const RecordedRequest&)> chosen;
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            if (!queue.empty()) {
                Reply reply = std::move(queue.front());
                queue.pop_front();
                return reply;
            }
            // Copied so that it can run after the lock is released: a handler may then call
            // request_count() or enqueue() without deadlocking, and set_handler() may replace it
            // during the call.
            chosen = handler;
        }
        if (chosen) return chosen(request);
        return Reply::empty(404);
    }
};

// Lives on the server thread and owns the listening socket and the connections. Its methods must
// run on that thread, since Qt sockets and timers belong to the thread that made them.
class HttpServer::Worker final : public QObject {
public:
    explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}

    quint16 listen() {
        server_ = new QTcpServer(this);
        // Port 0 lets the system pick a free port, so servers in parallel tests do not collide. A
        // failure ends the process, as no test could go on without a port.
        if (!server_->listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "test HTTP server: cannot listen: %s\n",
                         qPrintable(server_->errorString()));
            std::abort();
        }
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
        return server_->serverPort();
    }

    // Drops the open connections at once, without sending what is still unwritten. Each abort
    // leads to forget(), which takes the connection off the list and lowers the open count.
    void close_all() {
        // abort() reports the disconnection at once, which edits the list: walk a copy.
        const auto connections = connections_;
        for (const auto& connection : connections) {
            if (connection->socket) connection->socket->abort();
        }
    }

    void shut_down() {
        close_all();
        if (server_) server_->close();
    }

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        int id = 0;
        QByteArray buffer;
        // Set from the moment a request is taken until its answer is written. Bytes that arrive
        // meanwhile gather in the buffer unparsed, which keeps answers in the order of their
        // requests. It stays set after a hang or a closing answer.
        bool busy = false;
        bool gone = false;
    };

    void accept() {
        // One signal can stand for several waiting connections, so take them until none is left.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto connection = std::make_shared<Connection>();
            connection->socket = socket;
            {
                std::lock_guard lock(state_->mutex);
                connection->id = ++state_->connections;
                ++state_->open_connections;
            }
            connections_.push_back(connection);
            // The lambdas share ownership of the connection, so its record outlives its removal
            // from the list while a signal or a delayed answer may still use it.
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, connection] {
                connection->buffer += connection->socket->readAll();
                serve(connection);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
                forget(connection);
            });
            // An error does not always end a connection, so it is forgotten here only if the
            // socket is already unconnected.
            QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this, connection] {
                if (connection->socket &&
                    connection->socket->state() == QAbstractSocket::UnconnectedState) {
                    forget(connection);
                }
            });
        }
    }

    void forget(const std::shared_ptr<Connection>& connection) {
        // The disconnected and error signals can both report the same end; the flag keeps the open
        // count from dropping twice.
        if (connection->gone) return;
        connection->gone = true;
        {
            std::lock_guard lock(state_->mutex);
            --state_->open_connections;
        }
        // Deleted later because this runs inside one of the socket's own signals.
        if (connection->socket) connection->socket->deleteLater();
        std::erase(connections_, connection);
    }

    // Parses one complete request off the front of the buffer, or leaves it for more bytes.
    static std::optional<RecordedRequest> take_request(QByteArray& buffer) {
        const int head_end = buffer.indexOf("\r\n\r\n");
        if (head_end < 0) return std::nullopt;
        const QByteArray head = buffer.left(head_end);
        const QList<QByteArray> lines = head.split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        const int question = request.target.indexOf('?');
        // Kept apart from the query text so that "/a?" (a query, but empty) differs from "/a"
        // (none).
        request.has_query = question >= 0;
        request.path = question >= 0 ? request.target.left(question) : request.target;
        request.query = question >= 0 ? request.target.mid(question + 1) : QByteArray();
        for (int i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r')) line.chop(1);
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // Skips the four bytes of the blank line that ends the head. From here `at` marks how much
        // of the buffer this request has used.
        qsizetype at = head_end + 4;
        if (request.header("transfer-encoding").value_or("").toLower().contains("chunked")) {
            QByteArray body;
            while (true) {
                // Each chunk is a hexadecimal size line, the data and a line end. For
                // "5\r\nhello\r\n0\r\n\r\n" the first round takes "hello" and moves past its line
                // end, the second reads size 0, and the empty line after it ends the body.
                const qsizetype size_end = buffer.indexOf("\r\n", at);
                if (size_end < 0) return std::nullopt;
                bool ok = false;
                const qsizetype size = buffer.mid(at, size_end - at).split(';').value(0).trimmed()
                                           .toLongLong(&ok, 16);
                if (!ok) return std::nullopt;
                at = size_end + 2;
                if (size == 0) {
                    const qsizetype trailer_end = buffer.indexOf("\r\n", at);
                    if (trailer_end < 0) return std::nullopt;
                    at = trailer_end + 2;
                    break;
                }
                if (buffer.size() < at + size + 2) return std::nullopt;
                body += buffer.mid(at, size);
                at += size + 2;
            }
            request.body = body;
        } else {
            // With no length header the body counts as empty, so a plain GET is complete as soon
            // as its head is.
            const qsizetype length = request.header("content-length").value_or("0").toLongLong();
            if (buffer.size() < at + length) return std::nullopt;
            request.body = buffer.mid(at, length);
            at += length;
        }
        // The buffer is cut only here, once the request is complete. Every earlier return leaves
        // it whole, and the next bytes start the parse again from the front. What remains may be
        // the start of the next request.
        buffer.remove(0, at);
        request.received_at = std::chrono::steady_clock::now();
        return request;
    }

    // Answers buffered requests one at a time. It runs when bytes arrive and again after each
    // answer, since a following request may already be in the buffer with no new signal to
    // announce it.
    void serve(const std::shared_ptr<Connection>& connection) {
        while (!connection->busy && !connection->gone) {
            std::optional<RecordedRequest> request = take_request(connection->buffer);
            if (!request) return;
            request->connection = connection->id;
            const bool head = request->method == "HEAD";
            Reply reply = state_->next_reply(*request);
            connection->busy = true;
            if (reply.kind == Reply::Kind::Hang) return;  // stays busy: nothing more is read
            auto answer = [this, connection, reply = std::move(reply), head] {
                // After a delay the client may have hung up, so check before touching the socket.
                if (connection->gone || !connection->socket) return;
                const bool keep_open = write_reply(*connection, reply, head);
                if (!keep_open || connection->gone || !connection->socket) return;
                connection->busy = false;
                serve(connection);
            };
            if (reply.delay.count() > 0) {
                // Tied to the worker as its context, so the answer runs on the server thread and
                // is dropped if the worker is deleted first.
                QTimer::singleShot(reply.delay, this, std::move(answer));
                return;
            }
            answer();
        }
    }

    // Writes the answer; false when the connection is closing (nothing more is read from it).
    static bool write_reply(Connection& connection, const Reply& reply, bool head) {
        QTcpSocket* socket = connection.socket;
        switch (reply.kind) {
        case Reply::Kind::Drop:
            socket->disconnectFromHost();
            return false;
        case Reply::Kind::Raw:
            socket->write(reply.body);
            socket->flush();
            if (reply.close_after) socket->disconnectFromHost();
            return !reply.close_after;
        case Reply::Kind::Hang:
            return false;
        case Reply::Kind::Answer:
        case Reply::Kind::Truncated:
            break;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                         (reply.reason.isEmpty() ? usual_reason(reply.status) : reply.reason) +
                         "\r\n";
        bool has_length = false;
        for (const auto& [name, value] : reply.headers) {
            if (same_name(name, "content-length")) has_length = true;
            out += name + ": " + value + "\r\n";
        }
        const bool truncated = reply.kind == Reply::Kind::Truncated;
        if (!has_length && !bodiless(reply.status)) {
            // A 20-byte truncated body is announced as 120 bytes.
            const qsizetype length = truncated ? reply.body.size() + 100 : reply.body.size();
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        if (reply.close_after || truncated) out += "Connection: close\r\n";
        out += "\r\n";
        // A HEAD answer keeps the length of the body it stands for but leaves out the bytes, which
        // the client would take for the start of the next answer.
        if (!head && !bodiless(reply.status)) out += reply.body;
        socket->write(out);
        socket->flush();
        if (reply.close_after || truncated) {
            // Closes only after the bytes already written have gone out, unlike abort().
            socket->disconnectFromHost();
            return false;
        }
        return true;
    }

    std::shared_ptr<State> state_;
    QTcpServer* server_ = nullptr;
    std::vector<std::shared_ptr<Connection>> connections_;
};

HttpServer::HttpServer() : state_(std::make_shared<State>()) {
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("test-http-server"));
    worker_ = new Worker(state_);
    // Must come before listen(), so that the listening socket is made on the server thread.
    worker_->moveToThread(thread_.get());
    thread_->start();
    quint16 port = 0;
    // Blocks until the worker listens, so the port is known and clients can connect as soon as the
    // constructor returns.
    QMetaObject::invokeMethod(worker_, [this, &port] { port = worker_->listen(); },
                              Qt::BlockingQueuedConnection);
    port_ = port;
}

HttpServer::~HttpServer() {
    // The worker is shut down and deleted on its own thread, while that thread's event loop still
    // runs; only then is the loop told to quit.
    QMetaObject::invokeMethod(worker_, [this] {
        worker_->shut_down();
        delete worker_;
    }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

quint16 HttpServer::port() const { return port_; }

QString HttpServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void HttpServer::enqueue(Reply reply) {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(reply));
}

void HttpServer::set_handler(std::function<Reply(const RecordedRequest&)> handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

std::vector<RecordedRequest> HttpServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Returns a copy of the request at a zero-based index, in order of arrival. An index out of range
// ends the process with a message.
RecordedRequest HttpServer::request(int index) const {
    std::lock_guard lock(state_->mutex);
    if (index < 0 || index >= static_cast<int>(state_->requests.size())) {
        std::fprintf(stderr, "test HTTP server: no request %d (%zu received)\n", index,
                     state_->requests.size());
        std::abort();
    }
    return state_->requests[static_cast<std::size_t>(index)];
}

int HttpServer::request_count() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->requests.size());
}

// Compares exactly, case included, and against the path without its query: "/a?x=1" counts for
// "/a".
int HttpServer::count(const QByteArray& method, const QByteArray& path) const {
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const auto& r : state_->requests) n += r.method == method && r.path == path;
    return n;
}

int HttpServer::connection_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

int HttpServer::open_connection_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->open_connections;
}

int HttpServer::pending_replies() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->queue.size());
}

bool HttpServer::wait_for_requests(int count, std::chrono::milliseconds timeout) {
    return wait_until([&] { return request_count() >= count; }, timeout);
}

// Waits for the exact number, since the open count falls as well as rises.
bool HttpServer::wait_for_open_connections(int count, std::chrono::milliseconds timeout) {
    return wait_until([&] { return open_connection_count() == count; }, timeout);
}

void HttpServer::close_connections() {
    QMetaObject::invokeMethod(worker_, [this] { worker_->close_all(); },
                              Qt::BlockingQueuedConnection);
}

// Forgets recorded requests and unused replies, but keeps the handler, the open connections and
// both connection counts.
void HttpServer::reset() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
    state_->queue.clear();
}

// Listens without ever accepting and fills its own queue, so that a later client's connect should
// stay pending. If the listener cannot be set up, it stops early with no descriptor left open.
BlackHole::BlackHole() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // getsockname writes the port the system chose back into `address`, which the fillers below
    // then connect to.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    // A backlog of 0 still queues one finished handshake; a few more fill the queue for sure.
    // Non-blocking connects: those the kernel refuses to finish simply stay pending.
    for (int i = 0; i < 3; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0) break;
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(filler);
    }
    ::usleep(50'000);
}

BlackHole::~BlackHole() {
    for (const int filler : fillers_) ::close(filler);
    if (listener_ >= 0) ::close(listener_);
}

QString BlackHole::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

// Polls until the condition holds or time runs out, handling the calling thread's events between
// checks so that asynchronous work there can progress. With no application or event dispatcher it
// just sleeps between checks.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    const bool has_loop = QCoreApplication::instance() != nullptr &&
                          QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr;
    while (!done()) {
        // One last check, for a condition that came true just as the time ran out.
        if (deadline.hasExpired()) return done();
        if (has_loop) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // processEvents alone does not carry out deleteLater() requests, so conditions that
            // wait for an object to go need this.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QThread::msleep(2);
    }
    return true;
}

}  // namespace test_support
