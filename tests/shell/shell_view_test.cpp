// The shell in a real window, driven by objectName: the dashboard against the scripted server,
// the rail handle saving the preference, the week strip, "Move to tomorrow", the project dialog
// opening the new board, the project switcher; and pictures in both themes at two scales.
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QImage>
#include <QTest>

#include <nlohmann/json.hpp>

#include "kit/theme.h"
#include "project_pages/members_shell_page.h"
#include "support/shots.h"
#include "tests/shell/shell_window.h"

using namespace std::chrono_literals;
using nlohmann::json;
using shell::ShellRoute;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// Dates are counted from today, so day(-2) is overdue, day(0) today and day(1) tomorrow whenever
// the tests run.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

// The id doubles as the slug, so the tests can navigate with the same word that the fixtures use
// to point at a project. One column is open and one is done.
json project(const std::string& id, const std::string& name, const std::string& color) {
    return {{"id", id},          {"slug", id},       {"name", name},       {"color", color},
            {"public_link", false}, {"is_member", true}, {"is_owner", true}, {"can_manage", true},
            {"can_delete", true}, {"disable_tests", false}, {"updated_at", "2026-12-01T10:00:00Z"},
            {"columns", json::array({{{"id", "c1"}, {"name", "To do"}, {"rank", "a"}, {"color", "#3984FF"}, {"is_done", false}, {"task_move_retry_after", 0}, {"tasks_count", 3}},
                                     {{"id", "c2"}, {"name", "Done"}, {"rank", "b"}, {"color", "#16A878"}, {"is_done", true}, {"task_move_retry_after", 0}, {"tasks_count", 5}}})}};
}

// Every task made here belongs to alpha, which is why a click on a task row is expected to open
// alpha's board.
json task(const std::string& id, const std::string& title, const QString& date) {
    return {{"id", id},
            {"title", title},
            {"end_date", date.toStdString()},
            {"column", {{"name", "Doing"}, {"color", "#E9781B"}}},
            {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}, {"color", "#6750A4"}}}};
}

// Built anew for each request. The counters are written by hand and do not follow the items: "all"
// is 4, the sum of the four groups, while three tasks are listed. A test that adds a task has to
// adjust them itself.
QByteArray dashboard_answer() {
    json week = json::array();
    // Seven days from today with the counts 0, 1, 2, 3, 0, 1, 2, so the strip shows both empty and
    // busy days.
    for (int i = 0; i < 7; ++i) week.push_back({{"date", day(i).toStdString()}, {"count", i % 4}});
    json body = {
        {"projects", {project("alpha", "Alpha", "#6750A4"), project("beta", "Beta", "#D73A69")}},
        {"agent_runs", json::array({{{"id", "r1"},
                                     {"status", "running"},
                                     {"step", "Reading the code"},
                                     {"agent", {{"id", "bot"}, {"email", "bot@x"}, {"display_name", "Coder"}, {"username", "coder"}, {"is_agent", true}}},
                                     {"task", {{"id", "t2"}, {"title", "Ship the release"}}},
                                     {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}}}}})},
        {"my_tasks",
         {{"counts", {{"all", 4}, {"overdue", 1}, {"today", 1}, {"week", 1}, {"none", 1}}},
          {"week", week},
          {"projects", {{"alpha", {{"mine", 3}, {"overdue", 1}}}}},
          {"items", {task("t1", "Fix the login page", day(-2)), task("t2", "Ship the release", day(0)), task("t3", "Plan the sprint", day(1))}}}}};
    return QByteArray::fromStdString(body.dump());
}

// Four events, ten minutes apart and going back from now, with creation and move taking turns. The
// cursor in the answer says that more can be fetched; screenshots() waits for the matching item.
QByteArray activity_answer() {
    json events = json::array();
    for (int i = 0; i < 4; ++i) {
        events.push_back({{"id", "e" + std::to_string(i)},
                          {"batch_id", "b"},
                          {"is_revertible", false},
                          {"verb", i % 2 ? "task_moved" : "task_created"},
                          {"subject_type", "task"},
                          {"subject_id", "t1"},
                          {"subject_label", "Fix the login page"},
                          {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}, {"color", "#6750A4"}}},
                          {"actor", {{"id", "u1"}, {"email", "ada@x"}, {"display_name", "Ada Lovelace"}, {"is_agent", false}}},
                          {"created_at", QDateTime::currentDateTimeUtc().addSecs(-600 * (i + 1)).toString(Qt::ISODate).toStdString()}});
    }
    return QByteArray::fromStdString(json{{"events", events}, {"next_cursor", "c2"}}.dump());
}

