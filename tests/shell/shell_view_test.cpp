// The shell in a real window, driven by objectName: the dashboard against the scripted server,
// the rail handle saving the preference, the week strip, "Move to tomorrow", the project dialog
// opening the new board, the project switcher; and pictures in both themes at two scales.
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include "kit/theme.h"
#include "support/shots.h"
#include "tests/shell/shell_window.h"

using namespace std::chrono_literals;
using nlohmann::json;
using shell::ShellRoute;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

QString day(int offset) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

json project(const std::string& id, const std::string& name, const std::string& color) {
    return {{"id", id},          {"slug", id},       {"name", name},       {"color", color},
            {"public_link", false}, {"is_member", true}, {"is_owner", true}, {"can_manage", true},
            {"can_delete", true}, {"disable_tests", false}, {"updated_at", "2026-12-01T10:00:00Z"},
            {"columns", json::array({{{"id", "c1"}, {"name", "To do"}, {"rank", "a"}, {"color", "#3984FF"}, {"is_done", false}, {"task_move_retry_after", 0}, {"tasks_count", 3}},
                                     {{"id", "c2"}, {"name", "Done"}, {"rank", "b"}, {"color", "#16A878"}, {"is_done", true}, {"task_move_retry_after", 0}, {"tasks_count", 5}}})}};
}

json task(const std::string& id, const std::string& title, const QString& date) {
    return {{"id", id},
            {"title", title},
            {"end_date", date.toStdString()},
            {"column", {{"name", "Doing"}, {"color", "#E9781B"}}},
            {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}, {"color", "#6750A4"}}}};
}

QByteArray dashboard_answer() {
    json week = json::array();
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

Reply route(const RecordedRequest& request) {
    if (request.path == "/api/v1/dashboard") return Reply::json(200, dashboard_answer());
    if (request.path == "/api/v1/activity") return Reply::json(200, activity_answer());
    if (request.path == "/api/v1/projects" && request.method == "POST") {
        const auto body = json::parse(request.body.toStdString(), nullptr, false);
        json created = project(body.value("slug", ""), body.value("name", ""), body.value("color", ""));
        return Reply::json(201, QByteArray::fromStdString(json{{"project", created}}.dump()));
    }
    if (request.path == "/api/v1/projects")
        return Reply::json(200, QByteArray::fromStdString(json{{"projects", {project("alpha", "Alpha", "#6750A4"), project("beta", "Beta", "#D73A69")}}}.dump()));
    if (request.path == "/api/v1/tasks/reschedule") return Reply::json(200, R"({"tasks":[]})");
    return Reply::json(404, "{}");
}

}  // namespace

class ShellViewTest : public QObject, protected shell_test::ShellWindow {
    Q_OBJECT

    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }
    // Types text into the focused item as key presses.
    void type(const QString& text) { test_support::type_text(window, text); }
    json desktop_json() {
        QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + "/vuro/desktop.json");
        if (!file.open(QIODevice::ReadOnly)) return json::object();
        json value = json::parse(file.readAll().toStdString(), nullptr, false);
        return value.is_object() ? value : json::object();
    }

