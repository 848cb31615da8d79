// End to end through the real program: vuro signs in with the device code against the local
// service, keeps the token in the keyring and shows the shell; a second start restores the
// session without a new sign-in; signing out revokes the token on the service.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "session.h"
#include "support/service/local_service.h"
#include "support/vuro_app.h"

using test_support::HttpReply;
using test_support::LocalService;
using test_support::VuroApp;
using test_support::run_tool;
using test_support::wait_until;

namespace {

int request_count(const LocalService& service) { return int(service.requests().size()); }

bool saw_request(const LocalService& service, int since, const std::string& method, const std::string& path) {
    for (const auto& r : service.requests(since)) {
        if (r.value("method", "") == method && r.value("path", "") == path) return true;
    }
    return false;
}

}  // namespace

class SignInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(run_tool("xdotool", {"version"}).has_value(), "xdotool is missing: run scripts/deps.sh");
        test_support::clear_keyring_token();
    }

    void cleanupTestCase() { test_support::clear_keyring_token(); }

    void signs_in_with_the_device_code_and_keeps_the_token() {
        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.error()));
        const int since = request_count(service_);
        QVERIFY(app.press_sign_in());
        QVERIFY2(service_.wait_for_request("POST", "/api/v1/auth/device/code", 200, since, 20000), qPrintable(app.output()));
        QVERIFY(!service_.approve_device_code().isEmpty());
        QVERIFY2(service_.wait_for_request("POST", "/api/v1/auth/device/token", 200, since, 20000), qPrintable(app.output()));
        // Signed in, the program looks up the realtime server for its shell.
        QVERIFY2(service_.wait_for_request("GET", "/api/v1/realtime", 200, since, 20000), qPrintable(app.output()));

        QVERIFY2(wait_until([] { return !test_support::keyring_token().isEmpty(); }, 10000), qPrintable(app.output()));
        token_ = test_support::keyring_token();
        const HttpReply me = service_.api("GET", "/user/me", token_);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.body["user"].value("username", ""), std::string("dana"));
        // The private profile keeps no token file while the keyring takes it.
        QVERIFY(!QFile::exists(QDir(profile_.path()).filePath("config/vuro/token")));

        QTest::qWait(500);
        QVERIFY(test_support::save_screen("e2e-signed-in"));
        app.stop();
    }

    void a_second_start_restores_the_session() {
        QVERIFY(!token_.isEmpty());
        VuroApp app(service_, profile_.path());
        const int since = request_count(service_);
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(service_.wait_for_request("GET", "/api/v1/user/me", 200, since, 20000), qPrintable(app.output()));
        QVERIFY2(service_.wait_for_request("GET", "/api/v1/realtime", 200, since, 20000), qPrintable(app.output()));
        QVERIFY(!saw_request(service_, since, "POST", "/api/v1/auth/device/code"));
        app.stop();
    }

    // The program's sign-out (Session::sign_out, which the rail and the settings call) with the
    // token the program stored.
    void signing_out_revokes_the_token() {
        QVERIFY(!token_.isEmpty());
        qputenv("VURO_API_URL", service_.origin().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(profile_.path()).filePath("config").toUtf8());
        session::Session* session = session::Session::init();
        QVERIFY(wait_until([&] { return session->signed_in(); }, 20000));

        const int since = request_count(service_);
        session->sign_out();
        QVERIFY(!session->signed_in());
        QVERIFY(service_.wait_for_request("DELETE", "/api/v1/settings/tokens/" + token_.section('|', 0, 0), 204, since, 10000));
        QCOMPARE(service_.api("GET", "/user/me", token_).status, 401);
        QVERIFY(wait_until([] { return test_support::keyring_token().isEmpty(); }, 10000));
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
    QString token_;
};

QTEST_MAIN(SignInTest)
#include "sign_in_test.moc"