// A plain red square, a project's picture.
QByteArray red_png() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved into it; the encoded bytes
    // then land in `bytes`.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The default script of the server. The first matching branch answers, so the POST to the projects
// path has to stand before the branch that ignores the method. Tests with a special answer handle
// their own paths and pass the rest on to this function.
Reply route(const RecordedRequest& request) {
    if (request.path == "/api/v1/dashboard") return Reply::json(200, dashboard_answer());
    if (request.path == "/api/v1/activity") return Reply::json(200, activity_answer());
    if (request.path == "/api/v1/projects" && request.method == "POST") {
        const auto body = json::parse(request.body.toStdString(), nullptr, false);
        // Echoes the slug, name and colour that were sent, so the board opened after the answer is
        // the one the dialog asked for.
        json created = project(body.value("slug", ""), body.value("name", ""), body.value("color", ""));
        return Reply::json(201, QByteArray::fromStdString(json{{"project", created}}.dump()));
    }
    if (request.path == "/api/v1/projects")
        return Reply::json(200, QByteArray::fromStdString(json{{"projects", {project("alpha", "Alpha", "#6750A4"), project("beta", "Beta", "#D73A69")}}}.dump()));
    if (request.path == "/api/v1/tasks/reschedule") return Reply::json(200, R"({"tasks":[]})");
    if (request.path == "/api/v1/p/beta/team") {
        // The first load of beta's team fails; the next ones answer.
        static int asked = 0;
        // The counter is static: it lives as long as the process, not the test, so the 500 is
        // given once per run. The members test needs it, and another test that asked for beta's
        // team earlier would use it up.
        if (asked++ == 0) return Reply::json(500, "{}");
        return Reply::json(200, R"({"members":[{"id":"u3","email":"eve@example.com","is_agent":false,"role":"member","membership_id":"m3"}],
                                    "roles":[],"can_manage":false,"can_manage_roles":false})");
    }
    // The second member has no display name, so the page has to show the e-mail address in its
    // place.
    if (request.path == "/api/v1/p/alpha/team")
        return Reply::json(200, R"({"members":[{"id":"u1","email":"ada@example.com","display_name":"Ada Lovelace","is_agent":false,"role":"owner","membership_id":"m1"},
                                              {"id":"u2","email":"bob@example.com","is_agent":false,"role":"member","membership_id":"m2"}],
                                    "roles":[],"can_manage":true,"can_manage_roles":false})");
    // An invalid invitation is a successful answer with its own status, unlike the 404 that makes
    // the page show a failed load.
    if (request.path == "/api/v1/invites/gone") return Reply::json(200, R"({"status":"invalid"})");
    // Both values are edge cases for the badge: the name starts with a letter whose upper case is
    // two letters, and the colour has five digits.
    if (request.path == "/api/v1/invites/open")
        return Reply::json(200, R"({"status":"valid","project":{"name":"ßeta","slug":"beta","color":"#12345","members_count":3},
                                    "invited_by":{"name":"Ada"}})");
    if (request.path == "/pictures/red.png") return Reply::text(200, red_png(), "image/png");
    return Reply::json(404, "{}");
}

}  // namespace

// init() opens a window with its own scripted server and cleanup() closes it. Tests that need
// other answers close that window and open a second one. Input goes through the window, while
// results are read from the drawn items, the shell's model and the requests the server saw.
class ShellViewTest : public QObject, protected shell_test::ShellWindow {
    Q_OBJECT

    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }
    // Types text into the focused item as key presses.
    void type(const QString& text) { test_support::type_text(window, text); }
    // Reads the file again on each call. A missing, half-written or malformed file gives an empty
    // object instead of an error, so a test can poll this while the preference is being saved.
    json desktop_json() {
        QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + "/vuro/desktop.json");
        if (!file.open(QIODevice::ReadOnly)) return json::object();
        // With exceptions switched off, bad input parses to a discarded value, which is no object
        // and falls through to the empty result.
        json value = json::parse(file.readAll().toStdString(), nullptr, false);
        return value.is_object() ? value : json::object();
    }

