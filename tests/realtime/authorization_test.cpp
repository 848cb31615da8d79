// Channel signing against a scripted local HTTP server.
#include <QTest>

#include "realtime/authorization.h"
#include "session_harness.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using realtime::pusher::AuthFailure;
using realtime::pusher::AuthResult;
using realtime_test::spin_until;
using test_support::HttpServer;
using test_support::Reply;

// Lets QtTest store a Reply in the data table and fetch it again in outcomes(). It has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Reply)

namespace {

// Runs one signing to its end on this thread.
std::optional<AuthResult> sign(const std::string& origin, std::optional<std::string> token,
                               std::shared_ptr<realtime::Clock> clock = realtime::Clock::system(),
                               const std::function<void()>& while_waiting = {}) {
    // The coroutine below writes here through a reference, so this function has to stay alive
    // while the signing runs.
    std::optional<AuthResult> result;
    auto authorizer = realtime::channel_authorizer(
        {.origin = [origin] { return origin; }, .token = [token] { return token; }, .clock = clock});
    // The lambda takes the authorizer as a parameter because parameters are kept in the
    // coroutine's own frame. A capture would live in the temporary lambda object, which is gone
    // after this statement while the coroutine may still be suspended.
    [](realtime::pusher::ChannelAuthorizer authorizer, std::optional<AuthResult>& out) -> QCoro::Task<> {
        out = co_await authorizer("123.456", "private-users.7");
    }(authorizer, result);
    // Runs once the signing has been started and before it is waited for, which lets a test move
    // the clock in the middle of a request.
    if (while_waiting) while_waiting();
    // If spin_until gives up, the result is still empty, so callers check has_value() before they
    // dereference it.
    spin_until([&] { return result.has_value(); }, 10000);
    return result;
}

}  // namespace

class AuthorizationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sends_the_signing_request() {
        HttpServer server;
        server.enqueue(Reply::json(200, "{\"auth\":\"k:s\"}"));
        const auto result = sign(server.origin_std(), "tok-1");
        QVERIFY(result.has_value());
        QCOMPARE(server.request_count(), 1);
        const auto request = server.request(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/broadcasting/auth"));
        QCOMPARE(request.header("authorization").value_or(""), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("accept").value_or(""), QByteArray("application/json"));
        QCOMPARE(request.header("content-type").value_or(""), QByteArray("application/json"));
        // The socket id travels in the body only.
        QVERIFY(!request.has_header("x-socket-id"));
        // Compared byte for byte, so the order of the two members and the lack of spaces count
        // too.
        QCOMPARE(request.body, QByteArray(R"({"socket_id":"123.456","channel_name":"private-users.7"})"));
    }

    void signed_out_sends_an_empty_bearer() {
        HttpServer server;
        server.enqueue(Reply::json(401, "{\"message\":\"Unauthenticated.\"}"));
        const auto result = sign(server.origin_std(), std::nullopt);
        QVERIFY(result.has_value());
        // The false means that the failure is final; true would ask for another try.
        QCOMPARE(*result, AuthResult(AuthFailure{false}));
        // The "?" makes a missing header fail the check instead of passing for an empty one. The
        // trim allows for the space after "Bearer", with no token following it.
        const auto header = server.request(0).header("authorization").value_or("?");
        QVERIFY2(header.trimmed() == "Bearer", header.constData());
    }

    // An empty value marks a failing row, and retry is compared only for those. Server errors and
    // broken transport may be tried again; 4xx answers and complete bodies that do not parse are
    // final.
    void outcomes_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("value");  // compact JSON of the value, or "" for a failure
        QTest::addColumn<bool>("retry");
        QTest::newRow("object and line feed") << Reply::json(200, "{\"auth\":\"k:s\",\"channel_data\":\"{}\"}\n")
                                              << "{\"auth\":\"k:s\",\"channel_data\":\"{}\"}" << false;
        QTest::newRow("any JSON value") << Reply::json(200, "[1,\"a\"]") << "[1,\"a\"]" << false;
        QTest::newRow("empty body") << Reply::empty(200) << "" << false;
        // The body must hold exactly one JSON value: a line feed after it is accepted, a second
        // value spoils the whole answer.
        QTest::newRow("two values") << Reply::json(200, "{\"a\":1}{\"b\":2}") << "" << false;
        QTest::newRow("not JSON") << Reply::text(200, "ok") << "" << false;
        QTest::newRow("401") << Reply::json(401, "{}") << "" << false;
        // The status outweighs the body, even when that would be a valid signature answer.
        QTest::newRow("403 with a valid body") << Reply::json(403, "{\"auth\":\"k:s\"}") << "" << false;
        QTest::newRow("404") << Reply::json(404, "{}") << "" << false;
        QTest::newRow("500") << Reply::json(500, "{}") << "" << true;
        QTest::newRow("503") << Reply::json(503, "{}") << "" << true;
        QTest::newRow("dropped") << Reply::drop() << "" << true;
        // Invalid JSON like the "not JSON" row, but cut off in transit, so it counts as a
        // transport failure and may be retried.
        QTest::newRow("truncated") << Reply::truncated(200, "{\"auth\":") << "" << true;
    }
    void outcomes() {
        QFETCH(Reply, reply);
        QFETCH(QString, value);
        QFETCH(bool, retry);
        HttpServer server;
        // Qt's HTTP stack itself sends a request again on a connection closed without any
        // answer, so a dropping server drops every try.
        const bool drops = reply.kind == Reply::Kind::Drop;
        for (int i = 0; i < (drops ? 4 : 1); ++i) server.enqueue(reply);
        const auto result = sign(server.origin_std(), "t");
        QVERIFY(result.has_value());
        if (value.isEmpty()) {
            QCOMPARE(*result, AuthResult(AuthFailure{retry}));
        } else {
            // Checked first because std::get throws when the variant holds an AuthFailure, as it
            // would if the signing failed.
            QVERIFY(std::holds_alternative<sdk::Json>(*result));
            QCOMPARE(std::get<sdk::Json>(*result).dump(), value.toStdString());
        }
        // Never retried by the authoriser itself.
        if (!drops) QCOMPARE(server.request_count(), 1);
    }

    void a_refused_connection_is_retried() {
        // Declared outside the block so that the number outlives the server. Once that is
        // destroyed nothing listens on the port, and the connection is refused.
        quint16 port = 0;
        {
            HttpServer closed;
            port = closed.port();
        }
        const auto result = sign("http://127.0.0.1:" + std::to_string(port), "t");
        QVERIFY(result.has_value());
        QCOMPARE(*result, AuthResult(AuthFailure{true}));
    }

    // A server that never answers is given up after 15 s and retried like a transport failure.
    void times_out_after_15_seconds() {
        HttpServer server;
        server.enqueue(Reply::hang());
        auto clock = std::make_shared<realtime::ManualClock>();
        // The clock may move only after the request has arrived, hence the wait. The two steps add
        // up to exactly 15 s, and the pause lets pending events run at 14.999 s. A failed QVERIFY
        // leaves just this lambda; sign() then waits with the clock unmoved until spin_until gives
        // up.
        const auto result = sign(server.origin_std(), "t", clock, [&] {
            QVERIFY(server.wait_for_requests(1));
            clock->advance(15s - 1ms);
            realtime_test::settle(50);
            clock->advance(1ms);
        });
        QVERIFY(result.has_value());
        QCOMPARE(*result, AuthResult(AuthFailure{true}));
    }
};

QTEST_GUILESS_MAIN(AuthorizationTest)
#include "authorization_test.moc"
