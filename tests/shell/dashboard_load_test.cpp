// The dashboard's loading against the scripted server: the joint load, the fallback projects
// after a first failure, paging of the activity, rescheduling from the stored day, reloads on
// the hub's resync, late answers of older loads, and the rows built from an answer.
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "i18n.h"
#include "i18n_signal.h"
#include "realtime/hub.h"
#include "shell/dashboard/dashboard.h"
#include "support/http_server.h"
#include "support/stderr_capture.h"

using namespace std::chrono_literals;
using dashboard::Dashboard;
using nlohmann::json;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
using test_support::StderrCapture;

namespace {

// The aside's list as the view reads it: the value of a role in the n-th row of one of its
// parts (4: the activity rows).
QVariant aside_value(Dashboard& d, int part, int n, const char* name) {
    // Roles are looked up by name because their numbers belong to the model. key() searches the
    // role table backwards, from name to number.
    QAbstractItemModel* rows = d.aside_rows();
    const int part_role = rows->roleNames().key("part");
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        // The order of the two tests matters: n goes down only on rows of the wanted part. With
        // part 4 and n = 1, the first activity row takes n from 1 to 0 and the second is returned.
        if (rows->data(index, part_role).toInt() == part && n-- == 0) return rows->data(index, rows->roleNames().key(name));
    }
    // Too few rows of that part give an invalid QVariant, which reads as an empty string, so a
    // missing row fails the caller's comparison instead of crashing.
    return {};
}

// The slug is derived from the id, so "p1" always goes with "p1-slug", the same pair that
// task_item() and the runs below spell out by hand.
json project(const std::string& id, const std::string& name) {
    return {{"id", id},          {"slug", id + "-slug"}, {"name", name},         {"public_link", false},
            {"is_member", true}, {"is_owner", true},     {"can_manage", true},   {"can_delete", true},
            {"disable_tests", false}};
}

json user(const std::string& id, bool agent) {
    return {{"id", id}, {"email", id + "@example.com"}, {"display_name", id}, {"is_agent", agent}};
}

// Each task belongs to project p1, whatever its id. Only the due date varies, and it decides which
// group a task falls in.
json task_item(const std::string& id, const std::string& end_date) {
    return {{"id", id},
            {"title", "Task " + id},
            {"end_date", end_date},
            {"column", {{"name", "Doing"}, {"color", "#336699"}}},
            {"project", {{"id", "p1"}, {"slug", "p1-slug"}, {"name", "One"}}}};
}

// A dashboard answer: `projects` names, overdue/today counts, items.
QByteArray dashboard_body(std::vector<json> projects, std::vector<json> items = {}, std::vector<json> runs = {}) {
    // The counts are fixed and do not follow `items`: the answer says 3 overdue even with an empty
    // list. Tests use that to tell a number taken from the service's counts from one worked out
    // from the listed tasks.
    json body = {{"projects", projects},
                 {"agent_runs", runs},
                 {"my_tasks",
                  {{"counts", {{"all", 20}, {"overdue", 3}, {"today", 2}, {"week", 6}, {"none", 4}}},
                   {"week", json::array({{{"date", "2026-12-16"}, {"count", 2}}, {{"date", "2026-12-17"}, {"count", -1}},
                                         {{"date", "not a date"}, {"count", 1}}})},
                   {"projects", {{"p1", {{"mine", 1}, {"overdue", 2}}}}},
                   {"items", items}}}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray activity_body(std::vector<std::string> ids, std::optional<std::string> cursor) {
    // Starting from an explicit array keeps an empty feed as [] in the JSON; a default json value
    // would be written as null.
    json events = json::array();
    for (const auto& id : ids) {
        // There is no actor in the event, and the id "e-raw" alone gets a verb that has no
        // translation. 09:00 UTC is 12:00 in the tests' zone, three hours before the fixture's
        // clock.
        events.push_back({{"id", id},
                          {"batch_id", "b"},
                          {"is_revertible", false},
                          {"verb", id == "e-raw" ? "task_archived" : "task_created"},
                          {"subject_type", "task"},
                          {"subject_id", "s"},
                          {"subject_label", "Write"},
                          {"created_at", "2026-12-16T09:00:00Z"}});
    }
    json body = {{"events", events}};
    // On the last page the key is left out altogether rather than sent as null.
    if (cursor) body["next_cursor"] = *cursor;
    return QByteArray::fromStdString(body.dump());
}

// Answers by path, each path its own queue (the two loads arrive in either order); a path
// whose queue ran out repeats its last answer.
class Routes {
public:
    // A reply may be added while the dashboard is already running. It is then the next one served
    // on its path, even if the previous answer has been repeated in the meantime.
    void add(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        queues_[path].push_back(std::move(reply));
    }
    // Only the path selects the queue. Method and query are ignored, so a first page and a later
    // page of the activity draw from the same queue, in the order in which they arrive.
    Reply answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        const std::string path = request.path.toStdString();
        auto& queue = queues_[path];
        if (!queue.empty()) {
            // The reply is copied into last_ before the pop, since the pop destroys it in the
            // queue. insert_or_assign also spares Reply a default constructor, which operator[]
            // would ask for.
            last_.insert_or_assign(path, queue.front());
            queue.pop_front();
        }
        auto found = last_.find(path);
        // A path that was never given a reply gets a 404, so tests that don't care about loading
        // can leave the routes empty.
        return found != last_.end() ? found->second : Reply::json(404, "{}");
    }

private:
    // Guards both maps: add() is called from a test body while answer() is called by the server's
    // handler.
    std::mutex mutex_;
    std::map<std::string, std::deque<Reply>> queues_;
    std::map<std::string, Reply> last_;
};

// Compares the whole path without the query, so the count for the activity holds first loads and
// further pages alike. Requests count on arrival, before a delayed reply is sent.
int count(const HttpServer& server, const char* path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == QByteArray(path);
    return n;
}

}  // namespace

