// Desktop notices through a notification server on the test session bus: what is sent for a
// notification that arrives while no window is active, the server's capabilities, activation,
// closing at sign-out, and a bus without a server.
#include <QSignalSpy>
#include <QTest>

#include "i18n.h"
#include "rig.h"
#include "support/notification_service.h"

using inbox::Inbox;
using inbox_test::Rig;
using inbox_test::settle;
using test_support::NotificationService;
using test_support::wait_until;

namespace {

// Its id equals the one Setup watches, so in these tests the actor is also the signed-in user; the
// notices are expected all the same.
const sdk::Json dana = {{"id", "u1"}, {"email", "dana@example.test"}, {"display_name", "Dana"}, {"is_agent", false}};

// The id also names the task: note("a") is about task "t-a", titled "Task a". The notification is
// unread because read_at is null.
sdk::Json note(const std::string& id, sdk::Json extra = sdk::Json::object()) {
    sdk::Json n = {{"id", id}, {"type", "assigned"}, {"read_at", nullptr}, {"actor", dana},
                   {"task", {{"id", "t-" + id}, {"title", "Task " + id}}}, {"project", {{"slug", "atlas"}, {"name", "Atlas"}}}};
    // Replaces whole top-level keys and merges nothing below them: an extra of {"project":
    // {"name": "Borealis"}} leaves a project without a slug.
    n.update(extra);
    return n;
}

// An inbox of user u1 showing notices on the session bus; no window is active.
struct Setup {
    // Builds the inbox in the state most tests start from: signed in, first load done, list empty.
    // The rig's answer queue is empty at this point, so that load gets an empty list.
    Setup() {
        auto services = rig.services();
        services.make_notices = [this] {
            // Failures of the notices land in this struct's own list, apart from the rig's, and
            // only the action is kept. The string is copied because a view need not outlive the
            // call.
            return std::make_unique<inbox::Notices>(QDBusConnection::sessionBus(), [this](std::string_view action, std::string_view error) {
                reported.emplace_back(action);
            });
        };
        // The service reads this flag at each call, so a test can change it after the inbox has
        // been built.
        rig.window_active = false;
        inbox = std::make_unique<Inbox>(std::move(services));
        inbox->watch_user("u1");
        // Without this wait the first load could still be running when a test queues a reply with
        // answer(), and could take the reply meant for the load the test starts itself.
        wait_until([this] { return inbox->load_state().ready(); });
    }
    // No realtime session: the tests hand notifications straight to receive_notification.
    Rig rig{false};
    std::vector<std::string> reported;
    // Declared last so that it is destroyed first, while the rig and the report list that its
    // callbacks point to still exist.
    std::unique_ptr<Inbox> inbox;
};

}  // namespace

