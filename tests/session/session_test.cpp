// The session end to end: restore, device-code sign-in and sign-out against the scripted local
// HTTP server, with token storage in the real keyring of the test session (scripts/test-env.sh)
// and fake clocks for the long waits.
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QCoro/QCoroTask>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bridge.h"
#include "kit/globals.h"
#include "sdk/api_client.h"
#include "sdk/error.h"
#include "query_cache/client.h"
#include "session.h"
#include "support/http_server.h"
#include "token_store.h"

// This lets QList<Reply> be a column type in the data functions below. It has to stand outside any
// namespace and before its first use.
Q_DECLARE_METATYPE(test_support::Reply)

using namespace std::chrono_literals;
using session::Session;
using session::SessionState;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// The bare user object. me_answer() wraps it in a "user" member; a test that sends it unwrapped
// gets a decode error.
constexpr const char* user_json =
    R"({"id":"u1","email":"ada@example.com","display_name":"Ada","username":"ada","is_agent":false})";

QByteArray me_answer() { return QByteArray(R"({"user":)") + user_json + "}"; }

// Everything a test looks at besides the server: reports, pauses, opened addresses.
struct Probe {
    std::mutex mutex;  // the revocation reports from a network thread
    std::vector<std::string> reports;
    // The pauses restore() asked for between its attempts. None of them takes real time.
    std::vector<std::chrono::milliseconds> restore_waits;
    std::vector<std::chrono::milliseconds> poll_sleeps;
    // The fake clock of the device polling. It moves only when the fake sleep adds its pause, so a
    // code's whole lifetime passes as fast as the polls are answered.
    std::chrono::steady_clock::time_point poll_now{};
    std::vector<QUrl> opened;  // UI thread only
    // What the fake opener returns; nullopt stands for success.
    std::optional<std::string> open_failure;

    // Returns a copy made under the lock, so a test can compare it while another thread is still
    // adding reports.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        return reports;
    }
};

// The process id and a random number keep each test's keyring entries apart from those of other
// tests and of runs in parallel.
std::string unique_service() {
    return "dev.vuro.Desktop.session-test." + std::to_string(::getpid()) + "." +
           std::to_string(QRandomGenerator::global()->generate());
}

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT

