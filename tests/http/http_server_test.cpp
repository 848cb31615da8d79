// The scripted test server itself: what every API test relies on.
#include <QTcpSocket>
#include <QTest>

#include "support/http_server.h"

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Reads from the socket until `done` holds for what was read, or the time is up.
QByteArray read_until(QTcpSocket& socket, const std::function<bool(const QByteArray&)>& done,
                      int timeout_ms = 3000) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // The predicate also sees the empty buffer before the first read. One that never holds turns
    // this into "read until the peer closes or the time is up".
    while (!done(got) && timer.elapsed() < timeout_ms) {
        // A closed socket may still hold unread bytes, so the loop ends early only once the
        // connection is down and the buffer is drained.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) break;
        // The short wait lets the state and the deadline be checked again about every 50 ms. Its
        // result can be ignored, because readAll simply returns nothing when no data came.
        socket.waitForReadyRead(50);
        got += socket.readAll();
    }
    return got;
}

}  // namespace

// Qt Test runs each private slot as a separate test. Each one creates its own server or black hole
// and drives its client sockets with blocking waits, so no event loop is run here.
class HttpServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both requests go out in a single write, so the server has to find the boundary itself: the
    // first body ends after the 7 bytes of its Content-Length, the second at the zero-sized chunk.
    void records_requests_and_answers_in_order_on_one_connection() {
        HttpServer server;
        server.enqueue(Reply::json(201, R"({"id":1})").with_header("x-vuro-updating", ""));
        server.enqueue(Reply::empty(204));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write("POST /api/v1/tasks?a=1&b=%5B HTTP/1.1\r\nHost: x\r\n"
                     "Content-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}"
                     "DELETE /api/v1/tasks/1 HTTP/1.1\r\nHost: x\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
        const QByteArray answers = read_until(socket, [](const QByteArray& got) {
            return got.contains("HTTP/1.1 204");
        });
        QVERIFY2(answers.startsWith("HTTP/1.1 201 Created\r\n"), answers.constData());
        QVERIFY(answers.contains("x-vuro-updating: \r\n"));
        // The body {"id":1} is 8 bytes long, and the next status line must follow it directly,
        // which shows both the order of the answers and that no stray bytes lie between them.
        QVERIFY(answers.contains("Content-Length: 8\r\n\r\n{\"id\":1}HTTP/1.1 204 No Content\r\n"));

        QVERIFY(server.wait_for_requests(2));
        const auto first = server.request(0);
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.target, QByteArray("/api/v1/tasks?a=1&b=%5B"));
        QCOMPARE(first.path, QByteArray("/api/v1/tasks"));
        QCOMPARE(first.query, QByteArray("a=1&b=%5B"));
        QCOMPARE(first.query_items().size(), 2);
        // Query items are split but not decoded, so tests can check the escaping a client really
        // sent.
        QCOMPARE(first.query_items()[1].second, QByteArray("%5B"));
        // The header was sent as Content-Type; looking it up in lower case shows that the case of
        // names does not matter.
        QCOMPARE(first.header("content-type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(first.body, QByteArray("{\"a\":1}"));
        const auto second = server.request(1);
        QCOMPARE(second.method, QByteArray("DELETE"));
        QVERIFY(!second.has_query);
        // The chunks of 3 and 2 bytes are recorded joined, without their size lines.
        QCOMPARE(second.body, QByteArray("abcde"));
        QCOMPARE(second.connection, first.connection);
        QCOMPARE(server.connection_count(), 1);
        QCOMPARE(server.open_connection_count(), 1);
    }

    // Replies are chosen in order: the queue first, then the handler, then 404. With one queued
    // reply and no handler, the second request gets the 404.
    void falls_back_to_the_handler_then_to_404() {
        HttpServer server;
        server.enqueue(Reply::text(200, "queued"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n");
        QByteArray got = read_until(socket, [](const QByteArray& g) { return g.count("HTTP/1.1") >= 2; });
        QVERIFY(got.contains("queued"));
        QVERIFY(got.contains("HTTP/1.1 404 Not Found"));

        server.set_handler([](const test_support::RecordedRequest& request) {
            return Reply::text(200, "echo " + request.path);
        });
        // HEAD reaches the handler like GET, but its body is held back. Since answers come in
        // order, waiting for "echo /d" ensures that the whole HEAD answer has been read before its
        // missing body is checked.
        socket.write("HEAD /c HTTP/1.1\r\n\r\nGET /d HTTP/1.1\r\n\r\n");
        got = read_until(socket, [](const QByteArray& g) { return g.contains("echo /d"); });
        QVERIFY2(!got.contains("echo /c"), "a HEAD answer has no body");
        QVERIFY(got.contains("Content-Length: 7\r\n"));
        QVERIFY(got.contains("echo /d"));
        QCOMPARE(server.request_count(), 4);
    }

    // Queued replies go to requests in order of arrival, so each client sends its request and
    // checks the outcome before the next one sends. Reordering the blocks would hand them the
    // wrong replies.
    void misbehaves_as_scripted() {
        HttpServer server;
        server.enqueue(Reply::drop());
        server.enqueue(Reply::truncated(200, "{\"a\":"));
        server.enqueue(Reply::hang());
        server.enqueue(Reply::json(200, "{}").after(150ms));

        QTcpSocket dropped;
        dropped.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(dropped.waitForConnected(3000));
        dropped.write("GET /drop HTTP/1.1\r\n\r\n");
        QVERIFY(dropped.waitForDisconnected(3000));
        QCOMPARE(dropped.readAll(), QByteArray());

        QTcpSocket truncated;
        truncated.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(truncated.waitForConnected(3000));
        truncated.write("GET /truncated HTTP/1.1\r\n\r\n");
        // The predicate never holds, so this reads until the server closes the connection, or for
        // 1.5 seconds at most.
        QByteArray got = read_until(truncated, [](const QByteArray&) { return false; }, 1500);
        // Just 5 bytes of body are sent, but the header announces 100 more, so a client can tell
        // that the answer was cut short.
        QVERIFY2(got.contains("Content-Length: 105\r\n"), got.constData());
        QVERIFY(got.endsWith("{\"a\":"));
        QCOMPARE(truncated.state(), QAbstractSocket::UnconnectedState);

        QTcpSocket hanging;
        hanging.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(hanging.waitForConnected(3000));
        hanging.write("GET /hang HTTP/1.1\r\n\r\n");
        // A hanging reply differs from a dropped one: no byte arrives within 300 ms, yet the
        // connection stays open.
        QVERIFY(!hanging.waitForReadyRead(300));
        QCOMPARE(hanging.state(), QAbstractSocket::ConnectedState);

        QTcpSocket delayed;
        delayed.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(delayed.waitForConnected(3000));
        QElapsedTimer timer;
        timer.start();
        delayed.write("GET /late HTTP/1.1\r\n\r\n");
        got = read_until(delayed, [](const QByteArray& g) { return g.endsWith("{}"); });
        QVERIFY(got.endsWith("{}"));
        // The bound sits 10 ms below the scripted 150 ms, leaving room for coarse timers. The
        // clock starts before the request is written, so the whole delay is measured.
        QVERIFY2(timer.elapsed() >= 140, "the answer waited for its delay");
        QCOMPARE(server.request_count(), 4);
        QCOMPARE(server.connection_count(), 4);

        // The hanging connection has had no answer to end it, so it is closed from the server
        // side; the count is then awaited rather than read at once.
        server.close_connections();
        QVERIFY(server.wait_for_open_connections(0));
    }

    void black_hole_never_completes_a_connect() {
        test_support::BlackHole hole;
        // Checked before the port is used, since the port means nothing if the setup failed.
        QVERIFY(hole.ok());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, hole.port());
        QVERIFY(!socket.waitForConnected(300));
    }
};

// Starts a core application without a GUI, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(HttpServerTest)
#include "http_server_test.moc"
