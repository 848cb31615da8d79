// The servers page in the real program against the local service: from the dashboard into a
// project, its settings' sidebar opens the servers page, and a server added through the dialog
// with a double click on Save is created once and shows up as a card.
#include <QTemporaryDir>
#include <QTest>

#include "support/service/local_service.h"
#include "support/vuro_app.h"

using test_support::LocalService;
using test_support::VuroApp;

class SettingsServersProgramEndToEnd : public QObject {
    Q_OBJECT

    // The answered requests since `since` with this method and path.
    int answered(const QString& method, const QString& path, int since) const {
        int n = 0;
        for (const auto& request : service_.requests(since))
            if (request.value("method", "") == method.toStdString() && request.value("path", "") == path.toStdString()) ++n;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(probed_.install(profile_.path()), qPrintable(probed_.error()));
        test_support::clear_keyring_token();
    }

    void cleanupTestCase() { test_support::clear_keyring_token(); }

    void add_a_server_with_a_double_click() {
        const test_support::Probe& probe = probed_.probe();
        const auto project = service_.api("GET", "/p/atlas", service_.seeded_token()).body.value("project", sdk::Json::object());
        const QString project_id = QString::fromStdString(project.value("id", ""));
        QVERIFY(!project_id.isEmpty());

        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.output()));
        QVERIFY2(app.sign_in("/api/v1/dashboard"), qPrintable(app.error()));

        // Dashboard → the project → its settings → the servers page, empty.
        QVERIFY2(test_support::click(probe.wait_for("project-" + project_id)), qPrintable(app.output()));
        QVERIFY2(!probe.wait_for("project-switcher").isEmpty(), qPrintable(app.output()));
        QVERIFY(test_support::click(probe.wait_for("settings")));
        QVERIFY2(test_support::click(probe.wait_for("settings-project_servers")), qPrintable(app.output()));
        QVERIFY2(!probe.wait_for("servers-empty").isEmpty(), qPrintable(app.output()));

        // The form: a name and a host, then two quick clicks on Save.
        QVERIFY(test_support::click(probe.wait_for("server-add")));
        QVERIFY(test_support::click(probe.wait_for("server-name")));
        QVERIFY(test_support::type_text(QStringLiteral("production")));
        QVERIFY(test_support::click(probe.wait_for("server-host")));
        QVERIFY(test_support::type_text(QStringLiteral("192.0.2.44")));
        const QJsonObject save = probe.wait_for("server-save");
        QVERIFY(!save.isEmpty());
        const int since = int(service_.requests().size());
        const QPoint centre = test_support::centre_of(save);
        QVERIFY(test_support::run_tool("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()),
                                                   "click", "--repeat", "2", "--delay", "60", "1"}));

        QVERIFY2(service_.wait_for_request("POST", "/api/v1/p/atlas/servers", 201, since, 20000), qPrintable(app.output()));
        QVERIFY2(probe.wait_gone("server-form"), qPrintable(app.output()));
        const auto servers = service_.api("GET", "/p/atlas/servers", service_.seeded_token()).body.value("servers", sdk::Json::array());
        QCOMPARE(servers.size(), size_t(1));
        const QString id = QString::fromStdString(servers[0].value("id", ""));
        QVERIFY2(!probe.wait_for("server-" + id).isEmpty(), qPrintable(app.output()));
        QCOMPARE(answered("POST", "/api/v1/p/atlas/servers", since), 1);
        QVERIFY(test_support::save_screen("e2e-settings-servers"));
        app.stop();
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
    test_support::ProbedProgram probed_;
};

QTEST_MAIN(SettingsServersProgramEndToEnd)
#include "settings_servers_program_test.moc"