private:
    // init() builds these anew for each test function and data row, and cleanup() takes them down
    // again. The shared ones are also held by the callbacks given to the session.
    std::unique_ptr<HttpServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<session::TokenStorage> storage;
    std::shared_ptr<session::SecretServiceKeyring> keyring;
    std::shared_ptr<Probe> probe;
    std::unique_ptr<Session> current;
    std::vector<Session::State> seen;  // every state the session announced, in order
    // The grant answers below spell out the same text inside their JSON, so a change here has to
    // be made there too.
    const std::string token = "tok_7Hq2Zp9";

    std::string base() const { return server->origin_std() + "/api/v1"; }
    // The same path goes to TokenStorage in init(), so a test can plant a token file or check that
    // none is left.
    std::filesystem::path token_path() const {
        return std::filesystem::path(dir->path().toStdString()) / "vuro" / "token";
    }

    // Only the client's own retry wait is cut down, to 1 ms; the timeouts still run in real time.
    // The session's longer pauses are faked separately in services().
    static sdk::ApiClient::Timing fast_timing() {
        sdk::ApiClient::Timing timing;
        timing.connect_timeout = 5s;
        timing.overall_timeout = 10s;
        timing.first_retry_wait = 1ms;
        return timing;
    }

    Session::Services services() {
        Session::Services s;
        // The callbacks capture shared pointers and not this, so each one keeps what it needs
        // alive even if it runs after cleanup() has dropped the fixture's own pointers.
        auto storage_ = storage;
        s.read_token = [storage_] { return storage_->read_token(); };
        s.keep_token = [storage_](std::string t) { storage_->keep_token(t); };
        s.forget_token = [storage_] { storage_->forget_token(); };
        auto p = probe;
        // Notes the pause and finishes at once, so the retries follow each other without a delay.
        s.wait = [p](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            p->restore_waits.push_back(pause);
            co_return;
        };
        // now and sleep have to share poll_now: the polling ends when its deadline passes, and
        // only the sleeps move this clock. With a frozen clock a pending login would never run
        // out.
        s.poll_timing.now = [p] {
            std::lock_guard lock(p->mutex);
            return p->poll_now;
        };
        s.poll_timing.sleep = [p](std::chrono::milliseconds pause) -> QCoro::Task<void> {
            std::lock_guard lock(p->mutex);
            p->poll_sleeps.push_back(pause);
            p->poll_now += pause;
            co_return;
        };
        // No real browser is started. The address is noted first, so it counts as opened even when
        // a failure is returned.
        s.open_url = [p](const QUrl& url) {
            p->opened.push_back(url);
            return p->open_failure;
        };
        // Both report callbacks write "action: error", as does the one given to TokenStorage in
        // init(). The tests compare against this exact form.
        s.report = [p](std::string_view action, const sdk::Error& error) {
            std::lock_guard lock(p->mutex);
            p->reports.push_back(std::string(action) + ": " + error.to_string());
        };
        s.report_text = [p](std::string_view action, std::string_view error) {
            std::lock_guard lock(p->mutex);
            p->reports.push_back(std::string(action) + ": " + std::string(error));
        };
        s.make_client = [](const std::string& base_url) {
            return sdk::ApiClient::create(base_url, fast_timing());
        };
        return s;
    }

    // A session on the local server that has not started anything yet.
    Session& make_session() {
        auto s = services();
        // The client is made in a statement of its own because the next line moves s away; inside
        // that call the order of the two arguments would not be fixed.
        auto client = s.make_client(base());
        current = std::make_unique<Session>(std::move(client), base(), std::move(s));
        seen.clear();
        // Connected after construction, so seen holds only what is announced from here on. The
        // handler reads the state through current, which is already set by then.
        connect(current.get(), &Session::changed, this, [this] { seen.push_back(current->state_kind()); });
        return *current;
    }

    // Writes to the keyring directly, past TokenStorage, to set up what an earlier run would have
    // left. store() returns something true only on failure.
    void store_token(const std::string& text) { QVERIFY(!keyring->store(text)); }

    // What the keyring and the file hold once the storage work the session queued has run.
    std::optional<std::string> stored_token() {
        // Storage work is queued, so a lookup without this wait could see the state before a keep
        // or a forget.
        if (current) current->wait_for_storage();
        const auto found = keyring->lookup();
        if (found.kind == secret_store::Lookup::Kind::Found) return found.secret;
        // The file's content is not read. The word "file" marks that a token file exists, so a
        // test that expects the token in the keyring fails if it went to the file instead.
        if (std::filesystem::exists(token_path())) return std::string("file");
        return std::nullopt;
    }

    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, "/api/v1" + path); }

    // cleanup() calls this, so every test also checks that the token never shows up in a report.
    void expect_no_token_in_reports() {
        for (const auto& line : probe->lines()) QVERIFY2(line.find(token) == std::string::npos, line.c_str());
    }

    // Only scripts the server; the caller starts the sign-in. Each request other than the one for
    // the code is answered with "pending", so the login can end only when the code expires on the
    // fake clock.
    void sign_in_with_device(const QByteArray& code_answer) {
        server->set_handler([code_answer](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") return Reply::json(200, code_answer);
            return Reply::json(400, R"({"error":"authorization_pending"})");
        });
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, and skips the test if a check
    // in here fails.
    void init() {
        server = std::make_unique<HttpServer>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        keyring = std::make_shared<session::SecretServiceKeyring>(unique_service());
        probe = std::make_shared<Probe>();
        auto p = probe;
        storage = std::make_shared<session::TokenStorage>(
            keyring, token_path(), [p](std::string_view action, std::string_view error) {
                std::lock_guard lock(p->mutex);
                p->reports.push_back(std::string(action) + ": " + std::string(error));
            });
    }

    void cleanup() {
        // The session goes first, while the server its requests go to still exists. Reports are
        // checked after that, so those made up to its end are covered too.
        current.reset();
        (void)keyring->clear();
        expect_no_token_in_reports();
        server.reset();
    }

    // ---- restore --------------------------------------------------------------------------

    void restore_without_a_token_sends_nothing() {
        auto& s = make_session();
        s.restore();
        // restore() changes the state before it returns, while the result comes later through the
        // event loop, so only the next check has to wait.
        QCOMPARE(s.state_kind(), Session::State::Restoring);
        QTRY_COMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(!s.failed());
        QCOMPARE(server->request_count(), 0);
        QCOMPARE(seen, (std::vector{Session::State::Restoring, Session::State::SignedOut}));
    }

    void restore_signs_in_with_the_stored_token() {
        store_token(token);
        server->enqueue(Reply::json(200, me_answer()));
        auto& s = make_session();
        s.restore();
        QTRY_COMPARE(s.state_kind(), Session::State::SignedIn);
        QCOMPARE(s.user()->id, std::string("u1"));
        QCOMPARE(s.user_id(), std::optional<std::string>("u1"));
        QCOMPARE(s.user_label(), QString("Ada"));
        const auto request = server->request(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/api/v1/user/me"));
        QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Bearer " + QByteArray::fromStdString(token)));
        QCOMPARE(s.api()->token(), std::optional<std::string>(token));
        // The first attempt succeeded, so no pause was asked for.
        QVERIFY(probe->restore_waits.empty());
    }

    void restore_refused_with_401_forgets_the_token() {
        store_token(token);
        // A file token is planted beside the one in the keyring. stored_token() is empty only when
        // both are gone, so the last check proves that both places were cleared.
        std::filesystem::create_directories(token_path().parent_path());
        std::ofstream(token_path()) << "tok_stale";
        server->set_handler([](const auto&) { return Reply::json(401, R"({"message":"Unauthenticated."})"); });
        auto& s = make_session();
        s.restore();
        QTRY_COMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(!s.failed());
        QCOMPARE(server->request_count(), 1);
        // A 401 is a final answer: no second attempt, no failure shown and nothing reported, just
        // a plain sign-out.
        QVERIFY(probe->restore_waits.empty());
        QVERIFY(probe->lines().empty());
        QVERIFY(!s.api()->token());
        QTRY_VERIFY(!stored_token());
    }

    void restore_retries_after_2_4_8_and_16_seconds() {
        store_token(token);
        server->set_handler([](const auto&) { return Reply::json(500, R"({"message":"Down for a moment"})"); });
        auto& s = make_session();
        s.restore();
        QTRY_COMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(s.failed());
        // Five attempts with four pauses between them; after the fifth there is no further pause.
        // The client does not repeat a 500 by itself, so each attempt is exactly one request.
        QCOMPARE(count("GET", "/user/me"), 5);
        QCOMPARE(probe->restore_waits, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s}));
        // The five failures give a single report, made when the session gives up.
        QCOMPARE(probe->lines(), std::vector<std::string>{
                                     "restore the session: 500 Internal Server Error: Down for a moment"});
        // The token stays: the sign-in button restores again instead of opening the browser.
        QCOMPARE(s.api()->token(), std::optional<std::string>(token));
        QCOMPARE(stored_token(), std::optional<std::string>(token));
        // The server has to recover before sign_in() is called, since that starts a new restore
        // right away.
        server->set_handler([](const auto&) { return Reply::json(200, me_answer()); });
        s.sign_in();
        QCOMPARE(s.state_kind(), Session::State::Restoring);
        QTRY_COMPARE(s.state_kind(), Session::State::SignedIn);
        QCOMPARE(count("POST", "/auth/device/code"), 0);
    }

    void restore_stops_retrying_once_the_service_answers() {
        store_token(token);
        // The client itself tries each GET three times on a 503.
        server->enqueue(Reply::json(503, "{}"));
        server->enqueue(Reply::json(503, "{}"));
        server->enqueue(Reply::json(503, "{}"));
        // The three 503 answers above are used up by the first attempt. This 500 ends the second
        // one with a single request, and the answer after it serves the third.
        server->enqueue(Reply::json(500, "{}"));
        server->enqueue(Reply::json(200, me_answer()));
        auto& s = make_session();
        s.restore();
        // Four failed answers and their retries take a while under the sanitizers.
        QTRY_COMPARE_WITH_TIMEOUT(s.state_kind(), Session::State::SignedIn, 20000);
        // Three attempts have two pauses between them, and failures that a later attempt makes
        // good are not reported.
        QCOMPARE(probe->restore_waits, (std::vector<std::chrono::milliseconds>{2s, 4s}));
        QVERIFY(probe->lines().empty());
    }

    void restore_reports_an_answer_without_a_user() {
        store_token(token);
        // The user object comes without its "user" wrapper. The absent member reads as null, hence
        // the wording of the report below.
        server->set_handler([](const auto&) { return Reply::json(200, user_json); });
        auto& s = make_session();
        s.restore();
        QTRY_COMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(s.failed());
        QCOMPARE(probe->lines(), std::vector<std::string>{
                                     "restore the session: decode: invalid type: null, expected struct UserBrief"});
    }

    // ---- device-code sign-in ---------------------------------------------------------------

    void sign_in_through_the_browser() {
        // Counts the requests that are not for the code, starting from 1, to give each poll its
        // own answer: pending, slow down, granted.
        auto polls = std::make_shared<std::atomic_int>(0);
        server->set_handler([polls](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") {
                // No raw string here: moc reads the "//" of an address in one as a comment.
                return Reply::json(200, "{\"device_code\":\"dev-1\",\"user_code\":\"WDJB-MJHT\","
                                        "\"verification_uri\":\"https://vuro.test/device\","
                                        "\"verification_uri_complete\":\"https://vuro.test/device?code=WDJB-MJHT\","
                                        "\"expires_in\":900,\"interval\":5}");
            }
            const int poll = ++*polls;
            if (poll == 1) return Reply::json(400, R"({"error":"authorization_pending"})");
            if (poll == 2) return Reply::json(400, R"({"error":"slow_down"})");
            return Reply::json(200, QByteArray(R"({"access_token":"tok_7Hq2Zp9","user":)") + user_json + "}");
        });
        auto& s = make_session();
        s.clear();
        // Drops whatever clear() announced, so seen starts with the sign-in itself.
        seen.clear();
        s.sign_in();
        QTRY_COMPARE(s.state_kind(), Session::State::SignedIn);
        QCOMPARE(seen, (std::vector{Session::State::WaitingForDevice, Session::State::SignedIn}));
        // When the answer carries both addresses, the complete one, which already contains the
        // user code, is opened.
        QCOMPARE(probe->opened, std::vector<QUrl>{QUrl("https://vuro.test/device?code=WDJB-MJHT")});
        // The session sleeps before each poll: 5 s and the answer is pending, 5 s and it is told
        // to slow down, which adds 5 s to the interval, so 10 s before the poll that is granted.
        QCOMPARE(probe->poll_sleeps, (std::vector<std::chrono::milliseconds>{5s, 5s, 10s}));
        QCOMPARE(s.user()->email, std::string("ada@example.com"));
        QCOMPARE(s.api()->token(), std::optional<std::string>(token));
        QTRY_COMPARE(stored_token(), std::optional<std::string>(token));

        const auto code = server->request(0);
        QCOMPARE(code.method, QByteArray("POST"));
        QCOMPARE(code.body, QByteArray(R"({"client_name":"Vuro Desktop"})"));
        // Neither the code request nor the polls may carry an authorization header, since nobody
        // is signed in yet.
        QVERIFY(!code.has_header("authorization"));
        const auto poll = server->request(1);
        QCOMPARE(poll.path, QByteArray("/api/v1/auth/device/token"));
        QCOMPARE(poll.body, QByteArray(R"({"device_code":"dev-1"})"));
        QVERIFY(!poll.has_header("authorization"));
        QVERIFY(probe->lines().empty());
    }

    void sign_in_outcomes_data() {
        QTest::addColumn<QList<Reply>>("answers");  // to the polls, in order
        QTest::addColumn<QString>("report");        // empty: none
        QTest::addColumn<bool>("signed_in");

        const QByteArray granted = QByteArray(R"({"access_token":"tok_7Hq2Zp9","user":)") + user_json + "}";
        // This row and the four after it are 4xx answers. Each ends the sign-in as failed without
        // a report, whatever the code and even if the body is not JSON.
        QTest::newRow("denied") << QList<Reply>{Reply::json(400, R"({"error":"access_denied"})")} << QString() << false;
        QTest::newRow("expired") << QList<Reply>{Reply::json(400, R"({"error":"expired_token"})")} << QString() << false;
        QTest::newRow("other error code") << QList<Reply>{Reply::json(400, R"({"error":"invalid_grant"})")} << QString() << false;
        QTest::newRow("no error member") << QList<Reply>{Reply::json(400, R"({"message":"no"})")} << QString() << false;
        QTest::newRow("html 4xx") << QList<Reply>{Reply::text(403, "<html>denied</html>", "text/html")} << QString() << false;
        // Server errors do not end the polling. The 503 uses up only one answer, because the
        // client repeats GETs by itself but not these POSTs.
        QTest::newRow("5xx keeps polling")
            << QList<Reply>{Reply::text(500, "<html>oops</html>", "text/html"), Reply::json(503, "{}"), Reply::json(200, granted)}
            << QString() << true;
        QTest::newRow("grant without user")
            << QList<Reply>{Reply::json(200, R"({"access_token":"tok_7Hq2Zp9"})")}
            << "wait for the device login: decode: invalid type: null, expected struct UserBrief" << false;
        QTest::newRow("grant without access_token")
            << QList<Reply>{Reply::json(200, QByteArray(R"({"user":)") + user_json + "}")}
            << "wait for the device login: decode: missing field `access_token`" << false;
        // An empty access_token is treated like a missing one, so it can never be kept as a token.
        QTest::newRow("grant with an empty access_token")
            << QList<Reply>{Reply::json(200, QByteArray(R"({"access_token":"","user":)") + user_json + "}")}
            << "wait for the device login: decode: missing field `access_token`" << false;
        // Only the start of the report is given, because the text after it depends on the
        // transport. The check below compares prefixes for this reason.
        QTest::newRow("connection lost") << QList<Reply>{Reply::truncated(200, R"({"access_token":)")} << "wait for the device login: connection:" << false;
    }

    void sign_in_outcomes() {
        QFETCH(QList<Reply>, answers);
        QFETCH(QString, report);
        QFETCH(bool, signed_in);
        // There is no interval or expires_in here, so the defaults apply, which leaves ample fake
        // time for the three polls of the longest row.
        server->enqueue(Reply::json(200, "{\"device_code\":\"d\",\"user_code\":\"U\",\"verification_uri_complete\":\"http://vuro.test/d\"}"));
        for (const auto& answer : answers) server->enqueue(answer);
        auto& s = make_session();
        s.clear();
        s.sign_in();
        // SignedOut alone would not do as the end condition, since the session can already be in
        // that state before the sign-in gets going. failed() tells the two apart.
        QTRY_VERIFY(s.state_kind() == Session::State::SignedIn || (s.state_kind() == Session::State::SignedOut && s.failed()));
        QCOMPARE(s.signed_in(), signed_in);
        // Each queued answer has to be used by exactly one poll: fewer means the session gave up
        // early, more means it went on after a final answer.
        QCOMPARE(count("POST", "/auth/device/token"), int(answers.size()));
        const auto lines = probe->lines();
        if (report.isEmpty()) {
            QVERIFY(lines.empty());
        } else {
            QCOMPARE(lines.size(), std::size_t(1));
            QVERIFY2(lines[0].starts_with(report.toStdString()), lines[0].c_str());
        }
        // A failed sign-in must leave no token behind, neither in the client nor in storage.
        if (!signed_in) {
            QVERIFY(!s.api()->token());
            QVERIFY(!stored_token());
        }
    }

    void sign_in_reports_a_failed_code_request() {
        server->enqueue(Reply::json(500, R"({"message":"Broken"})"));
        auto& s = make_session();
        s.clear();
        seen.clear();
        s.sign_in();
        QTRY_VERIFY(s.failed());
        // WaitingForDevice is missing because the session enters it only once it has a code to
        // show.
        QCOMPARE(seen, std::vector{Session::State::SignedOut});
        QCOMPARE(probe->lines(), std::vector<std::string>{"start the device login: 500 Internal Server Error: Broken"});
        QVERIFY(probe->opened.empty());
    }

    void code_answer_defaults_and_bounds_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("polls");
        // The length of the first sleep; -1 means that the session must not sleep at all.
        QTest::addColumn<qint64>("first_sleep_ms");
        // Without interval and expires_in: every 5 s for 600 s.
        QTest::newRow("defaults") << QByteArray(R"({"device_code":"d","user_code":"U"})") << 120 << qint64(5000);
        // The deadline is checked before the sleep, so a code that has already expired gives no
        // sleep and no poll.
        QTest::newRow("expires_in 0") << QByteArray(R"({"device_code":"d","expires_in":0,"interval":5})") << 0 << qint64(-1);
        // The interval is raised to 1 s, otherwise the clock would never move. The deadline is
        // checked at 0, 1 and 2 s, each followed by a sleep and a poll, and at 3 s the login has
        // expired: three polls.
        QTest::newRow("interval 0 is 1 s") << QByteArray(R"({"device_code":"d","expires_in":3,"interval":0})") << 3 << qint64(1000);
        // Neither -1 nor 2.5 is a whole number of zero or more, so both fall back: 600 s at 5 s
        // each gives 120 polls.
        QTest::newRow("negative and fractional take defaults")
            << QByteArray(R"({"device_code":"d","expires_in":-1,"interval":2.5})") << 120 << qint64(5000);
        // Both values are 2^64 - 1 and are cut to max_duration. The first sleep then already
        // reaches the deadline, which leaves room for one poll.
        QTest::newRow("huge values are clamped")
            << QByteArray(R"({"device_code":"d","expires_in":18446744073709551615,"interval":18446744073709551615})")
            << 1 << qint64(std::chrono::duration_cast<std::chrono::milliseconds>(sdk::auth::max_duration).count());
    }

    void code_answer_defaults_and_bounds() {
        QFETCH(QByteArray, answer);
        QFETCH(int, polls);
        QFETCH(qint64, first_sleep_ms);
        sign_in_with_device(answer);
        auto& s = make_session();
        s.clear();
        s.sign_in();
        // The sleeps are fake but the requests are real, and up to 120 of them go to the server,
        // hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(s.failed(), 20000);
        QCOMPARE(count("POST", "/auth/device/token"), polls);
        if (first_sleep_ms < 0) {
            QVERIFY(probe->poll_sleeps.empty());
        } else {
            QCOMPARE(probe->poll_sleeps.front().count(), first_sleep_ms);
        }
        QVERIFY(probe->lines().size() == 1);  // no approval page in these answers
        QVERIFY(probe->lines()[0].starts_with("open the browser: "));
    }

    void only_web_addresses_reach_the_browser_data() {
        QTest::addColumn<QString>("address");
        // Whether the opener is called at all, not whether it succeeds: the row with a failing
        // opener has true here.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("failure");  // what the opener says
        QTest::newRow("https") << "https://vuro.test/d?c=1" << true << QString();
        QTest::newRow("http") << "http://vuro.test/d" << true << QString();
        QTest::newRow("opener fails") << "https://vuro.test/d" << true << "no browser";
        // An empty address leaves the member out of the answer. Like the two rejected schemes
        // below, this must give a report without calling the opener.
        QTest::newRow("missing") << QString() << false << QString();
        QTest::newRow("file") << "file:///etc/passwd" << false << QString();
        QTest::newRow("custom scheme") << "vuro://p/x" << false << QString();
    }

    void only_web_addresses_reach_the_browser() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QFETCH(QString, failure);
        if (!failure.isEmpty()) probe->open_failure = failure.toStdString();
        // With a lifetime and an interval of 1 s each, the login runs out after a single poll, so
        // every row ends quickly as failed.
        sdk::Json answer{{"device_code", "d"}, {"user_code", "CODE-1"}, {"expires_in", 1}, {"interval", 1}};
        if (!address.isEmpty()) answer["verification_uri_complete"] = address.toStdString();
        sign_in_with_device(QByteArray::fromStdString(answer.dump()));
        auto& s = make_session();
        s.clear();
        seen.clear();
        s.sign_in();
        QTRY_VERIFY(s.failed());
        // The page showed the code whatever the browser did.
        QCOMPARE(seen, (std::vector{Session::State::WaitingForDevice, Session::State::SignedOut}));
        QCOMPARE(probe->opened.size(), std::size_t(opened ? 1 : 0));
        const auto lines = probe->lines();
        // Silence is right only if the opener was called and succeeded. A rejected address and a
        // failing opener give reports with the same beginning.
        if (opened && failure.isEmpty()) {
            QVERIFY(lines.empty());
        } else {
            QCOMPARE(lines.size(), std::size_t(1));
            QVERIFY2(lines[0].starts_with("open the browser: "), lines[0].c_str());
        }
    }

    void a_second_press_does_not_start_a_second_sign_in() {
        server->set_handler([](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") {
                // The delay keeps the code request under way while the second press arrives.
                return Reply::json(200, "{\"device_code\":\"d\",\"user_code\":\"U\",\"verification_uri_complete\":\"https://v.test/\"}")
                    .after(200ms);
            }
            return Reply::json(400, R"({"error":"access_denied"})").after(300ms);
        });
        auto& s = make_session();
        s.clear();
        s.sign_in();
        s.sign_in();
        QTRY_COMPARE(s.state_kind(), Session::State::WaitingForDevice);
        // This press comes while the session waits for approval. The 300 ms delay of the denial
        // holds it in that state, as the fake sleeps take no time.
        s.sign_in();
        QTRY_VERIFY(s.failed());
        QCOMPARE(count("POST", "/auth/device/code"), 1);
        QCOMPARE(probe->opened.size(), std::size_t(1));
        // Once it ended, the button works again.
        s.sign_in();
        // The test ends while this sign-in is still waiting for its code, so cleanup() also
        // destroys a session with a request under way.
        QTRY_COMPARE(count("POST", "/auth/device/code"), 2);
    }

    void a_superseded_sign_in_never_overwrites_a_later_state() {
        server->set_handler([](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") {
                return Reply::json(200, "{\"device_code\":\"d\",\"user_code\":\"U\",\"verification_uri_complete\":\"https://v.test/\"}");
            }
            // The grant is on its way when the user gives up.
            return Reply::json(200, QByteArray(R"({"access_token":"tok_7Hq2Zp9","user":)") + user_json + "}")
                .after(300ms);
        });
        auto& s = make_session();
        s.clear();
        s.sign_in();
        QTRY_COMPARE(s.state_kind(), Session::State::WaitingForDevice);
        // Waits until the poll has reached the server, so that the grant is certainly pending when
        // the user signs out.
        QTRY_COMPARE(count("POST", "/auth/device/token"), 1);
        s.sign_out();
        QCOMPARE(s.state_kind(), Session::State::SignedOut);
        // Twice the delay of the grant, so a late answer that still signed the user in would show
        // in the checks that follow.
        QTest::qWait(600);
        QCOMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(!s.failed());
        QVERIFY(!s.api()->token());
        QVERIFY(!stored_token());
        QCOMPARE(count("POST", "/auth/device/token"), 1);  // polling stopped
    }

    // ---- sign-out --------------------------------------------------------------------------

    void sign_out_revokes_the_first_current_token() {
        store_token(token);
        server->enqueue(Reply::json(200, me_answer()));
        auto& s = make_session();
        s.restore();
        QTRY_VERIFY(s.signed_in());
        // Tokens 7 and 9 both claim to be current. Only the first one in list order may be
        // revoked, and token 3 is passed over.
        server->enqueue(Reply::json(200, R"({"tokens":[{"id":3,"name":"laptop","is_current":false},
            {"id":7,"name":"desktop","is_current":true},{"id":9,"name":"again","is_current":true}]})"));
        server->enqueue(Reply::empty(204));
        s.sign_out();
        QCOMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(!s.failed());
        // The client loses its token at once, yet the two requests checked below still carry it,
        // so the revocation has to work with a token of its own.
        QVERIFY(!s.api()->token());
        QVERIFY(server->wait_for_requests(3));
        const auto list = server->request(1);
        QCOMPARE(list.path, QByteArray("/api/v1/settings/tokens"));
        QCOMPARE(list.header("authorization"), std::optional<QByteArray>("Bearer " + QByteArray::fromStdString(token)));
        const auto revoke = server->request(2);
        QCOMPARE(revoke.method, QByteArray("DELETE"));
        QCOMPARE(revoke.path, QByteArray("/api/v1/settings/tokens/7"));
        QCOMPARE(revoke.header("authorization"), std::optional<QByteArray>("Bearer " + QByteArray::fromStdString(token)));
        // Gives a wrong fourth request, such as one to delete token 9, time to arrive before the
        // count is checked.
        QTest::qWait(200);
        QCOMPARE(server->request_count(), 3);
        QTRY_VERIFY(!stored_token());
        QVERIFY(probe->lines().empty());
    }

    void each_sign_in_gets_its_own_query_client() {
        store_token(token);
        server->enqueue(Reply::json(200, me_answer()));
        auto& s = make_session();
        QVERIFY(!s.queries());
        s.restore();
        QTRY_VERIFY(s.signed_in());
        // A weak pointer, so the test itself does not keep the client alive and expired() shows
        // whether the session let go of it.
        const std::weak_ptr<query_cache::QueryClient> first = s.queries();
        QVERIFY(!first.expired());
        QCOMPARE(s.queries(), first.lock());  // the same for every query of this sign-in

        s.clear();
        QVERIFY(!s.queries());
        QVERIFY(first.expired());  // what the user cached goes with the sign-out

        QTRY_VERIFY(!stored_token());  // the sign-out's forget has run
        // Stored only after the wait above: a forget still in the queue could otherwise delete
        // this new token, and the second restore would find nothing.
        store_token(token);
        server->enqueue(Reply::json(200, me_answer()));
        s.restore();
        QTRY_VERIFY(s.signed_in());
        QVERIFY(s.queries());
    }

    void sign_out_revocation_failures_data() {
        QTest::addColumn<QList<Reply>>("answers");
        QTest::addColumn<QByteArray>("revoked");  // the DELETE's path, empty for none
        QTest::addColumn<QString>("report");
        QTest::newRow("no current token") << QList<Reply>{Reply::json(200, R"({"tokens":[{"id":1,"name":"a","is_current":false}]})")}
                                          << QByteArray() << QString();
        // A 401 means that the token no longer works, so there is nothing left to revoke and
        // nothing to report. The same holds for the DELETE in the next row.
        QTest::newRow("list refused with 401") << QList<Reply>{Reply::json(401, "{}")} << QByteArray() << QString();
        QTest::newRow("revoke refused with 401")
            << QList<Reply>{Reply::json(200, R"({"tokens":[{"id":-5,"name":"a","is_current":true}]})"), Reply::json(401, "{}")}
            << QByteArray("/api/v1/settings/tokens/-5") << QString();
        // The largest signed 64-bit id has to reach the path digit for digit; passing through a
        // double would change it.
        QTest::newRow("revoke fails")
            << QList<Reply>{Reply::json(200, R"({"tokens":[{"id":9223372036854775807,"name":"a","is_current":true}]})"),
                            Reply::json(500, R"({"message":"Nope"})")}
            << QByteArray("/api/v1/settings/tokens/9223372036854775807") << "revoke the token: 500 Internal Server Error: Nope";
        // The "tokens" member is absent and reads as null, which is reported, unlike a valid list
        // without a current token.
        QTest::newRow("list malformed") << QList<Reply>{Reply::json(200, R"({"items":[]})")} << QByteArray()
                                        << "revoke the token: decode: invalid type: null, expected a sequence";
    }

    void sign_out_revocation_failures() {
        QFETCH(QList<Reply>, answers);
        QFETCH(QByteArray, revoked);
        QFETCH(QString, report);
        // The list is requested in every row; the DELETE follows only where a path is expected.
        const int requests = revoked.isEmpty() ? 1 : 2;
        auto& s = make_session();
        // The token is set on the client directly, without a restore, so request 0 is the list and
        // request 1 the DELETE.
        s.api()->set_token(token);
        for (const auto& answer : answers) server->enqueue(answer);
        s.sign_out();
        QCOMPARE(s.state_kind(), Session::State::SignedOut);
        QVERIFY(server->wait_for_requests(requests));
        QTest::qWait(200);
        QCOMPARE(server->request_count(), requests);
        if (!revoked.isEmpty()) {
            QCOMPARE(server->request(1).method, QByteArray("DELETE"));
            QCOMPARE(server->request(1).path, revoked);
        }
        if (report.isEmpty()) {
            QVERIFY(probe->lines().empty());
        } else {
            // The server counts a request before the session has handled its answer, so the report
            // may come a little later and has to be waited for.
            QTRY_COMPARE(probe->lines(), std::vector<std::string>{report.toStdString()});
        }
    }

    void sign_out_without_a_token_sends_nothing() {
        auto& s = make_session();
        s.sign_out();
        QCOMPARE(s.state_kind(), Session::State::SignedOut);
        // Nothing signals that a request was not sent, so the test waits a moment and then counts.
        QTest::qWait(200);
        QCOMPARE(server->request_count(), 0);
    }

    // ---- launch -----------------------------------------------------------------------------

    void init_installs_the_global_session_and_restores() {
        // The two extra slashes have to be cut off and the API path added, so that the base
        // address checked below equals base().
        qputenv("VURO_API_URL", server->origin().toUtf8() + "//");
        server->enqueue(Reply::json(200, me_answer()));
        // The answer and the token have to be in place before init(), because it starts the
        // restore itself.
        store_token(token);
        Session* s = Session::init(services());
        // Unset as soon as init() has read it, so the address of this test's server does not leak
        // into later tests.
        qunsetenv("VURO_API_URL");
        QCOMPARE(Session::global(), s);
        // create() hands out the session that init() installed instead of making a second one.
        QCOMPARE(Session::create(nullptr, nullptr), s);
        QCOMPARE(s->api()->base_url(), base());
        QCOMPARE(s->state_kind(), Session::State::Restoring);
        QTRY_VERIFY(s->signed_in());
        // cleanup() resets only current, which this test never sets, so the global session has to
        // be removed here, while its server is still running.
        kit::Globals::instance().remove<session::GlobalSession>();
    }
};

// Runs on a core application without a GUI, which still provides the event loop that the waiting
// checks depend on.
QTEST_GUILESS_MAIN(SessionTest)
#include "session_test.moc"
