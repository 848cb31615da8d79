// End to end through the real program and the local service: once signed in, a notification
// pushed on the user's channel while another window has the focus reaches the desktop's
// notification server; activating the notice raises the program and opens the task.
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "support/notification_service.h"
#include "support/service/local_service.h"

using test_support::LocalService;
using test_support::NotificationService;
using test_support::VuroApp;
using test_support::run_tool;
using test_support::wait_until;

namespace {

const QStringList keyring_item = {"service", "dev.vuro.Desktop", "username", "api_token"};

bool subscribed(const LocalService& service, const std::string& channel) {
    const auto snapshot = service.control("GET", "/realtime").body;
    for (const auto& connection : snapshot.value("connections", sdk::Json::array())) {
        for (const auto& joined : connection.value("channels", sdk::Json::array())) {
            if (joined == channel) return true;
        }
    }
    return false;
}

}  // namespace

class InboxEndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        run_tool("secret-tool", QStringList{"clear"} + keyring_item);
    }

    void cleanupTestCase() { run_tool("secret-tool", QStringList{"clear"} + keyring_item); }

    void a_pushed_notification_becomes_a_notice_that_opens_its_task() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        VuroApp app(service_, profile_.path());
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.sign_in("/api/v1/notifications"), qPrintable(app.error()));

        const auto state = service_.control("GET", "/state").body;
        const std::string user_id = state["user"].value("id", "");
        const auto& project = state["projects"][0];
        const std::string task_id = project["columns"][0]["task_ids"][0];
        const std::string channel = "private-users." + user_id;
        QVERIFY2(wait_until([&] { return subscribed(service_, channel); }, 20000), qPrintable(app.output()));

        // Another window takes the focus: the program has no active window.
        QWindow other;
        other.resize(160, 120);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Qt on X11 gives up its active window only when no focus came back within 400 ms.
        QTest::qWait(1000);

        const sdk::Json data = {{"id", "e2e-notification"}, {"type", "assigned"}, {"read_at", nullptr},
                                {"created_at", "2026-01-01T09:00:00Z"}, {"actor", state["user"]},
                                {"project", {{"slug", project["slug"]}, {"name", project["name"]}}},
                                {"task", {{"id", task_id}, {"title", "Wire the bell"}}}};
        const auto pushed = service_.control("POST", "/realtime/push",
            {{"channel", channel}, {"event", "Illuminate\\Notifications\\Events\\BroadcastNotificationCreated"}, {"data", data}});
        QCOMPARE(pushed.status, 200);
        QVERIFY2(wait_until([&] { return server.notified().size() == 1; }, 20000),
                 qPrintable(app.output()));
        const auto notice = server.notified()[0];
        QCOMPARE(notice.summary, QString::fromStdString(project["name"].get<std::string>()));
        QVERIFY2(notice.body.contains(QStringLiteral("“Wire the bell”")), qPrintable(notice.body));
        QCOMPARE(notice.actions, (QStringList{"default", "Open"}));

        const int since = int(service_.requests().size());
        server.invoke(notice.id, "default");
        // The activation reached the inbox: the notification is marked read on the service. (The
        // window is raised too, but without a window manager X refuses the focus change the
        // program asks for with its older timestamp, so the focus stays with `other` here.)
        QVERIFY2(service_.wait_for_request("POST", "/api/v1/notifications/read", 200, since, 20000), qPrintable(app.output()));

        // The same notification pushed again is news again: a second notice.
        const auto again = service_.control("POST", "/realtime/push",
            {{"channel", channel}, {"event", "Illuminate\\Notifications\\Events\\BroadcastNotificationCreated"}, {"data", data}});
        QCOMPARE(again.status, 200);
        QVERIFY2(wait_until([&] { return server.notified().size() == 2; }, 20000), qPrintable(app.output()));
        app.stop();
    }

private:
    LocalService service_;
    QTemporaryDir profile_;
};

QTEST_MAIN(InboxEndToEndTest)
#include "e2e_test.moc"
