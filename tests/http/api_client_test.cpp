// ApiClient::send against the scripted local server. The sends run on the test's own thread
// (QCoro::waitFor spins its event loop); the server answers from its own thread.
#include <QTcpServer>
#include <QTest>

#include <atomic>

#include <qcoro/qcorotimer.h>

#include "sdk/api_client.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using sdk::ApiClient;
using sdk::Json;
using test_support::HttpServer;
using test_support::Reply;

// Runs clients built by ApiClient::create against a scripted HttpServer and checks both ends: the
// request as the server recorded it and the Result the caller gets. Enqueued replies are served in
// order, one per request; a handler, where set, answers once the queue is used up. `send` turns
// the coroutine into a plain value, so one request has ended before the next starts and request(n)
// can be indexed by hand. RecordedWaits stands in for the retry sleep, which lets retry rules be
// checked without delay. The test class holds no state, so slots do not depend on each other;
// `_data` slots feed rows to the slot they are named after, and the metatypes let those rows carry
// Reply and std::vector<int>.
Q_DECLARE_METATYPE(std::vector<Reply>)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(test_support::Reply)

namespace {

// Blocks until the request has ended, retries and redirects included. A failure comes back inside
// the Result, so callers look at has_value() or error(). Leaving `body` out means no body at all,
// which differs from passing Json::object(): that is sent as a JSON body.
sdk::Result<sdk::JsonDocument> send(const std::shared_ptr<ApiClient>& client, std::string method,
                                    std::string path, sdk::QueryList query = {},
                                    std::optional<Json> body = std::nullopt) {
    // The wait happens inside this call, so a client passed as a temporary, as in
    // send(ApiClient::create(...), ...), lives until the answer is in.
    return test_support::await_value(client->send(std::move(method), std::move(path),
                                                  std::move(query), std::move(body)));
}

// Timing whose retry waits are recorded and not slept.
struct RecordedWaits {
    // Shared with the sleep function that timing() hands out: the client keeps its own copy of
    // that function, and the test reads the same vector through this pointer after the send.
    std::shared_ptr<std::vector<int>> waits = std::make_shared<std::vector<int>>();
    // Replaces the sleep alone. The connect and overall limits keep the defaults of
    // ApiClient::Timing.
    ApiClient::Timing timing() const {
        ApiClient::Timing timing;
        // A coroutine lambda keeps its captures in the lambda object and not in the coroutine
        // frame. This body never suspends, so `waits` is read while the lambda still exists; an
        // added co_await would make that lifetime matter.
        timing.sleep = [waits = waits](std::chrono::milliseconds wait) -> QCoro::Task<> {
            waits->push_back(static_cast<int>(wait.count()));
            co_return;
        };
        return timing;
    }
};

// A port on 127.0.0.1 where nothing listens.
quint16 closed_port() {
    // Port 0 lets the system pick a free port. The number has to be read before close(), because a
    // server that no longer listens reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

class ApiClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three requests go out first and are inspected afterwards by index: 0 with token and socket
    // id, 1 with a body as well, 2 after both settings were cleared on the same client.
    void sends_the_headers_of_the_api() {
        HttpServer server;
        // The cookie is set on the first answer so that the check on the second request means
        // something: a client with a working cookie store would send it back there.
        server.enqueue(Reply::json(200, "{}").with_header("Set-Cookie", "session=abc; Path=/"));
        server.enqueue(Reply::json(201, R"({"id":"t1"})"));
        server.enqueue(Reply::empty(204));
        // The two trailing slashes are deliberate. create() strips them, so that a path with its
        // own leading slash joins cleanly: "/api/v1" and "/projects" give the target
        // "/api/v1/projects".
        auto client = ApiClient::create(server.origin_std() + "/api/v1//");
        QCOMPARE(client->base_url(), server.origin_std() + "/api/v1");
        client->set_token("secret-token");
        client->set_socket_id("123.456");

        QVERIFY(send(client, "GET", "/projects").has_value());
        // The path is taken as already encoded. %2F has to arrive as %2F: decoded, it would split
        // "p/1" into two path segments and address something else.
        auto created = send(client, "POST", "/projects/p%2F1/tasks", {},
                            Json::parse(R"({"title":"a b","position":1.5,"tags":["x"],"due":null})"));
        QVERIFY(created.has_value());
        QVERIFY(created->to_json() == Json::parse(R"({"id":"t1"})"));

        client->set_token(std::nullopt);
        client->set_socket_id(std::nullopt);
        QVERIFY(send(client, "DELETE", "/projects/p1").has_value());

        const auto get = server.request(0);
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.target, QByteArray("/api/v1/projects"));
        QCOMPARE(get.header("accept"), std::optional<QByteArray>("application/json"));
        QCOMPARE(get.header("authorization"), std::optional<QByteArray>("Bearer secret-token"));
        // Counting shows that the token is set once per request; reading the header alone would
        // not reveal a second line.
        QCOMPARE(get.header_count("authorization"), 1);
        QCOMPARE(get.header("x-socket-id"), std::optional<QByteArray>("123.456"));
        QCOMPARE(get.header("user-agent"), std::optional<QByteArray>("vuro-sdk/0.1.0"));
        QVERIFY(!get.has_header("content-type"));
        QVERIFY(get.body.isEmpty());

        const auto post = server.request(1);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.target, QByteArray("/api/v1/projects/p%2F1/tasks"));
        QCOMPARE(post.header("content-type"), std::optional<QByteArray>("application/json"));
        // Compared byte for byte and not as parsed JSON: members keep their order, there is no
        // added white space, and a null member is written out instead of being dropped.
        QCOMPARE(post.body, QByteArray(R"({"title":"a b","position":1.5,"tags":["x"],"due":null})"));
        QVERIFY2(!post.has_header("cookie"), "cookies of an answer are not sent back");

