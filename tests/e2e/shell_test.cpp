// The shell end to end through the real program and the local service: sign in, the dashboard
// loads, "New project" opens the project dialog, a name typed on the keyboard and Enter create
// the project, and its board opens. The program's items are found by objectName through the
// test probe plugin (tests/e2e/probe) and pressed with real input (xdotool).
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "support/service/local_service.h"

using test_support::LocalService;
using test_support::VuroApp;
using test_support::run_tool;
using test_support::wait_until;

namespace {

const QStringList keyring_item = {"service", "dev.vuro.Desktop", "username", "api_token"};

// What the probe in the program knows of the item named `name` (empty when it is not there).
QJsonObject probe(const QString& socket_path, const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(2000)) return {};
    socket.write("item " + name.toUtf8() + "\n");
    socket.flush();
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(2000)) return {};
    }
    const QJsonObject answer = QJsonDocument::fromJson(socket.readLine()).object();
    return answer.value("found").toBool() ? answer : QJsonObject();
}

QJsonObject wait_for_item(const QString& socket_path, const QString& name, int timeout_ms = 20000) {
    QJsonObject found;
    wait_until([&] {
        found = probe(socket_path, name);
        return found.value("visible").toBool() && found.value("width").toDouble() > 0;
    }, timeout_ms);
    return found.value("visible").toBool() ? found : QJsonObject();
}

bool click_at_centre(const QJsonObject& item) {
    const int x = int(item.value("x").toDouble() + item.value("width").toDouble() / 2);
    const int y = int(item.value("y").toDouble() + item.value("height").toDouble() / 2);
    return run_tool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}).has_value();
}

}  // namespace

class ShellEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(run_tool("xdotool", {"version"}).has_value(), "xdotool is missing: run scripts/deps.sh");
        run_tool("secret-tool", QStringList{"clear"} + keyring_item);
        socket_ = QDir(profile_.path()).filePath("probe.socket");
        const QString plugins = QString::fromLocal8Bit(qgetenv("VURO_BINARY_DIR")) + "/test-plugins";
        QVERIFY2(QFile::exists(plugins + "/generic"), qPrintable("the probe plugin is not built: " + plugins));
        // The program started below inherits these.
        qputenv("QT_PLUGIN_PATH", plugins.toLocal8Bit());
        qputenv("QT_QPA_GENERIC_PLUGINS", "vuroprobe:" + socket_.toLocal8Bit());
    }

    void cleanupTestCase() {
        qunsetenv("QT_QPA_GENERIC_PLUGINS");
        run_tool("secret-tool", QStringList{"clear"} + keyring_item);
    }

    void signs_in_creates_a_project_and_opens_its_board() {
        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY(app.press_sign_in());
        QVERIFY(!service_.approve_device_code().isEmpty());
        QVERIFY2(service_.wait_for_request("GET", "/api/v1/dashboard", 200, 0, 30000), qPrintable(app.output()));

        // The dashboard: its projects block offers "New project".
        const QJsonObject new_project = wait_for_item(socket_, "new-project");
        QVERIFY2(!new_project.isEmpty(), qPrintable(app.output()));
        QVERIFY(wait_for_item(socket_, "dashboard-greeting").value("text").toString().contains("Dana"));
        QVERIFY(click_at_centre(new_project));

        // The dialog takes the name from the keyboard and suggests the address.
        QVERIFY2(!wait_for_item(socket_, "project-name").isEmpty(), qPrintable(app.output()));
        QVERIFY(wait_until([&] { return probe(socket_, "project-name").value("focused").toBool(); }, 10000));
        // xdotool maps each Cyrillic letter onto a spare key first; under load a letter can be
        // lost, so the field is emptied and typed again once.
        auto typed = [&] {
            run_tool("xdotool", {"type", "--delay", "80", QStringLiteral("Мой Проект 2")});
            return wait_until([&] { return probe(socket_, "project-name").value("text").toString() == QStringLiteral("Мой Проект 2"); }, 5000);
        };
        if (!typed()) {
            run_tool("xdotool", {"key", "ctrl+a", "BackSpace"});
            QVERIFY2(typed(), qPrintable(probe(socket_, "project-name").value("text").toString()));
        }
        const QString slug = probe(socket_, "project-slug").value("text").toString();
        QVERIFY2(!slug.isEmpty(), "no address was suggested");

        const int since = int(service_.requests().size());
        QVERIFY(run_tool("xdotool", {"key", "Return"}).has_value());
        QVERIFY2(service_.wait_for_request("POST", "/api/v1/projects", 201, since, 20000), qPrintable(app.output()));
        const auto state = service_.control("GET", "/state").body;
        bool created = false;
        for (const auto& project : state["projects"]) created |= project.value("slug", "") == slug.toStdString() && project.value("name", "") == "Мой Проект 2";
        QVERIFY2(created, qPrintable(slug));

        // The new project's board is shown and loads its columns.
        QVERIFY2(!wait_for_item(socket_, "board-host-" + slug).isEmpty(), qPrintable(app.output()));
        QVERIFY(wait_for_item(socket_, "project-name", 1000).isEmpty());  // the dialog closed
        QVERIFY2(service_.wait_for_request("GET", "/api/v1/p/" + slug + "/columns", 200, since, 20000), qPrintable(app.output()));
        QVERIFY(!wait_for_item(socket_, "project-switcher").isEmpty());  // the rail is in the project
        // The board page itself is drawn in the host, with its columns.
        QVERIFY2(!wait_for_item(socket_, "board-page").isEmpty(), qPrintable(app.output()));
        QVERIFY2(!wait_for_item(socket_, "board-columns").isEmpty(), qPrintable(app.output()));

        QTest::qWait(500);
        const QImage shot = VuroApp::screenshot();
        QVERIFY(!shot.isNull());
        const QString folder = QString::fromLocal8Bit(qgetenv("VURO_BINARY_DIR")) + "/e2e";
        QDir().mkpath(folder);
        QVERIFY(shot.save(folder + "/shell-new-project-board.png"));
        app.stop();
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
    QString socket_;
};

QTEST_MAIN(ShellEndToEndTest)
#include "shell_test.moc"
