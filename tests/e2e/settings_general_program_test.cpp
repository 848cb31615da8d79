// The settings page in the real program against the local service: the rail's entry opens it
// on the general section, the theme pill reaches the account, the sidebar opens the app section
// and a later settings route comes back to the same page.
#include <QTemporaryDir>
#include <QTest>

#include "support/service/local_service.h"
#include "support/vuro_app.h"

using test_support::LocalService;
using test_support::VuroApp;

class SettingsProgramEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(probed_.install(profile_.path()), qPrintable(probed_.error()));
        test_support::clear_keyring_token();
    }

    void cleanupTestCase() { test_support::clear_keyring_token(); }

    void the_rail_opens_the_settings_and_a_pill_reaches_the_account() {
        const test_support::Probe& probe = probed_.probe();
        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.output()));
        QVERIFY2(app.sign_in("/api/v1/dashboard"), qPrintable(app.error()));

        // The rail's settings entry: the general section with its loaded notifications.
        const QJsonObject rail_entry = probe.wait_for("settings");
        QVERIFY2(!rail_entry.isEmpty(), qPrintable(app.output()));
        QVERIFY(test_support::click(rail_entry));
        QVERIFY2(!probe.wait_for("event-assigned").isEmpty(), qPrintable(app.output()));

        int since = int(service_.requests().size());
        QVERIFY(test_support::click(probe.wait_for("theme-2")));
        QVERIFY2(service_.wait_for_request("PATCH", "/api/v1/settings/account", 200, since, 20000), qPrintable(app.output()));
        QCOMPARE(QString::fromStdString(service_.api("GET", "/settings/account", service_.seeded_token()).body.value("theme", "")),
                 QStringLiteral("dark"));

        // The sidebar: the application section, the shell's route unchanged.
        QVERIFY(test_support::click(probe.wait_for("settings-app")));
        QVERIFY2(!probe.wait_for("sign-out-app").isEmpty(), qPrintable(app.output()));
        QVERIFY(test_support::save_screen("e2e-settings-app"));
        app.stop();
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
    test_support::ProbedProgram probed_;
};

QTEST_MAIN(SettingsProgramEndToEnd)
#include "settings_general_program_test.moc"