private Q_SLOTS:
    void initTestCase() {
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
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(shown("task-t1"));
    }

    void cleanup() { close(); }

    void rail_handle_saves_the_preference() {
        auto& rail = shell::Rail::global();
        rail.set_expanded(true);
        const double s = kit::Theme::instance().scale();
        const QPoint start = centre_of("rail-handle");
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
        for (int x = start.x(); x >= int(100 * s); x -= 10) QTest::mouseMove(window, QPoint(x, start.y()));
        QVERIFY(!rail.expanded());
        QTRY_COMPARE(desktop_json().value("is_rail_expanded", true), false);
        // Back between 136 and 168: nothing changes; past 168: expanded again.
        QTest::mouseMove(window, QPoint(int(150 * s), start.y()));
        QVERIFY(!rail.expanded());
        QTest::mouseMove(window, QPoint(int(200 * s), start.y()));
        QVERIFY(rail.expanded());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(int(200 * s), start.y()));
        QTRY_COMPARE(desktop_json().value("is_rail_expanded", false), true);
        QTRY_VERIFY(!rail.animating());
        QTRY_COMPARE(find("rail")->width(), 240 * s);
    }

    void week_strip_and_postpone() {
        auto* dashboard = shell_model->dashboard();
        QVERIFY(dashboard);
        const QString tomorrow = "day-" + day(1);
        click(tomorrow);
        QCOMPARE(dashboard->selected_day_text(), day(1));
        QTRY_VERIFY(shown("task-t3"));
        QVERIFY(!shown("task-t1"));
        QVERIFY(shown("clear-filter"));
        click(tomorrow);
        QVERIFY(dashboard->selected_day_text().isEmpty());
        QTRY_VERIFY(shown("task-t1"));

        // The postpone button shows on hover and does not open the task.
        QTest::mouseMove(window, centre_of("task-t1"));
        QTRY_COMPARE(find("postpone-t1")->opacity(), 1.0);
        click("postpone-t1");
        QTRY_COMPARE(count("POST", "/api/v1/tasks/reschedule"), 1);
        QByteArray body;
        for (const auto& r : server->requests()) {
            if (r.path == "/api/v1/tasks/reschedule") body = r.body;
        }
        QCOMPARE(body, QByteArray("{\"task_ids\":[\"t1\"],\"date\":\"" + day(1).toUtf8() + "\"}"));
        QCOMPARE(shell_model->route(), ShellRoute::dashboard());
        QTRY_COMPARE(count("GET", "/api/v1/dashboard"), 2);  // reloaded after the answer

        click("task-t2");
        QCOMPARE(shell_model->route(), ShellRoute::project("alpha"));
        QTRY_VERIFY(shown("page-placeholder-task"));
    }

    void new_project_opens_its_board() {
        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        QTRY_VERIFY(find("project-name")->hasActiveFocus() || find("project-name")->findChild<QQuickItem*>() != nullptr);
        auto* name = find("project-name");
        name->forceActiveFocus();
        type(QStringLiteral("Мой Проект 2"));
        QTRY_COMPARE(find("project-slug")->property("text").toString(), QStringLiteral("moy-proekt-2"));
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(count("POST", "/api/v1/projects"), 1);
        QByteArray body;
        for (const auto& r : server->requests()) {
            if (r.method == "POST" && r.path == "/api/v1/projects") body = r.body;
        }
        QCOMPARE(body, QByteArray(R"({"slug":"moy-proekt-2","name":"Мой Проект 2","color":"#3984FF"})"));
        QTRY_COMPARE(shell_model->route(), ShellRoute::project("moy-proekt-2"));
        QTRY_VERIFY(shown("page-placeholder"));
        QTRY_VERIFY(!shown("project-name"));
    }

    void a_reopened_project_dialog_starts_empty() {
        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        find("project-name")->forceActiveFocus();
        type(QStringLiteral("Old name"));
        QTRY_VERIFY(find("project-create")->isEnabled());
        click("project-cancel");
        QTRY_VERIFY(!shown("project-name"));
        QCOMPARE(shell_model->dashboard()->project_form(), nullptr);

        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        QCOMPARE(find("project-name")->property("text").toString(), QString());
        QCOMPARE(find("project-slug")->property("text").toString(), QString());
        QVERIFY(!find("project-create")->isEnabled());
        find("project-name")->forceActiveFocus();
        type(QStringLiteral("New"));
        QTRY_VERIFY(find("project-create")->isEnabled());
        QCOMPARE(shell_model->dashboard()->project_form()->name(), QStringLiteral("New"));
        click("project-cancel");
        QTRY_VERIFY(!shown("project-name"));
    }

    void switcher_moves_between_projects() {
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->navigate(ShellRoute::project("alpha"));
        QTRY_VERIFY(shown("project-switcher"));
        QVERIFY(shown("board"));  // the project's items
        click("project-switcher");
        QTRY_VERIFY(shown("menu-row-1"));
        click("menu-row-1");
        QTRY_COMPARE(shell_model->route(), ShellRoute::project("beta"));
        click("home");
        QTRY_COMPARE(shell_model->route(), ShellRoute::dashboard());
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
        auto badge = [&](int row) { return find(QStringLiteral("menu-row-custom-%1").arg(row))->property("item").value<QQuickItem*>(); };
        QVERIFY(badge(0) && badge(1));
        QCOMPARE(badge(0)->property("color").value<QColor>().rgb(), QColor("#6750A4").rgb());
        QCOMPARE(badge(1)->property("color").value<QColor>().rgb(), QColor("#D73A69").rgb());
        QCOMPARE(badge(0)->width(), 20.0);
        auto* label = find("menu-row-label-0");
        QVERIFY(badge(0)->mapToScene(QPointF(badge(0)->width(), 0)).x() < label->mapToScene(QPointF(0, 0)).x());
        QVERIFY(!shown("menu-row-icon-0") && !shown("menu-row-icon-1"));
        QVERIFY(!shown("menu-row-check-0") && shown("menu-row-check-1"));  // beta is in view
        QVERIFY(shown("menu-row-icon-3") && !find("menu-row-custom-3")->property("item").value<QQuickItem*>());
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("shell-switcher")));
        appearance::set_interface_scale(150);
        QTRY_COMPARE(badge(0)->width(), 30.0);
        QTRY_COMPARE(find("menu-row-0")->height(), 34 * 1.5);
    }

    // Pictures of the dashboard, the rail collapsed, the new-project dialog and a board, light
    // and dark, at scales 100 and 150.
    void screenshots() {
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
        QTRY_VERIFY(shown("more-activity"));
        save(QStringLiteral("dashboard"));
        shell::Rail::global().set_expanded(false);
        save(QStringLiteral("collapsed"));
        shell::Rail::global().set_expanded(true);
        click("new-project");
        QTRY_VERIFY(shown("project-name"));
        find("project-name")->forceActiveFocus();
        type(QStringLiteral("Мой Проект 2"));
        save(QStringLiteral("new-project"), true);
        click("project-cancel");
        QTRY_VERIFY(!shown("project-name"));
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->open_task_of("alpha", "t2");
        save(QStringLiteral("board"));
    }
};

QTEST_MAIN(ShellViewTest)
#include "shell_view_test.moc"