// Qt Test runs each private slot as a test, except init(), which it calls before each test and
// each data row, and the slots ending in _data, which supply rows. Dashboards are locals of the
// tests, so they are gone before init() replaces the server and the hub they use.
class DashboardLoadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Shared with the server's handler, which holds its own reference, so the replies live as long
    // as the handler may be called.
    std::shared_ptr<Routes> routes;
    // Handed to the dashboard as a raw pointer, so the fixture must keep it alive for as long as a
    // dashboard made from it.
    std::unique_ptr<realtime::Realtime> hub;
    // The time the dashboards see. A test moves it by assigning to it, also after the dashboard
    // was built.
    sdk::Instant clock = sdk::Instant::from_utc(2026, 12, 16, 12, 0, 0);

    // Building the dashboard starts the first load, so replies for that load have to be queued
    // before this call. `locale` sets the language of the date line, not the interface language,
    // which stays with i18n.
    std::unique_ptr<Dashboard> make(std::string locale = "en", std::function<QString()> user_label = {}) {
        Dashboard::Services s;
        s.user_label = std::move(user_label);
        // The timing comes from a lambda called on the spot, which changes one field and leaves
        // the others at their defaults. The 1 ms first wait keeps tests with a retried status
        // short.
        s.api = sdk::ApiClient::create(server->origin_std() + "/api/v1", [] {
            sdk::ApiClient::Timing timing;
            timing.first_retry_wait = 1ms;
            return timing;
        }());
        s.hub = hub.get();
        // Reads the member at each call instead of a copy, which is what lets a test move the
        // clock under a running dashboard.
        s.clock = [this] { return clock; };
        // A fixed offset of UTC+3 makes the local day differ from the UTC day between 21:00 and
        // 24:00 UTC, and makes results independent of the machine's zone.
        s.zone = QTimeZone(3 * 3600);
        s.locale = [locale] { return locale; };
        return std::make_unique<Dashboard>(std::move(s));
    }