        const auto del = server.request(2);
        QCOMPARE(del.method, QByteArray("DELETE"));
        QVERIFY2(!del.has_header("authorization"), "no token, no Authorization header");
        QVERIFY2(!del.has_header("x-socket-id"), "no socket id, no X-Socket-ID header");
        QVERIFY(!del.has_header("content-type"));

        QCOMPARE(server.connection_count(), 1);  // one kept-alive connection served all three
    }

    // The token follows a redirect within the API's origin, while a redirect to another origin
    // ends the request as long as a token is set. The second server plays the other origin and
    // would answer 200, so following it would show up as a success.
    void keeps_the_token_on_the_api_origin() {
        HttpServer other;
        other.set_handler([](const auto&) { return Reply::json(200, "{}"); });
        HttpServer server;
        server.enqueue(Reply::empty(302).with_header(
            "Location", (server.origin() + "/api/v1/moved").toUtf8()));
        server.enqueue(Reply::json(200, R"({"moved":true})"));
        server.enqueue(Reply::empty(307).with_header("Location", (other.origin() + "/steal").toUtf8()));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        client->set_token("secret-token");

        auto moved = send(client, "GET", "/old");
        QVERIFY(moved.has_value());
        QVERIFY(moved->to_json() == Json::parse(R"({"moved":true})"));
        QCOMPARE(server.request(1).target, QByteArray("/api/v1/moved"));
        QCOMPARE(server.request(1).header("authorization"), std::optional<QByteArray>("Bearer secret-token"));

        auto away = send(client, "POST", "/elsewhere");
        // A redirect that is refused is reported as a connection error and not as an API error
        // with status 307.
        QVERIFY(away.error().is_connection());
        QTest::qWait(100);
        // Passes with no request as well: the rule checked here is that whatever reaches the other
        // origin carries no token. The wait above gives a stray request time to arrive.
        for (const auto& request : other.requests()) QVERIFY(!request.has_header("authorization"));
    }

    // How each kind of value is written: an array repeats its key with an encoded "[]" for every
    // element, false becomes 0, a number its digits, and null removes the parameter. Order follows
    // the list, so the targets can be compared as whole strings.
    void puts_the_query_list_on_the_wire() {
        HttpServer server;
        server.set_handler([](const auto&) { return Reply::json(200, "[]"); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        QVERIFY(send(client, "GET", "/tasks",
                     {{"types", Json::array({"design", "review"})},
                      {"archived", false},
                      {"after", nullptr},
                      {"limit", 50}})
                    .has_value());
        // The path brings its own query, so the list is joined with "&" and not with a second "?".
        // In the value, a space becomes "+", which forces a literal plus to be %2B; "&" and "="
        // become %26 and %3D, and the two UTF-8 bytes of the accented letter become %C3%A9. An
        // object travels as its encoded JSON text.
        QVERIFY(send(client, "GET", "/search?scope=all",
                     {{"q", "a b+c&d=\xC3\xA9"}, {"filter", Json::parse(R"({"a":[1]})")}})
                    .has_value());
        // The only parameter is null and drops out, which leaves an empty query; the request must
        // then look as if no list had been given.
        QVERIFY(send(client, "GET", "/tasks", {{"after", nullptr}}).has_value());

        QCOMPARE(server.request(0).target,
                 QByteArray("/api/v1/tasks?types%5B%5D=design&types%5B%5D=review&archived=0&limit=50"));
        QCOMPARE(server.request(1).target,
                 QByteArray("/api/v1/search?scope=all&q=a+b%2Bc%26d%3D%C3%A9&filter=%7B%22a%22%3A%5B1%5D%7D"));
        QCOMPARE(server.request(2).target, QByteArray("/api/v1/tasks"));
        QVERIFY2(!server.request(2).has_query, "no parameters, no question mark");
    }

    void sends_the_query_bytes_as_encoded() {
        HttpServer server;
        server.set_handler([](const auto&) { return Reply::json(200, "{}"); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        QVERIFY(send(client, "GET", "/search", {{"q", "a~b *-._"}}).has_value());
        // QUrl (whatever the parsing mode: fromEncoded or setQuery, strict or tolerant) decodes
        // a percent-encoded unreserved character back, and the request line is written from
        // the QUrl.
        QEXPECT_FAIL("", "Qt 6.4's QUrl always writes %7E as ~", Continue);
        // Has to stay the first check after QEXPECT_FAIL, which covers the next check only. If it
        // starts to pass, Qt Test reports an unexpected pass as a failure, which tells the
        // maintainer that the exception is no longer needed.
        QCOMPARE(server.request(0).query, QByteArray("q=a%7Eb+*-._"));
        // Undoes the one rewrite by QUrl on the received bytes, so the rest of the encoding is
        // still verified: the space as "+", and "*", "-", "." and "_" left as they are.
        QCOMPARE(server.request(0).query.replace("~", "%7E"), QByteArray("q=a%7Eb+*-._"));
    }

    // A 2xx answer is a success whatever its body holds. No body, HTML, an empty JSON body and a
    // literal null all give a null document; only the third reply carries data. The loop
    // alternates GET and POST because the rule does not depend on the method.
    void reads_success_bodies() {
        HttpServer server;
        server.enqueue(Reply::empty(204));
        server.enqueue(Reply::text(200, "<html>not json</html>", "text/html"));
        server.enqueue(Reply::json(200, R"({"b":1,"a":[1.0,2]})"));
        server.enqueue(Reply::json(200, ""));
        server.enqueue(Reply::json(202, "null"));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        for (int i = 0; i < 5; ++i) {
            auto result = send(client, i % 2 ? "POST" : "GET", "/x");
            // error() is asked only when there is one, since the message of QVERIFY2 may be
            // evaluated even when the check passes.
            QVERIFY2(result.has_value(), result.has_value() ? "" : result.error().to_string().c_str());
            if (i == 2) {
                // Comparing the dumped text shows what comparing values would hide: "b" stays
                // before "a", and 1.0 is not shortened to 1.
                QCOMPARE(result->to_json().dump(), std::string(R"({"b":1,"a":[1.0,2]})"));
            } else {
                QVERIFY2(result->is_null(), std::to_string(i).c_str());
            }
        }
    }

    void maps_other_statuses_to_api_errors() {
        HttpServer server;
        // Two fields, one with an empty list: both count in `errors`, hence the size of 2.
        // user_message() prefers the first field text, "is taken", to the general "Validation
        // failed", and `body` keeps the whole answer for callers that need more.
        server.enqueue(Reply::json(
            422, R"({"message":"Validation failed","errors":{"title":["is taken"],"color":[]}})"));
        server.enqueue(Reply::text(404, "<html>Not here</html>", "text/html"));
        // The message is a number and not a string, so it is ignored and a sentence is built from
        // the status, as for the HTML answer before it. 599 has no known reason phrase, which puts
        // the placeholder text into both halves of the result.
        server.enqueue(Reply::json(599, R"({"message":7})"));
        // An empty string is still a string, so it is kept and no sentence is built in its place.
        // "errors" maps "a" to plain text instead of a list, which leaves `errors` empty, and
        // user_message() then falls back to the empty message.
        server.enqueue(Reply::json(409, R"({"message":"","errors":{"a":"x"}})"));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");

        auto invalid = send(client, "POST", "/tasks", {}, Json::object());
        QVERIFY(!invalid.has_value());
        const auto* api = invalid.error().as_api();
        QVERIFY(api);
        QCOMPARE(api->status, 422);
        QCOMPARE(api->message, std::string("Validation failed"));
        QCOMPARE(api->errors.size(), std::size_t(2));
        QCOMPARE(invalid.error().user_message(), std::optional<std::string_view>("is taken"));
        QVERIFY(api->body["errors"]["color"] == Json::array());

        auto missing = send(client, "GET", "/tasks/1");
        QVERIFY(missing.error().is_api());
        QVERIFY(missing.error().as_api()->body.is_null());
        QVERIFY(missing.error().as_api()->errors.empty());
        QCOMPARE(missing.error().to_string(),
                 std::string("404 Not Found: The server answered with status 404 Not Found."));

        auto odd = send(client, "POST", "/x");
        QCOMPARE(odd.error().to_string(), std::string("599 <unknown status code>: The server "
                                                      "answered with status 599 <unknown status code>."));

        auto empty_message = send(client, "POST", "/x");
        QCOMPARE(empty_message.error().as_api()->message, std::string());
        QVERIFY(empty_message.error().as_api()->errors.empty());
        QCOMPARE(empty_message.error().user_message(), std::optional<std::string_view>(""));
    }

    // Qt acts on some statuses by itself (authentication, proxy authentication, redirects):
    // none of that may turn an answer into a connection failure or lose its body.
    void every_status_outside_2xx_is_an_api_error_data() {
        // `text` is the full error string: status, reason phrase, then the message from the body.
        // Seeing "Nope" in it proves that the body got through as well as the status.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");

        const QByteArray body = R"({"message":"Nope"})";
        QTest::newRow("401 with a challenge")
            << Reply::json(401, body).with_header("WWW-Authenticate", R"(Basic realm="api")")
            << "401 Unauthorized: Nope";
        QTest::newRow("407 with a challenge")
            << Reply::json(407, body).with_header("Proxy-Authenticate", R"(Basic realm="proxy")")
            << "407 Proxy Authentication Required: Nope";
        QTest::newRow("407 bare") << Reply::json(407, body) << "407 Proxy Authentication Required: Nope";
        QTest::newRow("300") << Reply::json(300, body) << "300 Multiple Choices: Nope";
        QTest::newRow("301 without Location") << Reply::json(301, body) << "301 Moved Permanently: Nope";
        QTest::newRow("302 without Location") << Reply::json(302, body) << "302 Found: Nope";
        QTest::newRow("303 without Location") << Reply::json(303, body) << "303 See Other: Nope";
        QTest::newRow("307 without Location") << Reply::json(307, body) << "307 Temporary Redirect: Nope";
        QTest::newRow("308 without Location") << Reply::json(308, body) << "308 Permanent Redirect: Nope";
        // An empty Location counts as none: the 302 is handed to the caller instead of being
        // resolved to the address just requested.
        QTest::newRow("302 with an empty Location")
            << Reply::json(302, body).with_header("Location", "") << "302 Found: Nope";
        // 305 is not among the redirects that are followed, even though this answer names a
        // target.
        QTest::newRow("305") << Reply::json(305, body).with_header("Location", "/x") << "305 Use Proxy: Nope";
        QTest::newRow("410") << Reply::json(410, body) << "410 Gone: Nope";
        QTest::newRow("418") << Reply::json(418, body) << "418 I'm a teapot: Nope";
        QTest::newRow("501") << Reply::json(501, body) << "501 Not Implemented: Nope";
    }
    void every_status_outside_2xx_is_an_api_error() {
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        HttpServer server;
        server.enqueue(reply);
        // Any second request would be answered with 200, so a hidden retry, resend or followed
        // redirect turns the result into a success and fails the test, besides raising the request
        // count.
        server.set_handler([](const auto&) { return Reply::json(200, "{}"); });
        RecordedWaits waits;
        auto client = ApiClient::create(server.origin_std() + "/api/v1", waits.timing());
        client->set_token("secret-token");
        auto result = send(client, "GET", "/x");
        QVERIFY(!result.has_value());
        QVERIFY2(result.error().is_api(), result.error().to_string().c_str());
        QCOMPARE(QString::fromStdString(result.error().to_string()), text);
        QVERIFY(result.error().as_api()->body == Json::parse(R"({"message":"Nope"})"));
        QCOMPARE(server.request_count(), 1);  // neither retried nor followed nor answered by Qt
        QVERIFY(waits.waits->empty());
    }

    void follows_redirects_itself() {
        HttpServer other;
        other.set_handler([](const auto&) { return Reply::json(200, R"({"other":true})"); });
        HttpServer server;
        // A relative Location is resolved against the origin and not appended to the base URL;
        // otherwise "/api/v1" would appear twice in the next target.
        server.enqueue(Reply::empty(303).with_header("Location", "/api/v1/created/1"));
        server.enqueue(Reply::json(200, R"({"id":1})"));
        server.enqueue(Reply::empty(307).with_header("Location", "/api/v1/again"));
        server.enqueue(Reply::json(200, "{}"));
        server.enqueue(Reply::empty(301).with_header("Location", (other.origin() + "/moved").toUtf8()));
        // Takes over once the five scripted replies are used up and redirects every request to the
        // same place, so only the client's own limit can end the chain.
        server.set_handler([](const auto&) { return Reply::empty(302).with_header("Location", "/api/v1/loop"); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");

        auto created = send(client, "POST", "/tasks", {}, Json::parse(R"({"a":1})"));
        QVERIFY(created.has_value());
        QVERIFY(created->to_json() == Json::parse(R"({"id":1})"));
        QCOMPARE(server.request(1).method, QByteArray("GET"));  // 303: GET without the body
        QCOMPARE(server.request(1).target, QByteArray("/api/v1/created/1"));
        QVERIFY(server.request(1).body.isEmpty());
        QVERIFY(!server.request(1).has_header("content-type"));

        QVERIFY(send(client, "PUT", "/x", {}, Json::parse(R"({"b":2})")).has_value());
        QCOMPARE(server.request(3).method, QByteArray("PUT"));  // 307 keeps method and body
        QCOMPARE(server.request(3).body, QByteArray(R"({"b":2})"));

        // Without a token another origin may be followed.
        auto moved = send(client, "GET", "/old");
        QVERIFY(moved.has_value());
        QVERIFY(moved->to_json() == Json::parse(R"({"other":true})"));

        auto looping = send(client, "POST", "/loop");
        QCOMPARE(looping.error().to_string(), std::string("connection: too many redirects"));
        // Five requests came from the three sends above: POST and GET, PUT and PUT, then one GET.
        // The loop adds eleven: the first POST and ten followed redirects. The redirect in the
        // eleventh answer is the one that is given up on.
        QCOMPARE(server.request_count(), 5 + 11);
    }

    // Only GET and HEAD are repeated, only after 429, 502, 503 or 504, and for three attempts at
    // most with waits of 400 and 800 ms. Most rows end with a spare 200: one attempt too many
    // would reach it and turn the expected failure into a success. In the row with 504 then 500,
    // the second answer may not be retried, so it ends the request after one wait and is the
    // status reported.
    void retries_only_what_may_be_retried_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<std::vector<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<std::vector<int>>("waits");
        QTest::addColumn<int>("final_status");  // 0: success

        using V = std::vector<int>;
        QTest::newRow("get 502 twice then success") << "GET" << V{502, 502, 200} << 3 << V{400, 800} << 0;
        QTest::newRow("get 503 three times") << "GET" << V{503, 503, 503, 200} << 3 << V{400, 800} << 503;
        QTest::newRow("get 429 then success") << "GET" << V{429, 200} << 2 << V{400} << 0;
        QTest::newRow("get 504 then 500") << "GET" << V{504, 500, 200} << 2 << V{400} << 500;
        QTest::newRow("head 502 then success") << "HEAD" << V{502, 200} << 2 << V{400} << 0;
        QTest::newRow("get 500") << "GET" << V{500, 200} << 1 << V{} << 500;
        QTest::newRow("get 401") << "GET" << V{401, 200} << 1 << V{} << 401;
        QTest::newRow("get 404") << "GET" << V{404, 200} << 1 << V{} << 404;
        QTest::newRow("post 503") << "POST" << V{503, 200} << 1 << V{} << 503;
        QTest::newRow("put 502") << "PUT" << V{502, 200} << 1 << V{} << 502;
        QTest::newRow("patch 429") << "PATCH" << V{429, 200} << 1 << V{} << 429;
        QTest::newRow("delete 504") << "DELETE" << V{504, 200} << 1 << V{} << 504;
    }
    void retries_only_what_may_be_retried() {
        QFETCH(QString, method);
        QFETCH(std::vector<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(std::vector<int>, waits);
        QFETCH(int, final_status);

        HttpServer server;
        for (const int status : statuses) server.enqueue(Reply::json(status, "{}"));
        RecordedWaits recorded;
        auto client = ApiClient::create(server.origin_std() + "/api/v1", recorded.timing());
        auto result = send(client, method.toStdString(), "/x");
        // Count and waits are checked separately: an attempt made without its pause would satisfy
        // the first and fail the second.
        QCOMPARE(server.request_count(), attempts);
        QCOMPARE(*recorded.waits, waits);
        if (final_status == 0) {
            QVERIFY(result.has_value());
        } else {
            QVERIFY(!result.has_value());
            QCOMPARE(result.error().status(), std::optional<std::uint16_t>(final_status));
        }
    }

    // A refused connection follows the same schedule as a retryable status: three attempts for
    // GET, with two waits between them. POST gives up after the first.
    void retries_connection_failures_of_get_only() {
        const std::string origin = "http://127.0.0.1:" + std::to_string(closed_port());
        RecordedWaits get_waits;
        auto get = send(ApiClient::create(origin + "/api/v1", get_waits.timing()), "GET", "/x");
        QVERIFY(get.error().is_connection());
        // The extra parentheses keep the preprocessor from splitting the braces at the comma into
        // another macro argument.
        QCOMPARE(*get_waits.waits, (std::vector<int>{400, 800}));
        QVERIFY2(get.error().to_string().starts_with("connection: "), get.error().to_string().c_str());

        RecordedWaits post_waits;
        auto post = send(ApiClient::create(origin + "/api/v1", post_waits.timing()), "POST", "/x");
        QVERIFY(post.error().is_connection());
        QVERIFY(post_waits.waits->empty());
    }

    // The waits are the full 400 and 800 ms, never shorter (a coarse timer may fire early).
    void waits_between_attempts_on_the_event_loop() {
        HttpServer server;
        server.enqueue(Reply::json(502, "{}"));
        server.enqueue(Reply::json(503, "{}"));
        server.enqueue(Reply::json(200, "{}"));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        QVERIFY(send(client, "GET", "/x").has_value());
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(3));
        const auto first_wait = requests[1].received_at - requests[0].received_at;
        const auto second_wait = requests[2].received_at - requests[1].received_at;
        QVERIFY2(first_wait >= 400ms, std::to_string(first_wait.count()).c_str());
        QVERIFY2(second_wait >= 800ms, std::to_string(second_wait.count()).c_str());
    }

    // What reaches the server when every connection closes without an answer.
    void sends_a_request_at_most_three_times_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("warm");  // a kept-alive connection is open before the request
        QTest::addColumn<int>("sends");

        QTest::newRow("get closed") << "GET" << Reply::drop() << false << 3;
        QTest::newRow("get closed on a kept-alive connection") << "GET" << Reply::drop() << true << 3;
        QTest::newRow("get answered with bytes that are not http")
            << "GET" << Reply::raw("garbage\r\n\r\n") << false << 3;
        QTest::newRow("post closed") << "POST" << Reply::drop() << false << 1;
        QTest::newRow("patch closed on a kept-alive connection") << "PATCH" << Reply::drop() << true << 1;
        QTest::newRow("delete closed on a kept-alive connection") << "DELETE" << Reply::drop() << true << 1;
    }
    void sends_a_request_at_most_three_times() {
        QFETCH(QString, method);
        QFETCH(Reply, reply);
        QFETCH(bool, warm);
        QFETCH(int, sends);

        HttpServer server;
        // Served before the handler comes into play, so the warm-up request succeeds and leaves
        // its connection open for the request under test.
        if (warm) server.enqueue(Reply::json(200, "{}"));
        server.set_handler([reply](const auto&) { return reply; });
        RecordedWaits waits;
        auto client = ApiClient::create(server.origin_std() + "/api/v1", waits.timing());
        if (warm) QVERIFY(send(client, "GET", "/warm").has_value());
        // Leaves the warm-up out of the count. For PATCH on a kept-alive connection this is 1, the
        // total afterwards is 2, and the difference is the expected single send.
        const int before = server.request_count();
        std::optional<Json> body;
        if (method == "POST" || method == "PATCH") body = Json::parse(R"({"title":"x"})");
        auto result = send(client, method.toStdString(), "/x", {}, body);
        QVERIFY(result.error().is_connection());
        QTest::qWait(100);  // a late resend would still arrive
        QEXPECT_FAIL("get answered with bytes that are not http",
                     "Qt 6.4 sends an idempotent request up to three more times inside one reply "
                     "when the answer cannot be read, before the reply reports anything",
                     Continue);
        // A request with a body is guarded by a body that refuses to be sent twice; a request
        // without one has nothing Qt asks before it sends again.
        QEXPECT_FAIL("delete closed on a kept-alive connection",
                     "Qt 6.4 resends a request without a body once on a connection closed before "
                     "the answer, and reports nothing of it until the second send failed",
                     Continue);
        // Both expected failures above name a data row and are inactive for the others, so this
        // one check is strict for every row but those two.
        QCOMPARE(server.request_count() - before, sends);
    }

    void every_attempt_carries_the_current_token() {
        HttpServer server;
        server.enqueue(Reply::json(503, "{}"));
        server.enqueue(Reply::json(200, "{}"));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        ApiClient::Timing timing;
        std::weak_ptr<ApiClient> weak;
        // The sleep runs between two attempts, which makes it the place to change the settings
        // while a request is under way. It holds the client weakly: the client owns this function,
        // so a strong pointer would keep the client alive forever. `weak` is captured by reference
        // because the client is created, and `weak` filled, only after this function exists.
        timing.sleep = [&weak](std::chrono::milliseconds) -> QCoro::Task<> {
            if (auto c = weak.lock()) {
                c->set_token("renewed");
                c->set_socket_id("9.9");
            }
            co_return;
        };
        client = ApiClient::create(server.origin_std() + "/api/v1", timing);
        weak = client;
        client->set_token("first");
        QVERIFY(send(client, "GET", "/x").has_value());
        QCOMPARE(server.request(0).header("authorization"), std::optional<QByteArray>("Bearer first"));
        QVERIFY(!server.request(0).has_header("x-socket-id"));
        QCOMPARE(server.request(1).header("authorization"), std::optional<QByteArray>("Bearer renewed"));
        QCOMPARE(server.request(1).header("x-socket-id"), std::optional<QByteArray>("9.9"));
    }

    // Uses POST throughout because it is not retried: each send is one attempt, takes one scripted
    // reply and reports the limit that ended it.
    void times_out_with_its_own_timers() {
        HttpServer server;
        server.enqueue(Reply::hang());
        server.enqueue(Reply::json(200, R"({"late":true})").after(300ms));
        ApiClient::Timing timing;
        timing.connect_timeout = 100ms;
        timing.overall_timeout = 150ms;
        auto client = ApiClient::create(server.origin_std() + "/api/v1", timing);
        auto hung = send(client, "POST", "/x");
        QVERIFY(hung.error().is_connection());
        // The limit named is the overall one of 150 ms, although the connect limit of 100 ms is
        // shorter: the connection was made, so the shorter one no longer applied.
        QVERIFY2(hung.error().to_string() == "connection: request timed out after 150 ms",
                 hung.error().to_string().c_str());
        // A POST without a body still states its length as 0.
        QCOMPARE(server.request(0).header("content-length"), std::optional<QByteArray>("0"));
        auto late = send(client, "POST", "/y");
        QVERIFY2(late.error().is_connection(), "the overall limit covers waiting for the answer");

        // The connect limit stops once the request is out: a slow answer within the overall
        // limit is not cut.
        server.enqueue(Reply::json(200, R"({"slow":true})").after(300ms));
        // The timing is handed over at creation, so the new limit needs a new client. The answer
        // takes 300 ms: past the connect limit of 100 ms, well within 5 s.
        timing.overall_timeout = 5s;
        auto patient = ApiClient::create(server.origin_std() + "/api/v1", timing);
        auto slow = send(patient, "POST", "/z");
        QVERIFY2(slow.has_value(), slow.has_value() ? "" : slow.error().to_string().c_str());
        QVERIFY(slow->to_json() == Json::parse(R"({"slow":true})"));

        test_support::BlackHole hole;
        QVERIFY(hole.ok());
        auto unreachable = ApiClient::create(hole.origin().toStdString() + "/api/v1", timing);
        // Despite the variable's name nothing is refused: the connection attempt stays pending
        // until the connect limit of 100 ms fires, long before the overall 5 s.
        auto refused = send(unreachable, "POST", "/x");
        QVERIFY(refused.error().is_connection());
        QCOMPARE(refused.error().to_string(), std::string("connection: connect timed out after 100 ms"));
    }

    void broken_answers_are_connection_errors() {
        HttpServer server;
        server.enqueue(Reply::truncated(200, R"({"a":)").with_header("x-vuro-updating", "1"));
        server.set_handler([](const auto&) { return Reply::drop(); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        std::atomic<int> hook_calls{0};
        client->set_server_updating_hook([&hook_calls] { ++hook_calls; });

        // Status 200 alone does not make a success: the body ends before its announced end, so the
        // result is a connection error and not a null document.
        auto truncated = send(client, "POST", "/x");
        QVERIFY(truncated.error().is_connection());
        QCOMPARE(hook_calls.load(), 1);  // the headers came: the hook ran before the body failed

        auto dropped = send(client, "POST", "/x");
        QVERIFY(dropped.error().is_connection());

        // A line break in a header value would start another header line. The request fails before
        // anything is sent, which the unchanged request count confirms.
        client->set_token("bad\r\nX-Injected: 1");
        const int before = server.request_count();
        auto unsendable = send(client, "GET", "/x");
        QVERIFY(unsendable.error().is_connection());
        QCOMPARE(server.request_count(), before);

        client->set_token(std::nullopt);
        // create() accepts text that is no URL and still returns a client; the failure appears at
        // the first send, as an ordinary error in the Result.
        auto unusable = send(ApiClient::create("not a url"), "POST", "/x");
        QVERIFY(unusable.error().is_connection());
    }

    void calls_the_updating_hook_once_per_attempt() {
        HttpServer server;
        server.enqueue(Reply::json(200, "{}").with_header("x-vuro-updating", "1"));
        // The second send takes this reply and the next two: 503, 503, 200. The third has no
        // header, so the hook runs twice. The differing case of the name and the value "yes" show
        // that neither the spelling's case nor the value "1" matters.
        server.enqueue(Reply::json(503, "{}").with_header("x-vuro-updating", "1"));
        server.enqueue(Reply::json(503, "{}").with_header("X-Vuro-Updating", "yes"));
        server.enqueue(Reply::json(200, "{}"));
        server.enqueue(Reply::json(404, "{}").with_header("x-vuro-updating", "1"));
        RecordedWaits waits;
        auto client = ApiClient::create(server.origin_std() + "/api/v1", waits.timing());

        QVERIFY(send(client, "GET", "/x").has_value());  // no hook installed: nothing to call

        std::atomic<int> first{0};
        std::atomic<int> second{0};
        client->set_server_updating_hook([&first] { ++first; });
        QVERIFY(send(client, "GET", "/x").has_value());
        QCOMPARE(server.request_count(), 4);
        QCOMPARE(first.load(), 2);  // two of the three attempts carried the header

        // Setting a hook replaces the one before it: the 404 that follows raises `second` to 1 and
        // leaves `first` at 2. It also shows that the hook runs for answers that end as API
        // errors.
        client->set_server_updating_hook([&second] { ++second; });
        QVERIFY(!send(client, "GET", "/x").has_value());
        QCOMPARE(first.load(), 2);
        QCOMPARE(second.load(), 1);
    }

    void calls_the_updating_hook_for_an_empty_value() {
        HttpServer server;
        server.enqueue(Reply::empty(204).with_header("x-vuro-updating", ""));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        std::atomic<int> calls{0};
        client->set_server_updating_hook([&calls] { ++calls; });
        QVERIFY(send(client, "POST", "/x").has_value());
        // Qt 6.4 reads the line but keeps its value as a null byte array, and the reply's header
        // store takes a null value as "remove": rawHeaderPairs(), rawHeaderList(), hasRawHeader()
        // and header() never show it, and no public API sees the answer's lines before that.
        QEXPECT_FAIL("", "Qt 6.4 drops a header line whose value is empty before any public API "
                         "sees it", Continue);
        // `calls` stays 0 here and the expected failure above absorbs it; the success of the send
        // is checked before and does not depend on the header.
        QCOMPARE(calls.load(), 1);
    }
};

// Creates a QCoreApplication, whose event loop the sends need, without requiring a display. The
// .moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
