// The inbox against a scripted service and the local Pusher server: loading, pushes on the
// user's private channel, user changes, stale answers, read marks and their request bodies.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "rig.h"

using namespace std::chrono_literals;
using inbox::Inbox;
using inbox_test::Rig;
using inbox_test::ids;
using inbox_test::list_reply;
using inbox_test::settle;
using test_support::Reply;
using test_support::wait_until;

namespace {

// An unread notification unless told otherwise. `extra` replaces whole top-level keys: {"task",
// {{"id", 4}}} leaves a task with a numeric id and no title, which is how the tests make rows that
// cannot be opened.
sdk::Json note(const std::string& id, bool read = false, sdk::Json extra = sdk::Json::object()) {
    sdk::Json n = {{"id", id}, {"type", "assigned"}, {"read_at", read ? sdk::Json("2026-01-01T00:00:00Z") : sdk::Json(nullptr)},
                   {"task", {{"id", "t-" + id}, {"title", "Task " + id}}}, {"project", {{"slug", "atlas"}, {"name", "Atlas"}}}};
    n.update(extra);
    return n;
}

}  // namespace

// Each test scripts the replies first, in the order the loads will use them, then builds an Inbox
// on the rig's services and starts it with `watch_user`. The rig is declared before the inbox and
// so outlives it. Tests that push over the channel or ask `subscribed` use the default Rig; those
// that need only HTTP replies or emit hub events themselves pass false.
class InboxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { i18n_locale_en(); }

    void a_load_and_pushes_change_rows_never_resetting() {
        Rig rig;
        rig.answer(list_reply({note("b"), note("c", true), note("d")}));
        Inbox inbox(rig.services());
        // The tester checks the model's signals and indexes at every change from here on and turns
        // an inconsistency into a test failure, so the steps below also test the row bookkeeping.
        QAbstractItemModelTester tester(inbox.notifications(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(inbox.notifications(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(inbox.notifications(), &QAbstractItemModel::rowsInserted);
        QVERIFY(inbox.load_state().idle());

        inbox.watch_user("u1");
        // The channel is known as soon as `watch_user` returns, while the server confirms the
        // subscription later. The test therefore waits for `subscribed` before it pushes; an
        // earlier push would have no listener.
        QCOMPARE(inbox.channel(), std::optional<std::string>("private-users.u1"));
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        QCOMPARE(ids(inbox), (std::vector<std::string>{"b", "c", "d"}));
        QCOMPARE(inbox.unread_count(), 2);
        QCOMPARE(inbox.badge_text(), QStringLiteral("2"));
        QVERIFY(wait_until([&] { return rig.subscribed("private-users.u1"); }));

        // Taken as a baseline because the load itself inserts rows. Only the difference counts:
        // one insertion for "a" and none for the repeated "c".
        const int inserts = int(inserted.count());
        rig.push("private-users.u1", note("a"));
        QVERIFY(wait_until([&] { return inbox.list().count() == 4; }));
        QCOMPARE(ids(inbox), (std::vector<std::string>{"a", "b", "c", "d"}));
        QCOMPARE(inserted.count(), inserts + 1);

        // The same id again: it moves to the head with the new content; no second row.
        rig.push("private-users.u1", note("c", false, {{"type", "commented"}}));
        QVERIFY(wait_until([&] { return ids(inbox).front() == "c"; }));
        QCOMPARE(ids(inbox), (std::vector<std::string>{"c", "a", "b", "d"}));
        QCOMPARE(inbox.list().at(0).kind, std::string("commented"));
        // The list held a, b and d unread and c read, which made three. The pushed c replaces its
        // row's content, read mark included, so the count rises to four with the same four rows.
        QCOMPARE(inbox.unread_count(), 4);
        QCOMPARE(inserted.count(), inserts + 1);

        // Other channels, other events and invalid objects change nothing.
        rig.push("private-users.u1", note("x"), "TaskUpdated");
        rig.push("private-users.u1", sdk::Json{{"id", 5}});
        // A marker behind the two pushes that must be ignored: once it is at the head, they have
        // had their turn. Five rows then prove that neither added one.
        rig.push("private-users.u1", note("last"));
        QVERIFY(wait_until([&] { return ids(inbox).front() == "last"; }));
        QCOMPARE(inbox.list().count(), 5);
        QCOMPARE(resets.count(), 0);
        QVERIFY(rig.reported.empty());
    }

    void a_push_before_the_first_answer_is_replaced_by_it() {
        Rig rig;
        // The answer is held for 1.5 seconds so that the push surely comes first. That push alone
        // makes the inbox ready with one row; the answer then replaces the whole list, so
        // "pushed", which it does not contain, disappears.
        rig.answer(list_reply({note("p"), note("q")}, 1500ms));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return rig.subscribed("private-users.u1"); }));
        rig.push("private-users.u1", note("pushed"));
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        QCOMPARE(ids(inbox), std::vector<std::string>{"pushed"});
        QVERIFY(wait_until([&] { return inbox.list().count() == 2; }));
        QCOMPARE(ids(inbox), (std::vector<std::string>{"p", "q"}));
    }

    void watching_the_same_user_again_neither_reloads_nor_joins_twice() {
        Rig rig;
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        inbox.watch_user("u1");
        settle(200);
        QCOMPARE(rig.requests("GET", "/notifications").size(), std::size_t(1));
        // The hub keeps a count for each channel. A second join by the same inbox would make it 2,
        // and a single leave would then not be enough to give the channel up.
        QCOMPARE(rig.hub.channels().at("private-users.u1"), 1u);
    }

    void a_user_change_leaves_the_channel_and_drops_the_late_answer() {
        Rig rig;
        // The first user's answer is slow and the second user's is immediate, so they arrive in
        // the opposite order to the requests.
        rig.answer(list_reply({note("old-1"), note("old-2")}, 700ms));
        rig.answer(list_reply({note("new")}));
        Inbox inbox(rig.services());
        QSignalSpy removed(inbox.notifications(), &QAbstractItemModel::rowsRemoved);
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return rig.subscribed("private-users.u1"); }));

        inbox.watch_user("u2");
        QVERIFY(inbox.load_state().loading());
        // The hub forgets the channel within the `watch_user` call. The server learns of it later,
        // which is why the check of its subscriptions further down has to wait.
        QVERIFY(!rig.hub.channels().contains("private-users.u1"));
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        QCOMPARE(ids(inbox), std::vector<std::string>{"new"});
        QVERIFY(wait_until([&] { return rig.subscribed("private-users.u2") && !rig.subscribed("private-users.u1"); }));

        // The first user's answer comes after the second's: it is dropped.
        settle(1200);
        // The pause of 1200 ms outlasts the 700 ms delay, so the old answer has arrived by now. No
        // row was ever removed either: the first user's rows never got into the model.
        QCOMPARE(ids(inbox), std::vector<std::string>{"new"});
        QCOMPARE(removed.count(), 0);

        // Each later push is inserted once.
        rig.push("private-users.u2", note("fresh"));
        QVERIFY(wait_until([&] { return inbox.list().count() == 2; }));
        QCOMPARE(ids(inbox), (std::vector<std::string>{"fresh", "new"}));
    }

    void only_the_newest_of_overlapping_loads_applies() {
        Rig rig(false);
        rig.answer(list_reply({note("first")}));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        rig.answer(list_reply({note("stale")}, 700ms));
        rig.answer(list_reply({note("newest")}));
        inbox.load();
        // The second request must have reached the service before the third is sent. Otherwise the
        // two could arrive swapped and the slow "stale" reply would go to the newest load.
        QVERIFY(wait_until([&] { return rig.requests("GET", "/notifications").size() == 2; }));
        inbox.load();
        QVERIFY(wait_until([&] { return ids(inbox) == std::vector<std::string>{"newest"}; }));
        settle(1200);
        QCOMPARE(ids(inbox), std::vector<std::string>{"newest"});
    }

    // A newer load fails before an older one answers: the older list is the newest there is,
    // so the bell shows it instead of waiting on.
    void an_older_list_fills_in_for_a_newer_failure() {
        Rig rig(false);
        rig.answer(list_reply({note("older")}, 500ms));
        rig.answer(Reply::json(500, R"({"message":"down"})"));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return rig.requests("GET", "/notifications").size() == 1; }));
        // Sent only after the first request has taken its slow reply, so this load gets the 500.
        // It fails at once and shows as failed, until the older list arrives and turns the state
        // to ready. An older answer is thus dropped only when a newer load has succeeded.
        inbox.load();
        QVERIFY(wait_until([&] { return rig.reported.size() == 1; }));
        QVERIFY(inbox.load_state().failed());
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        QCOMPARE(ids(inbox), std::vector<std::string>{"older"});
    }

    // A first load that failed shows its kind; a retry is Loading until its own answer, and the
    // failure of a load it overtook leaves it so.
    void a_retry_loads_until_its_own_answer() {
        Rig rig(false);
        rig.answer(Reply::json(404, "{}"));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().failed(); }));
        QCOMPARE(inbox.load_state().picture(), QStringLiteral("error_lost"));

        // Two retries overlap: the first fails after 300 ms, the second answers after 900 ms. When
        // the second report comes in, the newest load is still under way, so the state has to
        // remain loading and not go back to failed.
        rig.answer(Reply::json(404, "{}").after(300ms));
        rig.answer(list_reply({note("x")}, 900ms));
        inbox.load();
        QVERIFY(inbox.load_state().loading());
        QVERIFY(wait_until([&] { return rig.requests("GET", "/notifications").size() == 2; }));
        inbox.load();
        QVERIFY(wait_until([&] { return rig.reported.size() == 2; }));
        QVERIFY(inbox.load_state().loading());
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        QCOMPARE(ids(inbox), std::vector<std::string>{"x"});
    }

    // An overtaken load of the same user changes nothing on screen but its failure is reported;
    // one of a user no longer watched is dropped whole.
    void an_overtaken_load_still_reports_its_failure() {
        Rig rig(false);
        rig.answer(list_reply({note("first")}));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        rig.answer(Reply::json(500, R"({"message":"down"})").after(700ms));
        rig.answer(list_reply({note("newest")}));
        inbox.load();
        QVERIFY(wait_until([&] { return rig.requests("GET", "/notifications").size() == 2; }));
        inbox.load();
        QVERIFY(wait_until([&] { return ids(inbox) == std::vector<std::string>{"newest"}; }));
        QVERIFY(wait_until([&] { return rig.reported.size() == 1; }));
        // The failure comes 700 ms after its request, when "newest" is already on screen. It is
        // reported under its action but leaves the rows as they are.
        QCOMPARE(rig.reported[0].action, std::string("load the notifications"));
        QCOMPARE(ids(inbox), std::vector<std::string>{"newest"});

        rig.answer(Reply::json(500, R"({"message":"down"})").after(500ms));
        rig.answer(list_reply({note("other")}));
        inbox.load();
        // Four requests: the first load, the overtaken one, the newest one and this failing one.
        // Waiting for it to arrive ties the delayed 500 to the first user before the switch.
        QVERIFY(wait_until([&] { return rig.requests("GET", "/notifications").size() == 4; }));
        inbox.watch_user("u2");
        QVERIFY(wait_until([&] { return ids(inbox) == std::vector<std::string>{"other"}; }));
        settle(900);
        // The 900 ms pause covers the 500 ms delay, so the failure has come in. The count is still
        // one because that user is no longer watched.
        QCOMPARE(rig.reported.size(), std::size_t(1));
    }

    void signing_out_resets_at_once() {
        Rig rig;
        rig.answer(list_reply({note("a")}));
        Inbox inbox(rig.services());
        QSignalSpy changed(&inbox, &Inbox::changed);
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready() && rig.subscribed("private-users.u1"); }));
        changed.clear();
        inbox.watch_user(std::nullopt);
        // The reset happens inside the call and is announced once. State, rows, unread count and
        // channel are compared without waiting for the same reason; only the server's view of the
        // subscription lags behind.
        QCOMPARE(changed.count(), 1);
        QVERIFY(inbox.load_state().idle());
        QCOMPARE(inbox.list().count(), 0);
        QCOMPARE(inbox.unread_count(), 0);
        QVERIFY(!inbox.channel());
        QVERIFY(wait_until([&] { return !rig.subscribed("private-users.u1"); }));
        // Nobody watched: a reconnection loads nothing.
        Q_EMIT rig.hub.event(realtime::RealtimeEvent::Resynced{});
        settle(200);
        QCOMPARE(rig.requests("GET", "/notifications").size(), std::size_t(1));
    }

    void a_reconnection_reloads_the_list() {
        Rig rig(false);
        rig.answer(list_reply({note("a")}));
        rig.answer(list_reply({note("b"), note("a")}));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        // The event is emitted on the hub directly, so the reload is tested without a Pusher
        // connection to break and restore.
        Q_EMIT rig.hub.event(realtime::RealtimeEvent::Resynced{});
        QVERIFY(wait_until([&] { return inbox.list().count() == 2; }));
        QCOMPARE(ids(inbox), (std::vector<std::string>{"b", "a"}));
    }

    void reading_a_task_reloads_the_signed_in_users_inbox() {
        Rig rig(false);
        rig.answer(list_reply({note("a")}));
        rig.answer(list_reply({note("b"), note("a")}));
        inbox::reload_inbox();  // nobody signed in: nothing
        auto inbox = std::make_unique<Inbox>(rig.services());
        Inbox::set_global(inbox.get());
        inbox->watch_user("u1");
        QVERIFY(wait_until([&] { return inbox->load_state().ready(); }));
        inbox::reload_inbox();
        QVERIFY(wait_until([&] { return inbox->list().count() == 2; }));
        // Destroying the inbox also clears the global pointer, so the `reload_inbox` that follows
        // finds none and sends nothing. The request count stays at two: the first load and the one
        // reload.
        inbox.reset();
        QCOMPARE(Inbox::global(), nullptr);
        inbox::reload_inbox();
        settle(200);
        QCOMPARE(rig.requests("GET", "/notifications").size(), std::size_t(2));
    }

    void marks_send_their_bodies_only_when_something_was_unread() {
        Rig rig(false);
        // Four of the five are unread: a, c, d and e. After a is marked three are left, and
        // opening c, d and e brings the count to zero.
        rig.answer(list_reply({note("a"), note("b", true), note("c"), note("d", false, {{"task", {{"id", 4}}}}),
                               note("e", false, {{"project", nullptr}})}));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));
        QSignalSpy opened(&inbox, &Inbox::open_task_requested);
        QSignalSpy data_changed(inbox.notifications(), &QAbstractItemModel::dataChanged);
        const int read_role = inbox.list().role_of("is_read");

        // Hovering a row twice sends once; the badge drops at once.
        inbox.mark_one_read("a");
        QCOMPARE(inbox.unread_count(), 3);
        QCOMPARE(data_changed.count(), 1);
        // The third argument of `dataChanged` lists the changed roles. Marking a row read must
        // name `is_read` alone, so a view refreshes nothing else of the row.
        QCOMPARE(data_changed.at(0).at(2).value<QList<int>>(), QList<int>{read_role});
        inbox.mark_one_read("a");
        QCOMPARE(data_changed.count(), 1);

        inbox.open_notification("b");  // read already: opens, sends nothing
        inbox.open_notification("c");
        inbox.open_notification("d");  // a numeric task id: marked, opens nothing
        inbox.open_notification("e");  // no project: marked, opens nothing
        // An unknown id is ignored: it neither asks to open a task nor adds a request.
        inbox.open_notification("missing");
        QCOMPARE(opened.count(), 2);
        QCOMPARE(opened.at(0), (QList<QVariant>{"atlas", "t-b"}));
        QCOMPARE(opened.at(1), (QList<QVariant>{"atlas", "t-c"}));
        QCOMPARE(inbox.unread_count(), 0);

        inbox.mark_all_read();  // nothing unread: nothing sent
        // Handed straight to the inbox, without the channel. It makes one row unread again, so the
        // next `mark_all_read` does send its body, unlike the one before it.
        inbox.receive_notification(note("f"));
        inbox.mark_all_read();

        const std::vector<sdk::Json> expected = {
            sdk::Json::parse(R"({"ids":["a"]})"), sdk::Json::parse(R"({"ids":["c"]})"), sdk::Json::parse(R"({"ids":["d"]})"),
            sdk::Json::parse(R"({"ids":["e"]})"), sdk::Json::parse(R"({"ids":null})")};
        QVERIFY(wait_until([&] { return rig.read_bodies().size() >= expected.size(); }));
        settle(200);
        // Sent without waiting, on either network thread: they may arrive in any order.
        auto bodies = rig.read_bodies();
        // Sorting by text matches the order of `expected`: a, c, d, e, then null, since "[" sorts
        // before "n".
        std::sort(bodies.begin(), bodies.end(), [](const sdk::Json& a, const sdk::Json& b) { return a.dump() < b.dump(); });
        QCOMPARE(bodies, expected);
        QVERIFY(rig.reported.empty());
    }

    void failures_are_reported_and_change_nothing() {
        Rig rig(false);
        rig.answer(list_reply({note("a"), note("b")}));
        rig.answer(Reply::json(500, R"({"message":"down"})"));
        rig.answer(Reply::json(200, R"({"other":[]})"));
        Inbox inbox(rig.services());
        inbox.watch_user("u1");
        QVERIFY(wait_until([&] { return inbox.load_state().ready(); }));

        inbox.load();
        QVERIFY(wait_until([&] { return !rig.reported.empty(); }));
        QCOMPARE(rig.reported[0].action, std::string("load the notifications"));
        // A failed reload leaves the rows already shown in place.
        QCOMPARE(ids(inbox), (std::vector<std::string>{"a", "b"}));

        rig.fail_next_read(Reply::json(500, R"({"message":"down"})"));
        inbox.mark_one_read("a");
        QVERIFY(wait_until([&] { return rig.reported.size() == 2; }));
        QCOMPARE(rig.reported[1].action, std::string("mark the notifications read"));
        // The mark is made before the service answers and is not taken back when the request
        // fails; the failure is only reported.
        QVERIFY(inbox.list().at(0).is_read);

        // An answer without a "notifications" array is an empty list, not a failure.
        inbox.load();
        QVERIFY(wait_until([&] { return inbox.list().count() == 0; }));
        QVERIFY(inbox.load_state().ready());
        QCOMPARE(rig.reported.size(), std::size_t(2));
    }

private:
    static void i18n_locale_en();
};

#include "i18n.h"
void InboxTest::i18n_locale_en() { i18n::set_current_locale("en"); }

// These tests need an event loop for the network and the timers but no window, so a plain core
// application is enough and no display is required.
QTEST_GUILESS_MAIN(InboxTest)
#include "inbox_test.moc"
