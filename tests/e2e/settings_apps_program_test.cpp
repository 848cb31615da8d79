// The project's applications and images sections in the real program against the local
// service: from the dashboard into a project, its settings through the rail, the sidebar's
// "Applications" entry with a revoke through the confirmation, then the "Images" entry.
#include <QTemporaryDir>
#include <QTest>

#include "support/service/local_service.h"
#include "support/vuro_app.h"

using test_support::LocalService;
using test_support::VuroApp;

class SettingsAppsProgramEndToEnd : public QObject {
    Q_OBJECT

    sdk::Json installation(const std::string& name) const {
        for (const auto& i : service_.api("GET", "/p/atlas/applications", service_.seeded_token())
                                 .body.value("installations", sdk::Json::array()))
            if (i.value("name", "") == name) return i;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(probed_.install(profile_.path()), qPrintable(probed_.error()));
        test_support::clear_keyring_token();
    }

    void cleanupTestCase() { test_support::clear_keyring_token(); }

    void the_sidebar_opens_both_sections() {
        const test_support::Probe& probe = probed_.probe();
        const auto project = service_.api("GET", "/p/atlas", service_.seeded_token()).body.at("project");
        const QString project_id = QString::fromStdString(project.value("id", ""));
        const QString installation_id = QString::fromStdString(installation("Deploy bot").value("id", ""));
        QVERIFY(!installation_id.isEmpty());

        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.output()));
        QVERIFY2(app.sign_in("/api/v1/dashboard"), qPrintable(app.error()));

        // Into the project, then its settings from the rail.
        QVERIFY(test_support::click(probe.wait_for("project-" + project_id)));
        QVERIFY2(!probe.wait_for("board-page").isEmpty(), qPrintable(app.output()));
        QVERIFY(test_support::click(probe.wait_for("settings")));

        // Applications: the rows, a revoke confirmed, the row coming back revoked.
        QVERIFY(test_support::click(probe.wait_for("settings-project_applications")));
        QVERIFY2(!probe.wait_for("revoke-" + installation_id).isEmpty(), qPrintable(app.output()));
        QCOMPARE(probe.text("application-status-" + installation_id), QStringLiteral("Active"));
        QVERIFY(test_support::click(probe.wait_for("revoke-" + installation_id)));
        QVERIFY(test_support::click(probe.wait_for("confirm-ok")));
        QVERIFY(probe.wait_gone("confirm-ok"));
        QTRY_COMPARE_WITH_TIMEOUT(probe.text("application-status-" + installation_id), QStringLiteral("Revoked"), 20000);
        QCOMPARE(installation("Deploy bot").value("status", ""), std::string("revoked"));
        QVERIFY(test_support::save_screen("e2e-settings-applications"));

        // Images: the project's letter on its colour and the two upload buttons.
        QVERIFY(test_support::click(probe.wait_for("settings-project_images")));
        QVERIFY2(!probe.wait_for("avatar-upload").isEmpty(), qPrintable(app.output()));
        QVERIFY(!probe.wait_for("background-upload").isEmpty());
        QCOMPARE(probe.text("avatar-letter"), QStringLiteral("A"));
        QVERIFY(test_support::save_screen("e2e-settings-images"));
        app.stop();
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
    test_support::ProbedProgram probed_;
};

QTEST_MAIN(SettingsAppsProgramEndToEnd)
#include "settings_apps_program_test.moc"