private Q_SLOTS:
    void initTestCase() {
        // The private config directory comes first, so that whatever the later calls read or save
        // stays out of the user's own desktop.json.
        QVERIFY(test_support::use_private_config());
        appearance::init();
        shell::unregister_page(ShellRoute::Project);  // boards show the placeholder here
    }

    void init() {
        sdk::UserBrief user;
        user.id = "u1";
        user.email = "ada@example.com";
        user.display_name = "Ada Lovelace";
        open({.route = route, .user = user});
        // A failed check inside open() returns from open() alone, so the failure has to be asked
        // for here before the window is used.
        if (QTest::currentTestFailed()) return;
        // Waiting for the first task row means that every test starts with the dashboard's answer
        // already drawn.
        QTRY_VERIFY(shown("task-t1"));
    }

    // Qt Test calls this after failed tests too, so no window or server is left for the next one.
    // For a test that reopened, it closes the second window.
    void cleanup() { close(); }

    // A page whose first load failed shows the picture of the failure's kind: the dashboard's
    // section and the invitation page read it from their load state.
    void a_failed_first_load_shows_the_picture_of_its_kind() {
        // The window from init() has already loaded its dashboard; a first load that fails needs a
        // new one.
        close();
        open({.route = [](const RecordedRequest& request) {
            if (request.path == "/api/v1/dashboard") return Reply::json(403, "{}");
            if (request.path.startsWith("/api/v1/invites/")) return Reply::json(404, "{}");
            return route(request);
        }});
        QVERIFY(!QTest::currentTestFailed());
        // A missing mascot gives an empty string, so the comparison fails with a readable message
        // instead of a crash. The named item itself must exist, hence the wait for shown() before
        // each use.
        const auto picture = [this](const QString& name) {
            auto* mascot = find(name)->findChild<QQuickItem*>(QStringLiteral("empty-state-mascot"));
            return mascot ? mascot->property("kind").toString() : QString();
        };
        QTRY_VERIFY(shown("dashboard-failure"));
        // The 403 of the script above maps to the forbidden picture; the 404 for the invitation
        // below maps to the lost one.
        QCOMPARE(picture("dashboard-failure"), QStringLiteral("error_forbidden"));
        // The section's failure is the compact block: a 112 px mascot over a 14 px title.
        const double s = kit::Theme::instance().scale();
        auto* failure = find("dashboard-failure");
        // Sizes in the design are for scale 1, so they are multiplied by the current scale: 112
        // would be 168 at 1.5.
        QCOMPARE(failure->findChild<QQuickItem*>(QStringLiteral("empty-state-mascot"))->height(), 112 * s);
        QCOMPARE(failure->findChild<QQuickItem*>(QStringLiteral("empty-state-title"))->property("font").value<QFont>().pixelSize(),
                 int(14 * s));
        shell_model->navigate(ShellRoute::invite("xyz"));
        QTRY_VERIFY(shown("invite-failed"));
        QCOMPARE(picture("invite-failed"), QStringLiteral("error_lost"));
    }

    // My tasks as drawn: a group header shows its label as the texts have it, the selected tab is
    // a plain card-coloured pill, and while the first load runs the section holds an empty block.
    void my_tasks_headers_tabs_and_the_first_load() {
        QTRY_VERIFY(shown("section-group-overdue"));
        auto* label = find("section-group-overdue")->findChild<QQuickItem*>(QStringLiteral("section-label"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Overdue"));
        auto* tab = find("tab-focus");
        QVERIFY(tab->property("selected").toBool());
        // No border: the pill's top row of pixels is its fill.
        QVERIFY(test_support::wait_for_frame(window));
        // The grabbed image is in device pixels and the item's rectangle in logical ones, so the
        // positions are multiplied by the ratio before a pixel is read.
        const QImage image = window->grabWindow();
        const qreal ratio = image.devicePixelRatio();
        const QRectF box = scene_rect(tab);
        auto pixel = [&](QPointF at) { return image.pixelColor((at * ratio).toPoint()).rgb(); };
        // Both points share one x, 10 in from the left; one lies in the top row and one 4 lower. A
        // border would give the upper one another colour.
        QCOMPARE(pixel(QPointF(box.left() + 10, box.top() + 0.5)), pixel(QPointF(box.left() + 10, box.top() + 4)));

        close();
        open({.route = [](const RecordedRequest& request) {
            // A request without an answer keeps the first load running, so the placeholder stays
            // in view for the checks.
            if (request.path == "/api/v1/dashboard") return Reply::hang();
            return route(request);
        }});
        QVERIFY(!QTest::currentTestFailed());
        const double s = kit::Theme::instance().scale();
        QTRY_VERIFY(shown("my-tasks-placeholder"));
        auto* block = find("my-tasks-placeholder");
        QCOMPARE(block->height(), 240 * s);
        QVERIFY(!(block->flags() & QQuickItem::ItemHasContents));  // draws nothing (no skeleton)
        auto* inner = block->findChild<QQuickItem*>(QStringLiteral("my-tasks-placeholder-inner"));
        QVERIFY(inner);
        // The inner block is inset by 12 on every side: the height is 240 - 2 * 12 = 216 and the
        // width is 24 less than the outer one, all times the scale.
        QCOMPARE(inner->mapRectToItem(block, inner->boundingRect()), QRectF(12 * s, 12 * s, block->width() - 24 * s, 216 * s));
        QCOMPARE(inner->childItems().size(), qsizetype(0));
        // A load still running must not look like a failed one, and the parts that need data must
        // stay away.
        QVERIFY(!shown("dashboard-failure"));
        QVERIFY(!shown("week-strip"));
    }

    void rail_handle_saves_the_preference() {
        auto& rail = shell::Rail::global();
        // The rail is one global object shared by the tests, so the starting state is set here
        // instead of assumed.
        rail.set_expanded(true);
        const double s = kit::Theme::instance().scale();
        const QPoint start = centre_of("rail-handle");
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
        // Moves in steps of 10 as a real drag does, down to about 100, well under the 136 at which
        // the rail collapses. The button stays pressed until the end of the test's drag.
        for (int x = start.x(); x >= int(100 * s); x -= 10) QTest::mouseMove(window, QPoint(x, start.y()));
        QVERIFY(!rail.expanded());
        // The default is the opposite of the expected value, so a file without the key cannot
        // pass. The later check for true does the same with false.
        QTRY_COMPARE(desktop_json().value("is_rail_expanded", true), false);
        // Back between 136 and 168: nothing changes; past 168: expanded again.
        QTest::mouseMove(window, QPoint(int(150 * s), start.y()));
        QVERIFY(!rail.expanded());
        QTest::mouseMove(window, QPoint(int(200 * s), start.y()));
        QVERIFY(rail.expanded());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(int(200 * s), start.y()));
        QTRY_COMPARE(desktop_json().value("is_rail_expanded", false), true);
        // The final width counts only after the animation has ended.
        QTRY_VERIFY(!rail.animating());
        QTRY_COMPARE(find("rail")->width(), 240 * s);
    }

    // First the day filter of the strip is switched on and off, then a task is moved to tomorrow
    // from its row, and last a task is opened by a click.
    void week_strip_and_postpone() {
        auto* dashboard = shell_model->dashboard();
        QVERIFY(dashboard);
        const QString tomorrow = "day-" + day(1);
        click(tomorrow);
        QCOMPARE(dashboard->selected_day_text(), day(1));
        QTRY_VERIFY(shown("task-t3"));
        // t1 was due two days ago, so a filter on tomorrow hides it; t3 is the one due then.
        QVERIFY(!shown("task-t1"));
        QVERIFY(shown("clear-filter"));
        // The chip's label is the text alone; the cross is its icon.
        QCOMPARE(find("clear-filter")->property("text").toString(),
                 QStringLiteral("Only: ") + QLocale(QLocale::English).toString(QDate::currentDate().addDays(1), QStringLiteral("dddd, MMMM d")));
        QVERIFY(shown("clear-filter-icon"));
        // A second click on the selected day clears the filter, and the overdue task returns.
        click(tomorrow);
        QVERIFY(dashboard->selected_day_text().isEmpty());
        QTRY_VERIFY(shown("task-t1"));

        // The postpone button shows on hover and does not open the task.
        QTest::mouseMove(window, centre_of("task-t1"));
        // Waiting for full opacity lets the button finish appearing before it is clicked.
        QTRY_COMPARE(find("postpone-t1")->opacity(), 1.0);
        click("postpone-t1");
        QTRY_COMPARE(count("POST", "/api/v1/tasks/reschedule"), 1);
        QByteArray body;
        // Keeps the body of the last matching request; the wait above has made sure that there is
        // exactly one.
        for (const auto& r : server->requests()) {
            if (r.path == "/api/v1/tasks/reschedule") body = r.body;
        }
        // Compared as bytes, so the order of the keys and the lack of spaces are part of the
        // check.
        QCOMPARE(body, QByteArray("{\"task_ids\":[\"t1\"],\"date\":\"" + day(1).toUtf8() + "\"}"));
        // The route is unchanged: the click on the button did not reach the row below it, which
        // would have opened the task's board.
        QCOMPARE(shell_model->route(), ShellRoute::dashboard());
        QTRY_COMPARE(count("GET", "/api/v1/dashboard"), 2);  // reloaded after the answer

        // The row opens the board of the task's project and hands the task over, which the
        // placeholder shows.
        click("task-t2");
        QCOMPARE(shell_model->route(), ShellRoute::project("alpha"));
        QTRY_VERIFY(shown("page-placeholder-task"));
    }

    // An agent card's task title is set 1.35 times its font's line apart.
    void the_agent_card_title_is_spaced_by_1_35() {
        QTRY_VERIFY(shown("run-task-r1"));
        auto* title = find("run-task-r1");
        QCOMPARE(title->property("lineHeight").toDouble(), 1.35);
        const QFontMetricsF metrics(title->property("font").value<QFont>());
        const int lines = title->property("lineCount").toInt();
        // With no lines the expected height and the tolerance would both be 0, and the next check
        // would say nothing about the spacing.
        QVERIFY(lines >= 1);
        // The height may be off by one pixel per line for rounding. With a font line of 20 and two
        // lines, 2 * 1.35 * 20 = 54 is expected, and 52 to 56 passes.
        QVERIFY2(qAbs(title->height() - lines * 1.35 * metrics.height()) <= lines,
                 qPrintable(QStringLiteral("%1 for %2 lines of %3").arg(title->height()).arg(lines).arg(metrics.height())));
    }

    // The search lives in the model: the page made again on the way back shows it (and still
    // filters by it), and emptying the field clears the filter.
    void a_kept_search_shows_when_the_page_comes_back() {
        // The click gives the field the focus that type() depends on.
        click("dashboard-search");
        type(QStringLiteral("ship"));
        QCOMPARE(shell_model->dashboard()->search_text(), QStringLiteral("ship"));
        // "ship" matches "Ship the release" in spite of the capital and leaves out "Fix the login
        // page".
        QTRY_VERIFY(!shown("task-t1"));
        QVERIFY(shown("task-t2"));
        shell_model->navigate(ShellRoute::project("alpha"));
        // The field has to be gone first; otherwise the check after the return could read the old
        // page's field.
        QTRY_VERIFY(!shown("dashboard-search"));
        shell_model->navigate(ShellRoute::dashboard());
        QTRY_VERIFY(shown("task-t2"));
        QCOMPARE(find("dashboard-search")->property("text").toString(), QStringLiteral("ship"));
        QVERIFY(!shown("task-t1"));

        click("dashboard-search");
        // Selecting everything and deleting it empties the field in one edit, as a user would.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        QCOMPARE(find("dashboard-search")->property("text").toString(), QString());
        QCOMPARE(shell_model->dashboard()->search_text(), QString());
        QTRY_VERIFY(shown("task-t1"));
    }

    void new_project_opens_its_board() {
        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        // The name field holds the focus as the dialog shows: the first keys land in it.
        QVERIFY(find("project-name")->hasActiveFocus());
        type(QStringLiteral("Мой Проект 2"));
        // The slug is made from the name while typing: Cyrillic letters are written in Latin ones,
        // capitals become small and spaces become hyphens.
        QTRY_COMPARE(find("project-slug")->property("text").toString(), QStringLiteral("moy-proekt-2"));
        // Ctrl+Return sends the form from the keyboard, without the create button.
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(count("POST", "/api/v1/projects"), 1);
        QByteArray body;
        for (const auto& r : server->requests()) {
            if (r.method == "POST" && r.path == "/api/v1/projects") body = r.body;
        }
        // The colour was not touched in the dialog, so "#3984FF" is the form's starting value. The
        // name goes out as typed, in UTF-8.
        QCOMPARE(body, QByteArray(R"({"slug":"moy-proekt-2","name":"Мой Проект 2","color":"#3984FF"})"));
        // The answer repeats the slug that was sent, and the shell goes to that project's board
        // once it arrives.
        QTRY_COMPARE(shell_model->route(), ShellRoute::project("moy-proekt-2"));
        QTRY_VERIFY(shown("page-placeholder"));
        QTRY_VERIFY(!shown("project-name"));
    }

    void a_reopened_project_dialog_starts_empty() {
        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        QVERIFY(find("project-name")->hasActiveFocus());
        type(QStringLiteral("Old name"));
        // Creating is possible once there is a name; the same button is checked to be disabled on
        // the empty form below.
        QTRY_VERIFY(find("project-create")->isEnabled());
        click("project-cancel");
        QTRY_VERIFY(!shown("project-name"));
        // Cancelling drops the form in the model, not just the dialog in view. That is what lets
        // the next opening start without the old name.
        QCOMPARE(shell_model->dashboard()->project_form(), nullptr);

        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        QCOMPARE(find("project-name")->property("text").toString(), QString());
        QCOMPARE(find("project-slug")->property("text").toString(), QString());
        QVERIFY(!find("project-create")->isEnabled());
        QVERIFY(find("project-name")->hasActiveFocus());  // the reopened dialog too
        type(QStringLiteral("New"));
        QTRY_VERIFY(find("project-create")->isEnabled());
        // The typed text must reach the new form in the model, which shows that the reopened
        // fields are not tied to the old one.
        QCOMPARE(shell_model->dashboard()->project_form()->name(), QStringLiteral("New"));
        click("project-cancel");
        QTRY_VERIFY(!shown("project-name"));
    }

    void switcher_moves_between_projects() {
        // The menu rows come from the projects list, so it must have arrived before the menu is
        // opened.
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->navigate(ShellRoute::project("alpha"));
        QTRY_VERIFY(shown("project-switcher"));
        QVERIFY(shown("board"));  // the project's items
        click("project-switcher");
        QTRY_VERIFY(shown("menu-row-1"));
        // Rows count from 0 in the order of the list: 0 is alpha, 1 is beta.
        click("menu-row-1");
        QTRY_COMPARE(shell_model->route(), ShellRoute::project("beta"));
        click("home");
        QTRY_COMPARE(shell_model->route(), ShellRoute::dashboard());
        // The switcher belongs to a project's rail; on the dashboard the general items, with
        // "overview" among them, take its place.
        QVERIFY(!shown("project-switcher"));
        QTRY_VERIFY(shown("overview"));
    }

    // Each project row of the switcher carries the project's badge (its colour, at 20 times the
    // scale) before the name, in place of an icon; "All projects" keeps its icon.
    void switcher_rows_carry_the_project_badges() {
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->navigate(ShellRoute::project("beta"));
        click("project-switcher");
        QTRY_VERIFY(shown("menu-row-custom-1"));
        QVERIFY(test_support::wait_for_frame(window));
        // The row's custom slot gives its content through `item`, which is null when the row has
        // none. It is looked up again on each call, so no old pointer is used after a change of
        // scale.
        auto badge = [&](int row) { return find(QStringLiteral("menu-row-custom-%1").arg(row))->property("item").value<QQuickItem*>(); };
        QVERIFY(badge(0) && badge(1));
        QCOMPARE(badge(0)->property("color").value<QColor>().rgb(), QColor("#6750A4").rgb());
        QCOMPARE(badge(1)->property("color").value<QColor>().rgb(), QColor("#D73A69").rgb());
        QCOMPARE(badge(0)->width(), 20.0);
        auto* label = find("menu-row-label-0");
        // Compares the badge's right edge with the label's left edge in scene coordinates, as the
        // two have different parents.
        QVERIFY(badge(0)->mapToScene(QPointF(badge(0)->width(), 0)).x() < label->mapToScene(QPointF(0, 0)).x());
        QVERIFY(!shown("menu-row-icon-0") && !shown("menu-row-icon-1"));
        QVERIFY(!shown("menu-row-check-0") && shown("menu-row-check-1"));  // beta is in view
        // Row 2 is the separator, so "All projects" is row 3: an icon and no badge.
        QVERIFY(shown("menu-row-icon-3") && !find("menu-row-custom-3")->property("item").value<QQuickItem*>());
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("shell-switcher")));
        // The scale changes while the menu is open, so the drawn rows have to follow it: the badge
        // from 20 to 30 and the row from 34 to 51.
        appearance::set_interface_scale(150);
        QTRY_COMPARE(badge(0)->width(), 30.0);
        QTRY_COMPARE(find("menu-row-0")->height(), 34 * 1.5);
    }

    // The agents heading counts the runs in a plain pill, 22 high (not the green live badge).
    void the_agents_heading_counts_runs_in_a_plain_pill() {
        QTRY_VERIFY(shown("agents-count"));
        auto* pill = find("agents-count");
        QCOMPARE(pill->property("text").toString(), QStringLiteral("1"));
        QCOMPARE(pill->height(), 22.0);
        // Qt adds a generated suffix to the class name of a QML type, so just the beginning is
        // compared.
        QVERIFY(QString::fromLatin1(pill->metaObject()->className()).startsWith(QLatin1String("CountPill")));
    }

    // The activity section's top border is the section's top edge, and its heading follows
    // 1.5 rem below it.
    void the_activity_border_tops_its_section() {
        QTRY_VERIFY(shown("activity-border"));
        auto* border = find("activity-border");
        // The section is reached as the border's grandparent, so one more item wrapped around the
        // border in the QML would make this compare the wrong edges.
        auto* section = border->parentItem()->parentItem();
        QCOMPARE(scene_rect(border).top(), scene_rect(section).top());
        QQuickItem* title = nullptr;
        // The heading is found by its text among the border's siblings. Matching the text ties the
        // test to the English wording.
        for (QQuickItem* child : border->parentItem()->childItems())
            if (child->property("text").toString() == QLatin1String("Activity")) title = child;
        QVERIFY(title);
        // One rem is the theme's text size: at 16 px the heading stands 24 px below the top of the
        // parent it shares with the border.
        QCOMPARE(title->y(), 1.5 * kit::Theme::instance().text_size());
    }

    // A project's picture is cut to the badge's rounded corners: the corner shows what lies
    // under the badge, not the picture.
    void project_pictures_have_the_badge_corners() {
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->navigate(ShellRoute::project("alpha"));
        QTRY_VERIFY(shown("project-switcher"));
        // Searched inside the switcher, since other badges in the window may hold an item of the
        // same name.
        auto* picture = test_support::find_item(find("project-switcher"), "project-badge-picture");
        QVERIFY(picture);
        auto* badge = picture->parentItem();
        // The scripted projects have no picture, so the address is set on the drawn badge itself,
        // and the test's own server delivers the red square.
        badge->setProperty("avatar_url", server->origin() + "/pictures/red.png");
        QTRY_COMPARE(picture->property("status").toInt(), 1 /* Image.Ready */);
        QVERIFY(test_support::wait_for_frame(window));
        const QImage image = window->grabWindow();
        const QRectF box = scene_rect(badge);
        const qreal ratio = image.devicePixelRatio();
        auto pixel = [&](QPointF at) { return image.pixelColor((at * ratio).toPoint()); };
        // The centre proves that the picture is really drawn; without this, a badge with no
        // picture at all would pass the corner check.
        QCOMPARE(pixel(box.center()).rgb(), QColor(Qt::red).rgb());
        // Half a pixel inside the corner, where a square picture would be red and a rounded one
        // leaves the background.
        const QColor corner = pixel(box.topLeft() + QPointF(0.5, 0.5));
        // The picture is pure red, with red 255 and green 0. The limits are wide, so the
        // background of either theme and a smoothed edge pass.
        QVERIFY2(corner.red() < 200 || corner.green() > 100, qPrintable(corner.name()));
    }

    // The invitation page in the window: an invalid invitation shows the unavailable view (its
    // mascot at base 160, the title at 22 px bold in the display face, the text and the way back
    // to the projects); a valid one the card with the 36 px letter in the 72 px tile.
    void the_invitation_page_shows_the_unavailable_view_and_the_card() {
        shell_model->navigate(ShellRoute::invite("gone"));
        QTRY_VERIFY(shown("invite-unavailable"));
        // The server answered this invitation with success and the status "invalid", so neither
        // the card nor the failed view may show.
        QVERIFY(!shown("invite-card") && !shown("invite-failed"));
        auto* unavailable = find("invite-unavailable");
        auto* title = test_support::find_item(unavailable, "empty-state-title");
        QCOMPARE(title->property("text").toString(), QStringLiteral("Invitation unavailable"));
        const QFont font = title->property("font").value<QFont>();
        // The sizes here are compared unscaled, so the test expects the interface scale of 100.
        QCOMPARE(font.pixelSize(), 22);
        QCOMPARE(font.weight(), QFont::Bold);
        QCOMPARE(font.family(), QStringLiteral("Unbounded"));
        QCOMPARE(test_support::find_item(unavailable, "empty-state-mascot")->height(), 160.0);
        QVERIFY(test_support::find_item(unavailable, "invite-to-projects")->isVisible());
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("shell-invite-unavailable")));

        shell_model->navigate(ShellRoute::invite("open"));
        QTRY_VERIFY(shown("invite-card"));
        auto* card = find("invite-card");
        // The tile is taken as the card's first child, so its place in the QML matters to this
        // test.
        auto* tile = card->childItems().first();
        QCOMPARE(tile->width(), 72.0);
        QCOMPARE(tile->property("radius").toReal(), 22.0);
        auto* letter = test_support::find_item(tile, "project-badge-letter");
        // The project is called "ßeta", and its first letter in upper case is "SS".
        QCOMPARE(letter->property("text").toString(), QStringLiteral("SS"));
        QCOMPARE(letter->property("font").value<QFont>().pixelSize(), 36);
        // A colour of five digits is no colour: the theme's.
        QCOMPARE(tile->property("color").value<QColor>().rgb(), kit::Theme::instance().color("primary.background").rgb());
        QVERIFY(shown("invite-join") && shown("invite-decline") && !shown("invite-notice"));
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("shell-invite-card")));
        // Declining leads back to the dashboard, just as an invitation finished without a project
        // does.
        click("invite-decline");
        QTRY_COMPARE(shell_model->route(), ShellRoute::dashboard());
    }

    // The members page is one of the project's rail items: it lists the team and opens the
    // invitation dialog, which makes a link and closes.
    void the_rail_opens_the_members_page_and_its_invitation_dialog() {
        // The page gets a client for this test's server. Both the server and the registration must
        // not outlast the test, so the kind is unregistered at the end.
        project_pages::register_members_page(sdk::ApiClient::create(server->origin_std() + "/api/v1"));
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->navigate(ShellRoute::project("alpha"));
        click("members");
        QTRY_COMPARE(shell_model->route(), ShellRoute::project_page("alpha", shell::ProjectPageKind::Members));
        QTRY_VERIFY(shown("members-page"));
        QVERIFY(!shown("page-placeholder"));
        // Waits for a member row and not just for the page, as the page is shown before the team
        // has arrived.
        QTRY_VERIFY(shown("member-m2"));
        QCOMPARE(find("member-name-m1")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(find("member-name-m2")->property("text").toString(), QStringLiteral("bob@example.com"));
        click("members-invite");
        QTRY_VERIFY(shown("invite-people"));
        // No link has been made at this point, so the dialog offers to make one and the box for it
        // stays hidden.
        QVERIFY(shown("invite-make") && !shown("invite-link-box"));
        QCOMPARE(find("invite-email")->property("placeholderText").toString(), QStringLiteral("name@example.com"));
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("shell-members-invite")));
        click("invite-close");
        QTRY_VERIFY(!shown("invite-people"));
        QVERIFY(shown("members-page"));

        // A failed load says so; opening the page again loads again.
        shell_model->navigate(ShellRoute::project_page("beta", shell::ProjectPageKind::Members));
        QTRY_VERIFY(shown("members-failed"));
        // The members of alpha must not remain in view when the load for beta fails.
        QVERIFY(!find("member-m1"));
        // Going by way of the board matters: opening the same route again would do nothing, so no
        // new page and no second request would follow.
        shell_model->navigate(ShellRoute::project("beta"));
        shell_model->navigate(ShellRoute::project_page("beta", shell::ProjectPageKind::Members));
        QTRY_VERIFY(shown("member-m3"));
        QVERIFY(!shown("members-failed"));
        shell::unregister_page(ShellRoute::ProjectPage);
    }

    // Pictures of the dashboard, the rail collapsed, the new-project dialog and a board, light
    // and dark, at scales 100 and 150.
    void screenshots() {
        // One call takes four pictures, two themes at two scales, with names such as
        // shell-dashboard-light-100.png. Pass `dimmed` when a dialog darkens the window, since the
        // rail then no longer has its plain colour.
        auto save = [&](const QString& name, bool dimmed = false) {
            for (const char* theme : {"light", "dark"}) {
                for (uint scale : {100u, 150u}) {
                    appearance::set_theme(theme);
                    appearance::set_interface_scale(scale);
                    QTest::qWait(400);  // the rail and dialog animations settle
                    QVERIFY(test_support::wait_for_frame(window));
                    const QImage image = window->grabWindow();
                    QVERIFY(!image.isNull());
                    QVERIFY(image.save(test_support::shot_path(QStringLiteral("shell-%1-%2-%3.png").arg(name, theme).arg(scale))));
                    // The rail's background is the theme's sidebar colour (unless a dialog dims it).
                    if (!dimmed)
                        QCOMPARE(image.pixelColor(3, image.height() / 2).rgb(), kit::Theme::instance().color("sidebar.background").rgb());
                }
            }
        };
        // The activity arrives in an answer of its own, so the dashboard counts as complete once
        // this item shows.
        QTRY_VERIFY(shown("more-activity"));
        save(QStringLiteral("dashboard"));
        shell::Rail::global().set_expanded(false);
        save(QStringLiteral("collapsed"));
        // Put back at once because the rail is shared: the following pictures, and tests run
        // later, expect it expanded.
        shell::Rail::global().set_expanded(true);
        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        find("project-name")->forceActiveFocus();
        type(QStringLiteral("Мой Проект 2"));
        save(QStringLiteral("new-project"), true);
        click("project-cancel");
        QTRY_VERIFY(!shown("project-name"));
        // The list has to be there before the board is pictured, so that the rail shows the
        // project's items.
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->open_task_of("alpha", "t2");
        save(QStringLiteral("board"));
    }
};

QTEST_MAIN(ShellViewTest)
#include "shell_view_test.moc"