// A test that needs a server creates it before its Setup. Locals are destroyed in reverse order,
// so the inbox goes away while its server is still on the bus, and the next test starts with a
// fresh one.
class NoticesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tests compare whole English sentences, so the locale is fixed once before the first of
    // them.
    void initTestCase() { i18n::set_current_locale("en"); }

    void an_inactive_window_gets_one_notice_with_the_exact_texts() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        setup.inbox->receive_notification(note("a"));
        QVERIFY(wait_until([&] { return server.notified().size() == 1; }));
        const auto& notice = server.notified()[0];
        QCOMPARE(notice.app_name, QStringLiteral("Vuro"));
        // Zero asks the server for a new notice instead of replacing one already shown.
        QCOMPARE(notice.replaces_id, 0u);
        QCOMPARE(notice.app_icon, QStringLiteral("vuro"));
        QCOMPARE(notice.summary, QStringLiteral("Atlas"));
        QCOMPARE(notice.body, QStringLiteral("Dana assigned you to “Task a”"));
        // Actions travel as a flat list of key and label pairs. The key "default" is what the
        // activation test invokes; "Open" is the label.
        QCOMPARE(notice.actions, (QStringList{"default", "Open"}));
        QCOMPARE(notice.hints, (QVariantMap{{"desktop-entry", "vuro"}}));
        // Minus one leaves the display time to the server.
        QCOMPARE(notice.expire_timeout, -1);
        // The server records a request before its answer gets back to the inbox, so the open
        // notice needs a wait of its own.
        QVERIFY(wait_until([&] { return setup.inbox->notices()->open_notices().size() == 1; }));

        // The same notification pushed again is announced again; one while a window is active
        // is not, whichever id it has.
        setup.inbox->receive_notification(note("a"));
        QVERIFY(wait_until([&] { return server.notified().size() == 2; }));
        QCOMPARE(server.notified()[1].body, QStringLiteral("Dana assigned you to “Task a”"));
        setup.rig.window_active = true;
        setup.inbox->receive_notification(note("b"));
        setup.inbox->receive_notification(note("a"));
        // Waiting for a condition cannot prove an absence, so events run for a fixed time in which
        // an unwanted third notice could arrive.
        settle(300);
        QCOMPARE(server.notified().size(), std::size_t(2));
        // "a" came three times and "b" once, which makes two records: a repeated id is not added
        // twice, and an active window holds back the notice but not the list entry.
        QCOMPARE(setup.inbox->list().count(), 2);
        QVERIFY(setup.reported.empty());
    }

    // An id already in the list must not count as already announced. The list learns of "c" from a
    // load first, and the later push still has to show its notice.
    void a_push_that_a_reload_fetched_first_still_gets_its_notice() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        // The reload (a reconnection, a task read) answers before the push of the same id.
        setup.rig.answer(inbox_test::list_reply({note("c")}));
        setup.inbox->load();
        QVERIFY(wait_until([&] { return setup.inbox->list().count() == 1; }));
        setup.inbox->receive_notification(note("c"));
        // The count is a total, so one here also shows that the load before the push announced
        // nothing.
        QVERIFY(wait_until([&] { return server.notified().size() == 1; }));
        QCOMPARE(server.notified()[0].body, QStringLiteral("Dana assigned you to “Task c”"));
        // A reload announces nothing; the same push again is announced again.
        setup.rig.answer(inbox_test::list_reply({note("c")}));
        setup.inbox->load();
        settle(300);
        QCOMPARE(server.notified().size(), std::size_t(1));
        setup.inbox->receive_notification(note("c"));
        QVERIFY(wait_until([&] { return server.notified().size() == 2; }));
        QCOMPARE(setup.inbox->list().count(), 1);
    }

    // The same id is pushed for two users in turn. The second push does not wait for the new
    // user's list to load, and the server's count goes from one to two.
    void a_new_user_is_announced_again() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        setup.inbox->receive_notification(note("a"));
        QVERIFY(wait_until([&] { return server.notified().size() == 1; }));
        setup.inbox->watch_user("u2");
        setup.inbox->receive_notification(note("a"));
        QVERIFY(wait_until([&] { return server.notified().size() == 2; }));
    }

    // A project name that is text is used as it is, even when empty. A name of another type, or a
    // null project, falls back to the application name: {"name": 7} gives "Vuro".
    void the_title_is_the_project_name_when_it_is_text() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        const std::pair<sdk::Json, QString> rows[] = {
            {{{"project", {{"name", "Borealis"}}}}, "Borealis"},
            {{{"project", {{"name", ""}}}}, ""},
            {{{"project", {{"name", 7}}}}, "Vuro"},
            {{{"project", nullptr}}, "Vuro"},
        };
        int n = 0;
        for (const auto& [extra, title] : rows) {
            // Each row needs its own id, n0 to n3. The increment happens here, so the wait below
            // already expects the new total: after n0 is sent, n is 1.
            setup.inbox->receive_notification(note("n" + std::to_string(n++), extra));
            QVERIFY(wait_until([&] { return int(server.notified().size()) == n; }));
            QCOMPARE(server.notified().back().summary, title);
        }
    }

    // A server without "actions" is sent an empty action list. Only one with "body-markup" gets
    // the body escaped; for the other, "<b>" has to stay as typed, or the user would read the
    // entities.
    void the_servers_capabilities_decide_actions_and_escaping() {
        struct Row {
            QStringList capabilities;
            QStringList actions;
            QString body;
        };
        const Row rows[] = {
            {{"body"}, {}, "Dana assigned you to “<b>x</b> & y”"},
            {{"actions", "body", "body-markup"}, {"default", "Open"}, "Dana assigned you to “&lt;b&gt;x&lt;/b&gt; &amp; y”"},
        };
        for (const auto& row : rows) {
            // Made anew for each row and before the Setup, so that the inbox talks to a server
            // with this row's capabilities.
            NotificationService server(row.capabilities);
            QVERIFY2(server.registered(), qPrintable(server.error()));
            Setup setup;
            setup.inbox->receive_notification(note("m", {{"task", {{"id", "t"}, {"title", "<b>x</b> & y"}}}}));
            QVERIFY(wait_until([&] { return server.notified().size() == 1; }));
            QCOMPARE(server.notified()[0].actions, row.actions);
            QCOMPARE(server.notified()[0].body, row.body);
        }
    }

    void activating_a_notice_raises_the_window_and_opens_its_task() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        QSignalSpy opened(setup.inbox.get(), &Inbox::open_task_requested);
        setup.inbox->receive_notification(note("a"));
        setup.inbox->receive_notification(note("b"));
        // Activation can be matched to a task only once the inbox knows the ids the server gave
        // out, so both answers must be in before anything is invoked.
        QVERIFY(wait_until([&] { return setup.inbox->notices()->open_notices().size() == 2; }));
        const uint a = server.notified()[0].id;
        const uint b = server.notified()[1].id;

        // An action key other than "default" must do nothing, and must leave the notice usable for
        // the real activation further down.
        server.invoke(a, "other");
        server.close(b);
        QVERIFY(wait_until([&] { return setup.inbox->notices()->open_notices().size() == 1; }));
        server.invoke(b, "default");  // closed: forgotten
        settle(200);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(setup.rig.raised, 0);

        server.invoke(a, "default");
        QVERIFY(wait_until([&] { return opened.count() == 1; }));
        // The signal carries the project slug and the task id, both taken from the notification's
        // data.
        QCOMPARE(opened.at(0), (QList<QVariant>{"atlas", "t-a"}));
        QCOMPARE(setup.rig.raised, 1);
        // The record is already marked as read here, before the test has waited for the request to
        // reach the service.
        QVERIFY(setup.inbox->list().find("a")->is_read);
        QVERIFY(wait_until([&] { return setup.rig.read_bodies().size() == 1; }));
        // Only the activated notice is reported as read; "b", which was merely closed, is not
        // among the ids.
        QCOMPARE(setup.rig.read_bodies(), std::vector<sdk::Json>{sdk::Json::parse(R"({"ids":["a"]})")});
    }

    void signing_out_closes_the_notices() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        setup.inbox->receive_notification(note("a"));
        setup.inbox->receive_notification(note("b"));
        QVERIFY(wait_until([&] { return setup.inbox->notices()->open_notices().size() == 2; }));
        setup.inbox->watch_user(std::nullopt);
        QVERIFY(wait_until([&] { return server.closed().size() == 2; }));
        // The notices are closed in the order in which they were shown.
        QCOMPARE(server.closed(), (std::vector<uint>{server.notified()[0].id, server.notified()[1].id}));
        QVERIFY(setup.inbox->notices()->open_notices().empty());
    }

    // Sign-out falls between the request and the server's answer, when the inbox has no id to
    // close yet. The notice has to be closed once its id arrives, or it would stay on screen for a
    // signed-out user.
    void a_notice_asked_for_before_sign_out_is_closed_when_it_comes() {
        NotificationService server({"actions", "body"});
        QVERIFY2(server.registered(), qPrintable(server.error()));
        Setup setup;
        setup.inbox->receive_notification(note("a"));
        setup.inbox->watch_user(std::nullopt);  // before the server answered
        settle(300);
        QVERIFY(setup.inbox->notices()->open_notices().empty());
        // Compares totals instead of expecting one, so it holds whether or not the request reached
        // the server: none shown and none closed, or one of each.
        QCOMPARE(server.closed().size(), server.notified().size());
    }

    // Two notifications fail to show but only the first failure is reported, so a desktop without
    // a server does not bring an error for every push. The list still receives both.
    void without_a_server_one_report_and_nothing_else() {
        Setup setup;
        setup.inbox->receive_notification(note("a"));
        setup.inbox->receive_notification(note("b"));
        QVERIFY(wait_until([&] { return !setup.reported.empty(); }));
        settle(300);
        QCOMPARE(setup.reported, std::vector<std::string>{"show a desktop notice"});
        QCOMPARE(setup.inbox->list().count(), 2);
    }
};

// Runs on a QCoreApplication, so no display is needed; its event loop is enough for the bus and
// the HTTP traffic.
QTEST_GUILESS_MAIN(NoticesTest)
#include "notices_test.moc"
