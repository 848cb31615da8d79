// The shell end to end through the real program and the local service: sign in, the dashboard
// loads, "New project" opens the project dialog, a name typed on the keyboard and Enter create
// the project, and its board opens. The program's items are found by objectName through the
// test probe plugin (tests/e2e/probe) and pressed with real input (xdotool).
#include <QTemporaryDir>
#include <QTest>

#include "support/service/local_service.h"
#include "support/vuro_app.h"

using test_support::LocalService;
using test_support::VuroApp;
using test_support::wait_until;

class ShellEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(probed_.install(profile_.path()), qPrintable(probed_.error()));
        test_support::clear_keyring_token();
    }

    void cleanupTestCase() { test_support::clear_keyring_token(); }

    void signs_in_creates_a_project_and_opens_its_board() {
        const test_support::Probe& probe = probed_.probe();
        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.sign_in("/api/v1/dashboard"), qPrintable(app.error()));

        // The dashboard: its projects block offers "New project".
        const QJsonObject new_project = probe.wait_for("new-project");
        QVERIFY2(!new_project.isEmpty(), qPrintable(app.output()));
        QVERIFY(probe.wait_for("dashboard-greeting").value("text").toString().contains("Dana"));
        QVERIFY(test_support::click(new_project));

        // The dialog takes the name from the keyboard and suggests the address.
        QVERIFY2(!probe.wait_for("project-name").isEmpty(), qPrintable(app.output()));
        QVERIFY(wait_until([&] { return probe.item("project-name").value("focused").toBool(); }, 10000));
        // xdotool maps each Cyrillic letter onto a spare key first; under load a letter can be
        // lost, so the field is emptied and typed again once.
        auto typed = [&] {
            test_support::type_text(QStringLiteral("Мой Проект 2"));
            return wait_until([&] { return probe.item("project-name").value("text").toString() == QStringLiteral("Мой Проект 2"); }, 5000);
        };
        if (!typed()) {
            test_support::press_keys({"ctrl+a", "BackSpace"});
            QVERIFY2(typed(), qPrintable(probe.item("project-name").value("text").toString()));
        }
        const QString slug = probe.item("project-slug").value("text").toString();
        QVERIFY2(!slug.isEmpty(), "no address was suggested");

        const int since = int(service_.requests().size());
        QVERIFY(test_support::press_keys({"Return"}));
        QVERIFY2(service_.wait_for_request("POST", "/api/v1/projects", 201, since, 20000), qPrintable(app.output()));
        const auto state = service_.control("GET", "/state").body;
        bool created = false;
        for (const auto& project : state["projects"]) created |= project.value("slug", "") == slug.toStdString() && project.value("name", "") == "Мой Проект 2";
        QVERIFY2(created, qPrintable(slug));

        // The new project's board is shown and loads its columns.
        QVERIFY2(!probe.wait_for("board-host-" + slug).isEmpty(), qPrintable(app.output()));
        QVERIFY(probe.wait_for("project-name", 1000).isEmpty());  // the dialog closed
        QVERIFY2(service_.wait_for_request("GET", "/api/v1/p/" + slug + "/columns", 200, since, 20000), qPrintable(app.output()));
        QVERIFY(!probe.wait_for("project-switcher").isEmpty());  // the rail is in the project
        // The board page itself is drawn in the host, with its columns.
        QVERIFY2(!probe.wait_for("board-page").isEmpty(), qPrintable(app.output()));
        QVERIFY2(!probe.wait_for("board-columns").isEmpty(), qPrintable(app.output()));

        QTest::qWait(500);
        QVERIFY(test_support::save_screen("e2e-shell-new-project-board"));
        app.stop();
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
    test_support::ProbedProgram probed_;
};

QTEST_MAIN(ShellEndToEndTest)
#include "shell_test.moc"