private Q_SLOTS:
    void init() {
        // The interface language is global to the process. A test that failed while it was set to
        // Russian would otherwise leave it so for the tests after it.
        i18n::set_current_locale("en");
        server = std::make_unique<HttpServer>();
        routes = std::make_shared<Routes>();
        // The handler captures the shared pointer by value, not `this`, so it keeps answering from
        // the routes it was made with.
        server->set_handler([r = routes](const RecordedRequest& request) { return r->answer(request); });
        hub = std::make_unique<realtime::Realtime>();
        // Set again for each test because the rescheduling test moves it.
        clock = sdk::Instant::from_utc(2026, 12, 16, 12, 0, 0);
    }

    // Two dashboard replies are queued: the 404 for the first load and a good answer for the
    // reload. The fallback lists p9 while the dashboard answer lists p1, so the id tells which of
    // the two the projects came from.
    void first_failure_falls_back_to_the_projects() {
        routes->add("/api/v1/dashboard", Reply::json(404, R"({"message":"gone"})"));
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("p1", "One")})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e1"}, std::nullopt)));
        routes->add("/api/v1/projects", Reply::json(200, QByteArray::fromStdString(json{{"projects", {project("p9", "Nine")}}}.dump())));
        auto d = make();
        QTRY_VERIFY(d->projects().has_value());
        // The fallback does not hide the failure: the state stays failed while the projects are
        // listed.
        QVERIFY(d->load_state().failed());
        QCOMPARE(d->load_state().picture(), QStringLiteral("error_lost"));
        QVERIFY(!d->data());
        QCOMPARE(d->projects()->front().id, std::string("p9"));
        // The fallback rows: no data, so no counts and no live badge.
        QCOMPARE(d->projects_state(), Dashboard::ProjectsShown);
        // Without dashboard data there are no numbers for a project, and the row reads as having
        // none.
        QCOMPARE(d->project_row_records().front().counts, QStringLiteral("None of mine"));

        // The old failure has to stay until the new answer arrives. Checking it right after
        // load(), before the event loop runs, catches a state that is cleared too early.
        d->load();
        QVERIFY(d->load_state().failed());  // in sight until the answer
        QTRY_VERIFY(d->data().has_value());
        QVERIFY(d->load_state().ready());
        QVERIFY(d->projects().has_value());  // kept
        // The count is still one after the successful reload, so only the failure asked for the
        // projects.
        QCOMPARE(count(*server, "/api/v1/projects"), 1);
    }

    // Once data has been shown, a failed reload must change nothing in sight: not the data, the
    // state, the feed or its cursor.
    void later_failure_keeps_the_data() {
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("p1", "One")})));
        routes->add("/api/v1/dashboard", Reply::json(500, "{}"));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e1", "e2"}, "c1")));
        routes->add("/api/v1/activity", Reply::json(503, "{}"));
        auto d = make();
        QTRY_VERIFY(d->data().has_value());
        // Reads the feed with no wait of its own, so it relies on the feed being there by the time
        // the data is.
        QCOMPARE(d->activity()->size(), size_t(2));
        d->load();
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 2);
        // At least two rather than exactly two: the client may retry a 503, and each retry is
        // counted as another request.
        QTRY_VERIFY(count(*server, "/api/v1/activity") >= 2);
        // That nothing changes cannot be waited for by a condition, so a fixed pause gives the
        // failures time to be handled first.
        QTest::qWait(100);
        QVERIFY(d->data().has_value());
        QVERIFY(d->load_state().ready());
        QCOMPARE(d->activity()->size(), size_t(2));
        QCOMPARE(d->activity_cursor(), std::optional<std::string>("c1"));
        // The fallback belongs to a failure with nothing to show; here the first load's data is
        // still there.
        QCOMPARE(count(*server, "/api/v1/projects"), 0);
    }

    void paging_the_activity() {
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e1"}, "c1")));
        auto d = make();
        QTRY_VERIFY(d->activity().has_value());
        // The 100 ms delay keeps the page on its way long enough for the second call and the
        // is_loading_more() check to find it unanswered.
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e2", "e3"}, std::nullopt)).after(100ms));
        d->load_more_activity();
        d->load_more_activity();  // one request at a time
        QVERIFY(d->is_loading_more());
        QTRY_VERIFY(!d->is_loading_more());
        const auto requests = server->requests();
        std::vector<QByteArray> pages;
        for (const auto& r : requests) {
            // A full load asks for the activity without a query, so the filter leaves only the
            // further pages. One entry in the list proves that the second load_more_activity()
            // sent nothing.
            if (r.path == "/api/v1/activity" && r.has_query) pages.push_back(r.query);
        }
        QCOMPARE(pages, std::vector<QByteArray>{"cursor=c1"});
        // The second page came without a cursor, and that absence must replace the old "c1".
        // Otherwise the same page could be asked for again.
        QVERIFY(!d->activity_cursor().has_value());
        QVERIFY(!d->can_load_more());
        std::string ids;
        // Copied into a local so the events outlive the loop whatever activity() returns.
        const auto events = *d->activity();
        for (const auto& e : events) ids += e.id;
        QCOMPARE(ids, std::string("e1e2e3"));
        // The next page continues the day of the first: one heading over the three events.
        std::string keys;
        // The expected keys pin the order as well as the single heading. A second heading for the
        // same day would show between event-e1 and event-e2.
        for (const auto& row : d->activity_row_records()) keys += row.key + " ";
        QCOMPARE(keys, std::string("day-1-2026-12-16 event-e1 event-e2 event-e3 "));
        const int before = int(server->request_count());
        d->load_more_activity();  // no cursor: nothing sent
        QTest::qWait(50);
        // Compares the total of all requests, so a stray request to another path would be noticed
        // too.
        QCOMPARE(int(server->request_count()), before);
    }

    // The day to count from is the one stored at the last load, not the clock's day at the click.
    // What the user sees as "today" then stays the base of the move until a reload.
    void reschedule_counts_from_the_stored_day() {
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        routes->add("/api/v1/tasks/reschedule", Reply::json(200, R"({"tasks":[]})"));
        // 20:30 UTC is 23:30 at UTC+3: the 16th.
        clock = sdk::Instant::from_utc(2026, 12, 16, 20, 30, 0);
        auto d = make();
        // The clock may move only after the first load has begun, as that load stores the day.
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 1);
        QCOMPARE(d->today(), QDate(2026, 12, 16));
        clock = sdk::Instant::from_utc(2026, 12, 16, 21, 30, 0);  // past local midnight
        // Local time is now 00:30 on the 17th. Counted from the stored 16th the task moves to the
        // 17th; counted from the clock it would move to the 18th.
        d->postpone(QStringLiteral("t1"));
        QTRY_COMPARE(count(*server, "/api/v1/tasks/reschedule"), 1);
        QByteArray body;
        for (const auto& r : server->requests()) {
            if (r.path == "/api/v1/tasks/reschedule") body = r.body;
        }
        // An exact comparison of the bytes, so the order of the keys and the absence of spaces are
        // part of the check.
        QCOMPARE(body, QByteArray(R"({"task_ids":["t1"],"date":"2026-12-17"})"));
        // Then a reload, which takes the new day.
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 2);
        // Read as soon as the second request is seen, so the new day must be stored when a load
        // starts, not when its answer comes.
        QCOMPARE(d->today(), QDate(2026, 12, 17));
    }

    // Of the hub's two events sent here only Resynced means that changes may have been missed, and
    // only it loads again.
    void resync_reloads_and_messages_do_not() {
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        auto d = make();
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 1);
        Q_EMIT hub->event(realtime::RealtimeEvent(realtime::RealtimeEvent::Connected{}));
        // Gives an unwanted reload time to reach the server before the count is checked.
        QTest::qWait(100);
        QCOMPARE(count(*server, "/api/v1/dashboard"), 1);
        Q_EMIT hub->event(realtime::RealtimeEvent(realtime::RealtimeEvent::Resynced{}));
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 2);
    }

    void a_late_older_answer_is_dropped() {
        // The delay belongs to the first reply in the queue, so the first load is the slow one and
        // the second overtakes it.
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("old", "Old")})).after(400ms));
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("new", "New")})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        auto d = make();
        // The first request must have reached the server before the second load starts. Otherwise
        // the two could swap replies, as the queue serves by arrival.
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 1);
        d->load();
        QTRY_VERIFY(d->data().has_value());
        QCOMPARE(d->data()->projects.front().id, std::string("new"));
        // 600 ms is more than the 400 ms delay, so the older answer has had its chance to
        // overwrite the newer one.
        QTest::qWait(600);  // the first answer has come by now
        QCOMPARE(d->data()->projects.front().id, std::string("new"));
    }

    // An overtaken load's answer is not shown, but its failure is still reported.
    void a_late_older_failure_is_reported_and_not_shown() {
        // The older load fails after 400 ms, when the newer one has long been shown.
        routes->add("/api/v1/dashboard", Reply::json(500, R"({"message":"down"})").after(400ms));
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("new", "New")})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        // Created before the dashboard so that it catches what the first load writes.
        StderrCapture err;
        auto d = make();
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 1);
        d->load();
        QTRY_VERIFY(d->data().has_value());
        // The report on stderr names the action that failed. Seeing it also proves the late
        // failure was handled before the two checks that follow.
        QTRY_VERIFY(err.peek().find("load the dashboard") != std::string::npos);
        QCOMPARE(d->data()->projects.front().id, std::string("new"));
        QVERIFY(!d->load_state().failed());
    }

    // Two loads overlap and the older one answers last. Each part of its answer is shown only
    // when what is shown came from no load or from an earlier one: it may fill in for the newer
    // load's failure, never replace what the newer load brought. Statuses of the older (late)
    // and the newer load for both requests (none the client retries); what is shown at the end.
    void overlapping_loads_data() {
        // The columns must be declared in the order in which the rows stream their values, and
        // with the types that QFETCH asks for.
        QTest::addColumn<int>("dashboard_old");
        QTest::addColumn<int>("dashboard_new");
        QTest::addColumn<int>("activity_old");
        QTest::addColumn<int>("activity_new");
        QTest::addColumn<QString>("shown");       // the project of the data shown, "" for none
        QTest::addColumn<QString>("picture");     // the failure shown, "" when not failed
        QTest::addColumn<QString>("activity");    // the event shown, "" for none
        // The newer load fails first and its failure is shown. The older answer then brings data,
        // so the failure disappears, and the feed stays with the newer load because that part
        // succeeded.
        QTest::newRow("an older success replaces a newer failure") << 200 << 500 << 200 << 200 << "old" << "" << "new";
        QTest::newRow("an older success never replaces newer data") << 200 << 200 << 200 << 200 << "new" << "" << "new";
        QTest::newRow("an older failure never replaces newer data") << 500 << 200 << 500 << 200 << "new" << "" << "new";
        // The two failures have different statuses so they can be told apart: "error_lost" is the
        // picture of the 404. Were the older 500 to take over, the picture would change.
        QTest::newRow("an older failure never replaces a newer failure") << 500 << 404 << 200 << 200 << "" << "error_lost" << "new";
        // The parts are judged separately: the older feed fills in for the newer feed's failure
        // while the older dashboard answer of the same load is dropped.
        QTest::newRow("an older feed replaces a newer feed's failure") << 200 << 200 << 200 << 500 << "new" << "" << "old";
    }
    void overlapping_loads() {
        QFETCH(int, dashboard_old);
        QFETCH(int, dashboard_new);
        QFETCH(int, activity_old);
        QFETCH(int, activity_new);
        QFETCH(QString, shown);
        QFETCH(QString, picture);
        QFETCH(QString, activity);
        // A good reply carries the name as the project's id, so the data shown at the end tells
        // which load it came from. The event's id does the same for the feed.
        const auto dashboard_reply = [](int status, const std::string& name) {
            return status == 200 ? Reply::json(200, dashboard_body({project(name, name)})) : Reply::json(status, R"({"message":"no"})");
        };
        const auto activity_reply = [](int status, const std::string& id) {
            return status == 200 ? Reply::json(200, activity_body({id}, std::nullopt)) : Reply::json(status, "{}");
        };
        // On each path the older load's reply is queued first and delayed by 500 ms, while the
        // newer one's is sent at once. That fixes the order of the answers: newer, then older.
        routes->add("/api/v1/dashboard", dashboard_reply(dashboard_old, "old").after(500ms));
        routes->add("/api/v1/dashboard", dashboard_reply(dashboard_new, "new"));
        routes->add("/api/v1/activity", activity_reply(activity_old, "old").after(500ms));
        routes->add("/api/v1/activity", activity_reply(activity_new, "new"));
        routes->add("/api/v1/projects", Reply::json(200, QByteArray::fromStdString(json{{"projects", json::array()}}.dump())));
        StderrCapture err;
        auto d = make();
        // Both requests of the first load must have taken their replies before the second load
        // starts, or the old and new replies would be mixed up.
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 1);
        QTRY_COMPARE(count(*server, "/api/v1/activity"), 1);
        d->load();
        // The newer load's answer is shown first.
        if (dashboard_new == 200) {
            QTRY_VERIFY(d->data().has_value());
        } else {
            QTRY_VERIFY(d->load_state().failed());
            // With the newer load failed and the older one still on its way, there is nothing to
            // show yet.
            QVERIFY(!d->data());
        }
        // Then the older one's, which every failure of reports, shown or not.
        const int failures = int(dashboard_old != 200) + int(dashboard_new != 200) + int(activity_old != 200) + int(activity_new != 200);
        // Counts how often each action's text occurs on stderr, searching on from one past the
        // last match. For the row with both older requests failing, the expected number is 1 + 0 +
        // 1 + 0 = 2.
        const auto reported = [&] {
            const std::string text = err.peek();
            int n = 0;
            for (const char* action : {"load the dashboard", "load the activity"}) {
                for (auto at = text.find(action); at != std::string::npos; at = text.find(action, at + 1)) ++n;
            }
            return n;
        };
        // Waiting for the exact number covers the failures that are never shown, as they still
        // have to be reported.
        QTRY_COMPARE(reported(), failures);
        QTest::qWait(800);  // the older answer has come by now
        QCOMPARE(d->data() ? QString::fromStdString(d->data()->projects.front().id) : QString(), shown);
        QCOMPARE(d->load_state().failed() ? d->load_state().picture() : QString(), picture);
        // Ready goes with data: the state is ready exactly when a project is expected, also after
        // an older success has replaced a failure.
        QCOMPARE(d->load_state().ready(), !shown.isEmpty());
        const auto events = d->activity();
        QCOMPARE(events && !events->empty() ? QString::fromStdString(events->front().id) : QString(), activity);
        // A feed is replaced as a whole; two loads' events merged into one list would give two.
        if (events) QCOMPARE(events->size(), size_t(1));
        // Only a shown failure fetches the fallback projects.
        QCOMPARE(count(*server, "/api/v1/projects"), dashboard_new != 200 ? 1 : 0);
    }

    // A page asked for before a full reload continues the feed that load replaces: dropped.
    void a_page_asked_before_a_reload_is_dropped() {
        // The first page's cursor "c1" is what the further page continues from. The reload brings
        // another feed with its own cursor "d1".
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e1"}, "c1")));
        auto d = make();
        QTRY_VERIFY(d->activity().has_value());
        // Queued in the order the requests will arrive: first the slow further page, then the
        // reload's quick first page.
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e2"}, "c2")).after(300ms));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"f1"}, "d1")));
        d->load_more_activity();
        // The page request must be at the server before load(), so that it takes the slow reply
        // and the reload takes "f1".
        QTRY_COMPARE(count(*server, "/api/v1/activity"), 2);
        d->load();
        QTRY_VERIFY(!d->is_loading_more());
        QTRY_COMPARE(d->activity()->front().id, std::string("f1"));
        QTest::qWait(100);
        // Had the late page been added there would be two events, f1 and e2, and the cursor would
        // be "c2", which belongs to the replaced feed.
        QCOMPARE(d->activity()->size(), size_t(1));
        QCOMPARE(d->activity_cursor(), std::optional<std::string>("d1"));
    }

    void rows_from_an_answer() {
        // The dates are set against a today of 16 December, a Wednesday: two overdue, one due
        // today, one later this week, one beyond it. "late" comes before "older" on purpose,
        // against the order of their dates.
        std::vector<json> items{task_item("late", "2026-12-10"), task_item("now", "2026-12-16"), task_item("soon", "2026-12-18"),
                                task_item("later", "2026-12-30"), task_item("older", "2026-12-01")};
        std::vector<json> runs;
        // Two different agents run on the same task of project p1. That one fact feeds the task's
        // agent text, the project's live number and the single agent card checked further down.
        for (const char* agent : {"bot1", "bot2"}) {
            runs.push_back({{"id", std::string("r-") + agent},
                            {"status", "running"},
                            {"agent", user(agent, true)},
                            {"task", {{"id", "now"}, {"title", "Task now"}}},
                            {"project", {{"id", "p1"}, {"slug", "p1-slug"}, {"name", "One"}}}});
        }
        std::vector<json> projects;
        // Six projects, p0 to p5, are more than the short list holds. p1, the one with counts and
        // runs, is the row with index 1.
        for (int i = 0; i < 6; ++i) projects.push_back(project("p" + std::to_string(i), "Project " + std::to_string(i)));
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body(projects, items, runs)));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e1", "e-raw"}, "c")));
        auto d = make();
        QTRY_VERIFY(d->data().has_value());

        auto keys = [&] {
            std::string out;
            for (const auto& row : d->task_row_records()) out += (out.empty() ? "" : ",") + row.key;
            return out;
        };
        // The first tab lists only the overdue tasks and today's. Within a group the service's
        // order is kept: "late" stays ahead of "older" although it is due later.
        QCOMPARE(keys(), std::string("group-overdue,task-late,task-older,group-today,task-now"));

        // The rows in sight of a window over the list (headers 36 high, tasks 44): a row that
        // ends at the window's top or starts at its bottom is out of it.
        const auto shown_keys = [&] {
            // Writes each row as key@top, so a check covers which rows are in sight and where they
            // stand in the whole list.
            std::string out;
            for (const auto& row : d->shown_task_row_records())
                out += (out.empty() ? "" : ",") + row.key + "@" + std::to_string(int(row.top));
            return out;
        };
        // Two headers and three tasks: 2 × 36 + 3 × 44 = 204.
        QCOMPARE(d->task_rows_height(), 204.0);
        QCOMPARE(shown_keys(), std::string("group-overdue@0,task-late@36,task-older@80,group-today@124,task-now@160"));
        const double inf = std::numeric_limits<double>::infinity();
        // In the second window "late" spans 36 to 80 and today's header starts at 124, so both
        // only touch the edges and stay out. Half a unit more on each side brings both in. A
        // window from 300 lies below the list's end at 204 and shows nothing.
        const struct {
            double top, bottom;
            const char* rows;
        } windows[] = {
            {40, 100, "task-late@36,task-older@80"},
            {80, 124, "task-older@80"},
            {79.5, 124.5, "task-late@36,task-older@80,group-today@124"},
            {-inf, 10, "group-overdue@0"},
            {200, inf, "task-now@160"},
            {300, 400, ""},
            {-inf, inf, "group-overdue@0,task-late@36,task-older@80,group-today@124,task-now@160"},
        };
        for (const auto& window : windows) {
            // The rows in sight are worked out anew from the window at each call; the list itself
            // stays the same through all the windows.
            d->show_task_rows(window.top, window.bottom);
            QCOMPARE(shown_keys(), std::string(window.rows));
        }
        // The window stays where it is while the rows change under it.
        d->show_task_rows(79.5, 124.5);
        // The text matches "Task now" regardless of case. One header and one task are left, 36 +
        // 44 = 80 high, and the task from 36 to 80 reaches just into the window that starts at
        // 79.5.
        d->set_search_text(QStringLiteral("task now"));
        QCOMPARE(d->task_rows_height(), 80.0);
        QCOMPARE(shown_keys(), std::string("task-now@36"));
        d->set_search_text({});
        // Clearing the search brings back the same three rows as before it, with no new call to
        // show_task_rows().
        QCOMPARE(shown_keys(), std::string("task-late@36,task-older@80,group-today@124"));
        // Opens the window to the full list again for the checks that follow.
        d->show_task_rows(-inf, inf);
        // Index 4 counts the headers: it is the row of the task "now", on which both agents run.
        QCOMPARE(d->task_row_records()[4].agent_text, QStringLiteral("2 on it"));
        QCOMPARE(d->task_row_records()[4].agent_avatars.size(), 2);
        // The task due on the 18th is the one counted. The one due on the 30th lies outside this
        // week.
        QCOMPARE(d->later_text(), QStringLiteral("1 more task this week"));
        // The first overdue item of the list decides the note, though a later one is older.
        QCOMPARE(d->overdue_note(), QStringLiteral("oldest is 6 days late"));
        const auto& tabs = d->tabs();
        // Overdue and today together, 3 + 2, from the service's counts. The answer lists only
        // three such tasks.
        QCOMPARE(tabs[0].count, std::optional<qint64>(5));
        QCOMPARE(tabs[1].count, std::optional<qint64>(9));

        // A search without a match empties the list, headers included.
        d->set_search_text(QStringLiteral("  NOTHING "));
        QVERIFY(d->task_row_records().empty());
        QCOMPARE(d->empty_text(), QStringLiteral("Nothing overdue and nothing due today."));
        // Still the service's number: neither the search nor the two overdue tasks actually listed
        // change it.
        QCOMPARE(d->overdue_count(), 3);
        d->set_search_text({});

        // The day strip: unparsable dates get no cell; a negative count has the smallest bar.
        QCOMPARE(d->week_cell_records().size(), size_t(2));
        // The answer has three week entries, of which the one with an unreadable date is left out.
        // Index 1 is therefore the 17th, whose count is -1.
        QCOMPARE(d->week_cell_records()[1].bar, 2);
        // Picking a day unselects the one selected tab: that row changes, the others keep theirs.
        auto* tab_model = qobject_cast<QAbstractItemModel*>(d->tabs_object());
        // The spies must exist before the click. A reset would make the view build all its tabs
        // again, so the change has to come as dataChanged for a single row.
        QSignalSpy tab_resets(tab_model, &QAbstractItemModel::modelReset);
        QSignalSpy tab_changes(tab_model, &QAbstractItemModel::dataChanged);
        d->click_day(QStringLiteral("2026-12-17"));
        QCOMPARE(tab_resets.count(), 0);
        QCOMPARE(tab_changes.count(), 1);
        // The first two arguments are the top left and bottom right index of the change. Both
        // being row 0 limits it to the first tab.
        QCOMPARE(tab_changes.front().at(0).toModelIndex().row(), 0);
        QCOMPARE(tab_changes.front().at(1).toModelIndex().row(), 0);
        QCOMPARE(d->filter_label(), QStringLiteral("Thursday, December 17"));
        QVERIFY(d->week_cell_records()[1].selected);
        // The strip draws each day by its state: the picked day, and today when another is picked.
        auto* cells = d->week_cells();
        // The -1 is returned if the model has no such role, and data() then yields nothing useful,
        // so the comparisons below fail.
        const int day_state = cells->roleNames().key("day_state", -1);
        QCOMPARE(cells->data(cells->index(1, 0), day_state).toInt(), int(Dashboard::DaySelected));
        QCOMPARE(cells->data(cells->index(0, 0), day_state).toInt(), int(Dashboard::DayToday));
        // A picked day takes the place of the tab: no tab is selected while a day is.
        for (const auto& tab : d->tabs()) QVERIFY(!tab.selected);
        // A second click on the picked day undoes it and the first tab is selected again.
        d->click_day(QStringLiteral("2026-12-17"));
        QVERIFY(!d->selected_day());
        QVERIFY(d->tabs()[0].selected);
        d->click_day(QStringLiteral("2026-12-16"));  // today's cell
        QCOMPARE(d->tab(), dashboard::MyTasksTab::Today);
        // Today's cell stands for the Today tab rather than for a picked day, so clicking it again
        // leads back to Focus. The overdue tile below switches in the same way.
        d->click_day(QStringLiteral("2026-12-16"));
        QCOMPARE(d->tab(), dashboard::MyTasksTab::Focus);
        d->click_overdue_tile();
        QCOMPARE(d->tab(), dashboard::MyTasksTab::Overdue);
        d->click_overdue_tile();
        QCOMPARE(d->tab(), dashboard::MyTasksTab::Focus);

        // Projects: four rows and the toggle, then all six.
        QCOMPARE(d->project_row_records().size(), size_t(4));
        // The toggle names the full number, not the number of rows hidden.
        QCOMPARE(d->projects_toggle(), QStringLiteral("All (6)"));
        d->toggle_all_projects();
        QCOMPARE(d->project_row_records().size(), size_t(6));
        QCOMPARE(d->projects_toggle(), QStringLiteral("Show less"));
        // p1 has both runs, hence 2 live. The texts of the next check come from its own entry in
        // the answer, 1 mine and 2 overdue.
        QCOMPARE(d->project_row_records()[1].live, 2);
        QCOMPARE(d->project_row_records()[1].counts, QStringLiteral("1 task of mine \u00B7 2 overdue"));

        // Activity: a heading of today's date, the raw verb without a translation.
        const auto& activity = d->activity_row_records();
        // One heading and two events, as both events fall on the same local day.
        QCOMPARE(activity.size(), size_t(3));
        QVERIFY(activity[0].heading);
        QCOMPARE(activity[0].text(), QStringLiteral("TODAY"));
        QCOMPARE(activity[1].action(), QStringLiteral("created task «Write»"));
        QCOMPARE(activity[2].action(), QStringLiteral("task_archived «Write»"));
        // The events carry no actor, so a general word stands in for the name.
        QCOMPARE(activity[1].text(), QStringLiteral("Someone"));
        // The view reads the same texts through the aside's roles.
        QCOMPARE(aside_value(*d, 4, 1, "action").toString(), QStringLiteral("created task «Write»"));
        // Within part 4 the heading is a row too: n = 0 is the heading and n = 1 the first event.
        QCOMPARE(aside_value(*d, 4, 0, "text").toString(), QStringLiteral("TODAY"));
        // From 09:00 to 12:00 UTC, the fixture's clock.
        QCOMPARE(aside_value(*d, 4, 1, "when").toString(), QStringLiteral("3 hours ago"));
        d->set_actor_filter(2);
        QCOMPARE(d->activity_empty(), QStringLiteral("None among the loaded events."));
        // The feed's cursor "c" is still there, but with a filter that leaves no event no further
        // page is offered.
        QVERIFY(!d->can_load_more());

        // Agents: two runs on one task make one card.
        QCOMPARE(d->agent_card_records().size(), size_t(1));
        // The card keeps both runs, though it is only one card.
        QCOMPARE(d->agent_card_records()[0].runs.size(), 2);
    }

    // Each entry of the week is a cell, also when the service lists a date twice: both show,
    // each with its own count, and a click on the date selects both.
    void a_repeated_week_date_is_a_cell_of_its_own() {
        // Takes a normal answer apart and swaps in another week, so both replies differ in the
        // week alone and the tasks stay the same over the reload.
        auto body_with = [](json week) {
            // Two tasks due that day, the second listed twice.
            json body = json::parse(dashboard_body({project("p1", "One")}, {task_item("a", "2026-12-17"),
                                                                            task_item("b", "2026-12-17"),
                                                                            task_item("b", "2026-12-17")})
                                        .toStdString());
            body["my_tasks"]["week"] = std::move(week);
            return QByteArray::fromStdString(body.dump());
        };
        routes->add("/api/v1/dashboard",
                    Reply::json(200, body_with(json::array({{{"date", "2026-12-16"}, {"count", 1}},
                                                            {{"date", "2026-12-17"}, {"count", 2}},
                                                            {{"date", "2026-12-17"}, {"count", 3}},
                                                            {{"date", "2026-12-17#2"}, {"count", 4}},
                                                            {{"date", "2026-12-18"}, {"count", 0}}}))));
        routes->add("/api/v1/dashboard",
                    Reply::json(200, body_with(json::array({{{"date", "2026-12-16"}, {"count", 1}},
                                                            {{"date", "2026-12-17"}, {"count", 5}},
                                                            {{"date", "2026-12-18"}, {"count", 0}}}))));
        // One reply serves both loads, since the last answer of a path is repeated.
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        auto d = make();
        QTRY_VERIFY(d->data().has_value());
        // A reference to the dashboard's own records: the checks after click_day() read the new
        // selection through it without fetching the cells again.
        const auto& cells = d->week_cell_records();
        // (A date text that reads as the same day with more after it is a cell of its own too.)
        QCOMPARE(cells.size(), size_t(5));
        // Date and count are compared in the order of the answer, so cells that were sorted,
        // merged or summed would fail.
        std::vector<std::pair<std::string, std::int64_t>> shown;
        std::set<std::string> cell_keys;
        for (const auto& cell : cells) {
            shown.emplace_back(cell.date, cell.count);
            cell_keys.insert(cell.key);
        }
        QCOMPARE(shown, (std::vector<std::pair<std::string, std::int64_t>>{
                            {"2026-12-16", 1}, {"2026-12-17", 2}, {"2026-12-17", 3}, {"2026-12-17#2", 4}, {"2026-12-18", 0}}));
        // Five different keys, though two cells share a date. The entry "2026-12-17#2" guards
        // against making a repeat unique by a suffix that another entry's text could already have.
        QCOMPARE(cell_keys.size(), size_t(5));
        QCOMPARE(d->week_cells()->rowCount(), 5);
        const int date_role = d->week_cells()->roleNames().key("date", -1);
        // Row 2 is the repeated date. The view gets the plain date there, not the key that makes
        // the cell unique, so a click on it passes a date that can be matched.
        QCOMPARE(d->week_cells()->data(d->week_cells()->index(2, 0), date_role).toString(), QStringLiteral("2026-12-17"));
        d->click_day(QStringLiteral("2026-12-17"));
        // Selection goes by date, so both cells of the 17th are marked.
        QVERIFY(cells[1].selected && cells[2].selected);
        QVERIFY(!cells[4].selected);
        // The day lists every one of its tasks, each a row of its own.
        std::vector<std::string> tasks;
        for (const auto& row : d->task_row_records()) {
            if (!row.header) tasks.push_back(row.task_id);
        }
        QCOMPARE(tasks, (std::vector<std::string>{"a", "b", "b"}));
        // The day's header and its three tasks.
        QCOMPARE(d->task_row_records().size(), size_t(4));
        std::set<std::string> keys;
        for (const auto& row : d->task_row_records()) keys.insert(row.key);
        // The task id "b" occurs twice, so it cannot serve as the row's key by itself; each row
        // still needs a key of its own.
        QCOMPARE(keys.size(), size_t(4));

        // The reload lists the date once: only the repeats' rows go.
        QSignalSpy removed(d->week_cells(), &QAbstractItemModel::rowsRemoved);
        // A reset would also lead to three rows in the end, but the view would lose its cells. The
        // spy rules it out.
        QSignalSpy resets(d->week_cells(), &QAbstractItemModel::modelReset);
        d->load();
        // Waits for the reload's answer; until then the five old cells remain.
        QTRY_COMPARE(d->week_cell_records().size(), size_t(3));
        QCOMPARE(resets.count(), 0);
        int gone = 0;
        // The arguments of rowsRemoved are the parent, the first and the last row, the last
        // included, hence the + 1. Rows 2 and 3 go, in one step or in two, and the first cell of
        // the 17th at row 1 must survive.
        for (const auto& args : removed) {
            QVERIFY(args.at(1).toInt() >= 2);
            gone += args.at(2).toInt() - args.at(1).toInt() + 1;
        }
        QCOMPARE(gone, 2);
        // The cell that survived is updated in place: its count goes from 2 to 5.
        QCOMPARE(d->week_cell_records()[1].count, std::int64_t(5));
    }

    void the_header_by_state_and_language() {
        // The 200 ms delay leaves time to see the state before the first answer.
        routes->add("/api/v1/dashboard", Reply::json(500, R"({"message":"down"})").after(200ms));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        // Declared before the dashboard, whose callback refers to it, so it is destroyed after it.
        QString name = QStringLiteral("Ada");
        // The two languages are set apart here: Russian for the date line, while the interface
        // stays English as init() set it.
        auto d = make("ru", [&name] { return name; });
        // Wednesday 16 December 2026, 15:00 in the dashboard's zone.
        QCOMPARE(d->date_line(), QStringLiteral("СРЕДА, 16 ДЕКАБРЯ"));
        // Before the first answer: a skeleton in the sentence's place.
        QCOMPARE(d->summary_state(), Dashboard::Skeleton);
        // The skeleton is only a state; it brings no pieces of a sentence with it.
        QVERIFY(d->summary_rows().empty());
        // A failed first load: neither sentence nor skeleton.
        QTRY_COMPARE(d->summary_state(), Dashboard::Empty);
        QVERIFY(d->summary_rows().empty());
        // The 500 has been used up by the first load, so this reply is the one the reload gets.
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("p1", "One")})));
        d->load();
        QTRY_COMPARE(d->summary_state(), Dashboard::Sentence);
        QVERIFY(!d->summary_rows().empty());

        // The greeting reads the user's name at each reading.
        QCOMPARE(d->greeting(), QStringLiteral("Good day, Ada"));  // the interface language: English here
        // Counts from here on, so that user_changed() must account for exactly one signal.
        QSignalSpy changed(d.get(), &Dashboard::changed);
        name = QStringLiteral("Ada L.");
        // The dashboard cannot notice by itself that the name behind the callback changed. This
        // call tells it to announce that, so the view reads the greeting again.
        d->user_changed();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(d->greeting(), QStringLiteral("Good day, Ada L."));

        auto english = make("r");  // one character: not Russian
        // A locale shorter than two letters must not be read past its end and falls to the English
        // form.
        QCOMPARE(english->date_line(), QStringLiteral("WEDNESDAY, DECEMBER 16"));
    }

    // The services are filled in by hand here, without a locale, so the date line follows the
    // interface language too, as the check after the switch shows.
    void texts_follow_the_interface_language() {
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({project("p1", "One")})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({"e1"}, std::nullopt)));
        Dashboard::Services s;
        s.api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        s.hub = hub.get();
        s.clock = [this] { return clock; };
        s.zone = QTimeZone(3 * 3600);
        auto d = std::make_unique<Dashboard>(std::move(s));
        QTRY_VERIFY(d->has_data());
        QTRY_VERIFY(d->activity_loaded());
        // Joins the pieces with a bar after each, so the check sees where one piece ends as well
        // as the words.
        const auto summary_text = [&] {
            QString text;
            for (const auto& piece : d->summary_rows()) text += piece.text + "|";
            return text;
        };
        // The answer lists no tasks at all; 3 and 2 come from its counts.
        QCOMPARE(summary_text(), QStringLiteral("You have|3 overdue tasks|and|2 tasks due today|"));
        auto* rows = d->aside_rows();
        const int action = rows->roleNames().key("action");
        int event_row = -1;
        // Looks for the event's row in part 4 and passes over the day's heading, which belongs to
        // the same part. The feed has one event, so there is one match.
        for (int i = 0; i < rows->rowCount(); ++i) {
            const QModelIndex index = rows->index(i, 0);
            if (rows->data(index, rows->roleNames().key("part")).toInt() == 4 && !rows->data(index, rows->roleNames().key("heading")).toBool())
                event_row = i;
        }
        QVERIFY(event_row >= 0);
        QCOMPARE(rows->data(rows->index(event_row, 0), action).toString(), QStringLiteral("created task «Write»"));
        // Started before the switch, as the texts alone would not show whether the view was told
        // to read them again.
        QSignalSpy reworded(rows, &QAbstractItemModel::dataChanged);

        // The locale must be set before notify(): the signal makes the dashboard build its texts
        // anew, and it would build them in the old language.
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(summary_text(), QStringLiteral("У вас|3 просроченные задачи|и|2 задачи на сегодня|"));
        QVERIFY(d->date_line().startsWith(QStringLiteral("СРЕДА")));
        QCOMPARE(rows->data(rows->index(event_row, 0), action).toString(), QStringLiteral("создал(а) задачу «Write»"));
        bool action_named = false;
        // The third argument lists the roles that changed. Several ranges may be announced, and
        // one that names "action" is enough; an empty list would not pass.
        for (const auto& signal : reworded) action_named |= signal.at(2).value<QList<int>>().contains(action);
        QVERIFY(action_named);
        // Set back and announced while the dashboard still exists, so the global language and the
        // texts built from it agree again.
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
    }

    void each_project_dialog_gets_a_fresh_form() {
        // No replies are queued, so loading gets 404s. The forms do not depend on it.
        auto d = make();
        d->open_project_form();
        // A QPointer turns null when its object is destroyed, which is how the test sees the end
        // of the form without owning it.
        QPointer<project_create::ProjectCreate> first = d->project_form();
        QVERIFY(first);
        first->set_name(QStringLiteral("Alpha"));
        // Begun after the first opening, so the numbers below are: close 1, open 2, close 3.
        QSignalSpy changes(d.get(), &Dashboard::project_form_changed);
        d->close_project_form();
        QCOMPARE(d->project_form(), nullptr);
        QCOMPARE(changes.count(), 1);
        // Waited for because the form may be deleted only once the event loop runs, while
        // project_form() is null at once.
        QTRY_VERIFY(!first);  // an idle form goes with its dialog
        d->open_project_form();
        QVERIFY(d->project_form());
        QVERIFY(d->project_form()->name().isEmpty());
        // Without a name there is nothing to submit, so an empty form shows that "Alpha" was not
        // carried over.
        QVERIFY(!d->project_form()->can_submit());
        d->close_project_form();
        d->close_project_form();  // nothing open: nothing happens
        // The second close in a row emits no signal, or there would be four.
        QCOMPARE(changes.count(), 3);
    }

    // Closing the dialog gives up on its create: the answer does not open the project (the
    // list is loaded again, so the project made shows there).
    void closing_the_dialog_during_a_create_drops_its_answer() {
        // The same reply serves the first load and the reload after the create.
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        routes->add("/api/v1/projects",
                    Reply::json(201, QByteArray::fromStdString(json{{"project", project("9", "Made")}}.dump())).after(200ms));
        auto d = make();
        // The first load has to be counted before the create, so that the second request can only
        // come from the reload.
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 1);
        QSignalSpy opened(d.get(), &Dashboard::open_project);
        d->open_project_form();
        // Watches the first form while the dashboard moves on to another.
        QPointer<project_create::ProjectCreate> form = d->project_form();
        form->set_name(QStringLiteral("Made"));
        form->submit();
        // The answer is 200 ms away, so the dialog closes while the create is still under way.
        QVERIFY(form->submitting());
        d->close_project_form();
        QVERIFY(form);  // kept until its answer
        d->open_project_form();  // a new dialog meanwhile has a form of its own
        QVERIFY(d->project_form() != form.data());
        // The form goes only when its answer has come. From here on the signal it could have
        // caused would be counted by the spy.
        QTRY_VERIFY(!form);
        QTRY_COMPARE(count(*server, "/api/v1/dashboard"), 2);
        QCOMPARE(opened.count(), 0);
        // Checked after the late answer, which must not close or replace the form opened in the
        // meantime.
        QVERIFY(d->project_form());  // the new dialog stays open
    }

    void a_create_failing_after_the_dialog_closed_is_dropped() {
        routes->add("/api/v1/dashboard", Reply::json(200, dashboard_body({})));
        routes->add("/api/v1/activity", Reply::json(200, activity_body({}, std::nullopt)));
        // The failure counterpart of the test above: the form must be let go after an error as
        // well, or it would be kept for good.
        routes->add("/api/v1/projects", Reply::json(500, "{}").after(200ms));
        auto d = make();
        QSignalSpy opened(d.get(), &Dashboard::open_project);
        d->open_project_form();
        QPointer<project_create::ProjectCreate> form = d->project_form();
        form->set_name(QStringLiteral("Made"));
        form->submit();
        d->close_project_form();
        // The form's end marks the point where the failure has been handled.
        QTRY_VERIFY(!form);
        QCOMPARE(opened.count(), 0);
    }

    void opening_from_rows() {
        // Built without any services, so neither a server nor a hub is involved: opening works by
        // signals alone, and whoever is connected does the rest.
        auto d = std::make_unique<Dashboard>();
        QSignalSpy projects(d.get(), &Dashboard::open_project);
        QSignalSpy tasks(d.get(), &Dashboard::open_task);
        d->open_project_row(QStringLiteral("alpha"));
        // A project just created is opened by the same signal as a row, hence the two signals
        // counted below.
        d->on_project_created(QStringLiteral("new-one"));
        d->open_task_row(QStringLiteral("alpha"), QStringLiteral("t1"));
        QCOMPARE(projects.count(), 2);
        QCOMPARE(projects[1][0].toString(), QStringLiteral("new-one"));
        // The task's signal carries the project first and the task second.
        QCOMPARE(tasks[0][1].toString(), QStringLiteral("t1"));
        // No load has brought projects or failed, so the list still counts as loading.
        QCOMPARE(d->projects_state(), Dashboard::ProjectsLoading);
    }
};

// Supplies main(), which runs the slots of the class. The moc output is included after it because
// a class with Q_OBJECT defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(DashboardLoadTest)
#include "dashboard_load_test.moc"
