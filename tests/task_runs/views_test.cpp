// The comment and run views of the task panel in a window under Xvfb, against a scripted
// service: the agent chip and its card, the run log dialog, reply and edit in the composer, and
// the comment delete dialog.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "task/panel.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "tests/support/shots.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Service;

namespace {

sdk::Project project(bool may_comment = true) {
    sdk::Project project;
    project.id = "p1";
    project.slug = "acme";
    project.name = "Acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"tasks_title", "tasks_description", "comments_create", "tasks_assign"})
        if (may_comment || std::string_view(name) != "comments_create") abilities.emplace(name, sdk::Json(true));
    project.abilities = abilities;
    return project;
}

Json agent_user(const std::string& id, const std::string& name) {
    return {{"id", id}, {"email", id + "@agents.example.org"}, {"display_name", name}, {"is_agent", true}};
}

Json agent_run(const std::string& id, const std::string& agent, const std::string& status,
               const std::optional<std::string>& finished = std::nullopt) {
    Json run{{"id", id},        {"agent_id", agent},  {"project_id", "p1"},
             {"task_id", "t1"}, {"status", status},   {"started_at", "2024-03-04T09:15:00Z"}};
    if (finished) run["finished_at"] = *finished;
    run["usage"] = {{"input_tokens", 12000}, {"output_tokens", 3400}, {"cost_usd", 0.12}};
    return run;
}

Json comment_with_doc(const std::string& id, const std::string& text) {
    Json comment = Service::comment_json(id, "u2", "2024-03-04T10:00:00Z");
    comment["body"] = text;
    comment["body_doc"] = {{"type", "doc"},
                           {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}}}}};
    return comment;
}

}  // namespace

class RunsViewTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    void open(int height = 640, bool may_comment = true) {
        panel = std::make_unique<TaskPanel>(service->api, project(may_comment), std::vector<sdk::Column>{}, "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        window = task_test::panel_window(engine, panel.get(), 760, height);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(panel->detail()->is_loaded(), 10000);
    }
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // Popups (dialogs, hover cards) live in the window's overlay: search the whole scene. A
    // dialog is found by an item inside it (the popup itself is no item).
    QQuickItem* find_anywhere(const QString& name) {
        QQuickItem* root = window->contentItem();
        while (root->parentItem()) root = root->parentItem();
        return test_support::find_item(root, name);
    }
    QQuickItem* shown(const QString& name) {
        auto* item = find_anywhere(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // Shown at full opacity, every ancestor included (a popup's opening fade has ended).
    bool settled(const QString& name) {
        auto* item = shown(name);
        for (auto* at = item; at; at = at->parentItem())
            if (at->opacity() < 1.0) return false;
        return item != nullptr;
    }
    QPoint centre_of(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(shown(name), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(shown(name)));
    }
    // Scrolls the panel until the item is in the window, then clicks it.
    void click_in_panel(const QString& name) {
        QTRY_VERIFY_WITH_TIMEOUT(shown(name), 10000);
        auto* scroll = find("task-scroll");
        QVERIFY(scroll);
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        // Its middle in the middle of the scroll, even past the end of the content (a position
        // set from outside stays where it is put), so the composer below never covers it.
        QVERIFY(test_support::wait_for_frame(window.get()));
        const auto* item = shown(name);
        const double middle = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
        scroll->setProperty("contentY", std::max(0.0, middle - scroll->height() / 2));
        click(name);
    }
    static QString text_of(rich_text::RichEditor* editor) {
        QStringList lines;
        for (const auto& line : rich_text::RichDocument::plain_lines(editor->document().blocks))
            lines.append(QString::fromStdString(line));
        return lines.join(u'\n');
    }
    // Rests the pointer on the agent's chip until its card is open.
    void open_card(const QString& agent) {
        QTRY_VERIFY_WITH_TIMEOUT(shown("agent-chip-" + agent), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        const QPoint centre = centre_of(shown("agent-chip-" + agent));
        QTest::mouseMove(window.get(), centre + QPoint(0, 1));
        QTest::mouseMove(window.get(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(shown("agent-here-card"), 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void init() {
        service = std::make_unique<Service>();
        auto task = Service::task_json("t1", "Teach the importer CSV");
        task["assignees"] = Json::array({agent_user("a2", "Sleepy")});
        Json members = Json::array({Service::member_json("u2"),
                                    {{"id", "ma1"}, {"user_id", "a1"}, {"role", "member"}, {"user", agent_user("a1", "Builder")}},
                                    {{"id", "ma2"}, {"user_id", "a2"}, {"role", "member"}, {"user", agent_user("a2", "Sleepy")}}});
        service->answer_load(task, Json::array({comment_with_doc("c1", "First thoughts"), comment_with_doc("c2", "Second")}),
                             Service::default_read(), Json::array(),
                             Json::array({agent_run("r1", "a1", "running"),
                                          agent_run("r0", "a1", "failed", "2024-03-03T18:30:00Z")}),
                             Json::array(), members);
    }

    void cleanup() {
        window.reset();
        panel.reset();
        service.reset();
    }

    // A working agent: green dot, "working" card with its runs and spending; stop targets the
    // running run, and a run row opens the run's log.
    void the_card_of_a_working_agent_stops_its_run_and_opens_a_log() {
        service->set("POST", "/p/acme/agent-runs/r1/stop", Service::ok({{"run", agent_run("r1", "a1", "cancelled")}}));
        service->set("GET", "/p/acme/agent-runs/r0",
                     Service::ok({{"run", {{"id", "r0"}, {"agent_id", "a1"}, {"project_id", "p1"}, {"status", "failed"},
                                           {"log_tail", "\x1b[1mcloning\x1b[0m repo\nrunning tests\n\x1b[31m2 failed\x1b[0m\n"}}}}));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("agent-here-a1"), 10000);
        QVERIFY(find("agent-here-a2"));  // assigned, without runs
        open_card("a1");
        QCOMPARE(shown("agent-here-state")->property("text").toString(), QStringLiteral("Working on the task"));
        QCOMPARE(shown("agent-here-spent")->property("text").toString(),
                 QString::fromUtf8("Spent: 31k tokens · ≈ $0.24"));
        QVERIFY(shown("agent-here-run-r1"));
        QVERIFY(!find_anywhere("agent-here-wake"));
        QTRY_VERIFY_WITH_TIMEOUT(settled("agent-here-card"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "agent-card-working"));
        open_card("a1");
        click("agent-here-stop");
        QVERIFY(service->wait_for("POST", "/p/acme/agent-runs/r1/stop", 1));

        open_card("a1");
        click("agent-here-run-r0");
        QTRY_VERIFY_WITH_TIMEOUT(shown("run-log-text"), 10000);
        QCOMPARE(shown("run-log-text")->property("text").toString(), QStringLiteral("cloning repo\nrunning tests\n2 failed\n"));
        QTRY_VERIFY_WITH_TIMEOUT(settled("run-log-text"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "run-log-dialog"));
    }

    // An assignee with a pending or running run offers that run's log, and to those who may
    // comment its stop, beside its remove button, in the pill and in the wide card alike; an
    // agent at rest (and a person) offers neither.
    void an_assignee_at_work_opens_its_run_log_and_stops_it() {
        auto task = Service::task_json("t1", "Teach the importer CSV");
        task["assignees"] = Json::array({agent_user("a1", "Builder"), agent_user("a2", "Sleepy"), Service::user_json("u2")});
        Json members = Json::array({Service::member_json("u2"),
                                    {{"id", "ma1"}, {"user_id", "a1"}, {"role", "member"}, {"user", agent_user("a1", "Builder")}},
                                    {{"id", "ma2"}, {"user_id", "a2"}, {"role", "member"}, {"user", agent_user("a2", "Sleepy")}}});
        // a1's finished run comes first, and a second active one last: the buttons are for the
        // first active one. a2 has only a finished run.
        service->answer_load(task, Json::array(), Service::default_read(), Json::array(),
                             Json::array({agent_run("r0", "a1", "failed", "2024-03-03T18:30:00Z"), agent_run("r1", "a1", "pending"),
                                          agent_run("r2", "a2", "succeeded", "2024-03-03T18:30:00Z"),
                                          agent_run("r3", "a1", "running")}),
                             Json::array(), members);
        service->set("GET", "/p/acme/agent-runs/r1",
                     Service::ok({{"run", {{"id", "r1"}, {"agent_id", "a1"}, {"project_id", "p1"}, {"status", "pending"},
                                           {"log_tail", "queued behind one run\n"}}}}));
        service->set("POST", "/p/acme/agent-runs/r1/stop", Service::ok({{"run", agent_run("r1", "a1", "cancelled")}}));
        open();
        // The visible control of a row whose id starts with the prefix.
        const auto control_in = [&](const QString& row, const QString& prefix) -> QQuickItem* {
            auto* item = shown(row);
            if (!item) return nullptr;
            for (auto* child : item->findChildren<QQuickItem*>())
                if (child->objectName().startsWith(prefix) && child->isVisible()) return child;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown("assignee-a1"), 10000);
        QQuickItem* log = control_in("assignee-a1", "log-");
        QVERIFY(log);
        QCOMPARE(log->objectName(), QStringLiteral("log-r1"));
        QVERIFY(control_in("assignee-a1", "stop-"));
        QCOMPARE(control_in("assignee-a1", "stop-")->objectName(), QStringLiteral("stop-r1"));
        for (const QString row : {"assignee-a2", "assignee-u2"}) {
            QVERIFY2(shown(row) && !control_in(row, "log-") && !control_in(row, "stop-"), qPrintable(row));
            QVERIFY2(control_in(row, "unassign-"), qPrintable(row));
        }
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(log));
        QTRY_VERIFY_WITH_TIMEOUT(shown("run-log-text"), 10000);
        QCOMPARE(shown("run-log-text")->property("text").toString(), QStringLiteral("queued behind one run\n"));
        QCOMPARE(service->requests("GET", "/p/acme/agent-runs/r1").size(), std::size_t(1));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("run-log-text"), 10000);

        // The pill's stop sends the stop of that run; the reload after it finds it cancelled.
        const auto runs_then = [&](const char* r1, const char* r3) {
            service->set("GET", "/p/acme/agent-runs",
                         Service::ok({{"runs", Json::array({agent_run("r0", "a1", "failed", "2024-03-03T18:30:00Z"),
                                                            agent_run("r1", "a1", r1),
                                                            agent_run("r2", "a2", "succeeded", "2024-03-03T18:30:00Z"),
                                                            agent_run("r3", "a1", r3)})}}));
        };
        runs_then("cancelled", "running");
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(control_in("assignee-a1", "stop-")));
        QVERIFY(service->wait_for("POST", "/p/acme/agent-runs/r1/stop", 1));
        QCOMPARE(service->count("POST", "/p/acme/agent-runs/r3/stop"), std::size_t(0));

        // The wide summary's cards carry the same controls, now for r3.
        window->resize(1100, window->height());
        QTRY_VERIFY_WITH_TIMEOUT(shown("assignee-card-a1"), 10000);
        QTRY_VERIFY(control_in("assignee-card-a1", "log-"));
        QTRY_COMPARE(control_in("assignee-card-a1", "log-")->objectName(), QStringLiteral("log-r3"));
        QCOMPARE(control_in("assignee-card-a1", "stop-")->objectName(), QStringLiteral("stop-r3"));
        QVERIFY(!control_in("assignee-card-a2", "log-") && !control_in("assignee-card-u2", "log-"));
        QVERIFY(!control_in("assignee-card-a2", "stop-") && !control_in("assignee-card-u2", "stop-"));
        QVERIFY(test_support::shoot_themes(window.get(), "assignee-cards-log"));
        service->set("POST", "/p/acme/agent-runs/r3/stop", Service::ok({{"run", agent_run("r3", "a1", "cancelled")}}));
        runs_then("cancelled", "cancelled");
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(control_in("assignee-card-a1", "stop-")));
        QVERIFY(service->wait_for("POST", "/p/acme/agent-runs/r3/stop", 1));
        // No active run left: neither button.
        QTRY_VERIFY(!control_in("assignee-card-a1", "log-") && !control_in("assignee-card-a1", "stop-"));

        // Removing an assignee from its row saves the others, in order.
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", task}}));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(control_in("assignee-card-a2", "unassign-")));
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QCOMPARE(task_test::body_text(service->requests("PATCH", "/p/acme/tasks/t1")[0]),
                 std::string(R"({"assignee_ids":["a1","u2"]})"));
    }

    // Without the right to comment a run is not stopped from the rows: the log stays.
    void without_the_right_to_comment_the_rows_offer_no_stop() {
        auto task = Service::task_json("t1", "Teach the importer CSV");
        task["assignees"] = Json::array({agent_user("a1", "Builder")});
        Json members = Json::array({{{"id", "ma1"}, {"user_id", "a1"}, {"role", "member"}, {"user", agent_user("a1", "Builder")}}});
        service->answer_load(task, Json::array(), Service::default_read(), Json::array(),
                             Json::array({agent_run("r1", "a1", "running")}), Json::array(), members);
        open(640, false);
        QVERIFY(!panel->can_comment());
        QTRY_VERIFY_WITH_TIMEOUT(shown("log-r1"), 10000);
        QVERIFY(find_anywhere("stop-r1") && !shown("stop-r1"));
        QVERIFY(shown("unassign-a1"));
        window->resize(1100, window->height());
        QTRY_VERIFY_WITH_TIMEOUT(shown("assignee-card-a1"), 10000);
        for (auto* item : shown("assignee-card-a1")->findChildren<QQuickItem*>())
            QVERIFY(item->objectName() != QStringLiteral("stop-r1") || !item->isVisible());
        QVERIFY(test_support::shoot_themes(window.get(), "assignee-card-no-stop"));
    }

    // An agent without a working run is asleep; wake sends its id and reloads the task.
    void the_card_of_a_sleeping_agent_wakes_it() {
        service->set("POST", "/p/acme/tasks/t1/agent-wakes", Service::ok({{"wake_event_id", "w1"}}));
        open();
        open_card("a2");
        QCOMPARE(shown("agent-here-state")->property("text").toString(), QString::fromUtf8("Asleep — wake it to take the task"));
        QVERIFY(shown("agent-here-no-runs"));
        QVERIFY(!shown("agent-here-spent"));
        QTRY_VERIFY_WITH_TIMEOUT(settled("agent-here-card"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "agent-card-asleep"));
        // In Russian the longer line wraps inside the card.
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        open_card("a2");
        QTRY_COMPARE(shown("agent-here-state")->property("text").toString(),
                     QString::fromUtf8("Спит — разбудите, чтобы взялся за задачу"));
        QVERIFY(shown("agent-here-state")->width() <= shown("agent-here-card")->width());
        QTRY_VERIFY_WITH_TIMEOUT(settled("agent-here-card"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "agent-card-asleep-ru"));
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
        open_card("a2");
        const auto loads = service->count("GET", "/p/acme/tasks/t1");
        click("agent-here-wake");
        QVERIFY(service->wait_for("POST", "/p/acme/tasks/t1/agent-wakes", 1));
        QCOMPARE(task_test::body_text(service->requests("POST", "/p/acme/tasks/t1/agent-wakes")[0]),
                 std::string(R"({"agent_id":"a2"})"));
        QVERIFY(service->wait_for("GET", "/p/acme/tasks/t1", loads + 1));
    }

    // A working run's Stop is filled in the kit's danger colour, as on the agent's card, and
    // sends the stop; a finished run's "Run again" stays quiet and sends the restart.
    void the_run_controls_stop_in_danger_and_restart_quietly() {
        service->set("POST", "/p/acme/agent-runs/r1/stop", Service::ok({{"run", agent_run("r1", "a1", "cancelled")}}));
        service->set("POST", "/p/acme/agent-runs/r0/restart", Service::ok({{"run", agent_run("r0", "a1", "pending")}}));
        open(1000);
        QTRY_VERIFY_WITH_TIMEOUT(shown("act-r1") && shown("act-r0"), 10000);
        const auto& theme = kit::Theme::instance();
        QCOMPARE(shown("act-r1")->property("text").toString(), QStringLiteral("Stop"));
        QCOMPARE(shown("act-r1")->property("color").value<QColor>(), theme.color("danger.background"));
        QCOMPARE(shown("act-r1")->property("text_color").value<QColor>(), theme.color("danger.foreground"));
        QCOMPARE(shown("act-r0")->property("text").toString(), QStringLiteral("Run again"));
        QCOMPARE(shown("act-r0")->property("color").value<QColor>().alpha(), 0);
        click_in_panel("act-r1");
        QVERIFY(service->wait_for("POST", "/p/acme/agent-runs/r1/stop", 1));
        click_in_panel("act-r0");
        QVERIFY(service->wait_for("POST", "/p/acme/agent-runs/r0/restart", 1));
        QCOMPARE(service->count("POST", "/p/acme/agent-runs/r1/restart"), 0u);
        QCOMPARE(service->count("POST", "/p/acme/agent-runs/r0/stop"), 0u);
    }

    // Every candidate of the assignee menu shows its avatar, its name and its status text: what
    // an agent is doing in this task, and an empty text (still there) for a person.
    void the_assignee_menu_shows_each_candidates_status() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown("add-assignee"), 10000);
        const auto& agents = panel->agent_candidates();
        QCOMPARE(agents.size(), std::size_t(1));
        QCOMPARE(agents[0].id, std::string("a1"));
        QVERIFY2(agents[0].status.startsWith(QStringLiteral("working · ")), qPrintable(agents[0].status));
        click("add-assignee");
        QTRY_VERIFY_WITH_TIMEOUT(shown("assign-a1"), 10000);
        const auto person = QString::fromStdString(panel->people_candidates()[0].id);
        for (const QString& id : {QStringLiteral("a1"), person}) {
            auto* row = shown("assign-" + id);
            QVERIFY2(row, qPrintable(id));
            QStringList texts;
            int avatars = 0;
            for (auto* child : row->findChildren<QQuickItem*>()) {
                if (!child->isVisible()) continue;
                // The avatar draws its initials itself.
                const bool initials = child->parentItem() && child->parentItem()->objectName() == "avatar-initials";
                if (child->inherits("QQuickText") && !initials && !child->property("text").toString().isEmpty())
                    texts << child->property("text").toString();
                if (child->objectName() == QStringLiteral("avatar-initials")) ++avatars;
            }
            const QStringList expected = id == "a1" ? QStringList{QStringLiteral("Builder"), agents[0].status}
                                                    : QStringList{panel->people_candidates()[0].name};
            QCOMPARE(texts, expected);
            QCOMPARE(avatars, 1);
            auto* status = row->findChild<QQuickItem*>("candidate-status-" + id);
            QVERIFY2(status, qPrintable(id));
            QCOMPARE(status->property("font").value<QFont>().pixelSize(), kit::Theme::instance().font("hint").pixelSize());
        }
        QCOMPARE(find_anywhere("candidate-status-" + person)->property("text").toString(), QString());
        QVERIFY(test_support::shoot_themes(window.get(), "assignee-menu-rows"));
    }

    // The log shows its placeholder while it loads and the error line when it cannot load.
    void the_log_dialog_shows_loading_then_failure() {
        service->set("GET", "/p/acme/agent-runs/r9", Service::fail(404, "no such run").after(std::chrono::milliseconds(1500)));
        open();
        panel->open_run_log(QStringLiteral("r9"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("run-log-loading"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(settled("run-log-scroll"), 10000);  // the placeholder itself pulses
        QVERIFY(test_support::shoot_themes(window.get(), "run-log-loading"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("run-log-failed"), 10000);
        QCOMPARE(shown("run-log-failed")->property("text").toString(), QStringLiteral("Could not load the log"));
        QVERIFY(!shown("run-log-loading"));
    }

    // Edit fills the composer with the comment; a reply then drops the edit and starts empty,
    // and its send names the answered comment.
    void reply_and_edit_fill_the_composer() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-comment-editor"), 10000);
        auto* composer = panel->comment_editor();
        panel->edit_comment(QStringLiteral("c1"));
        QCOMPARE(panel->composer_mode(), 2);
        QCOMPARE(text_of(composer), QStringLiteral("First thoughts"));
        QTRY_VERIFY(composer->focused());
        QTRY_VERIFY(find("task-composer-mode")->isVisible());
        QVERIFY(test_support::shoot_themes(window.get(), "composer-editing"));

        panel->reply_to(QStringLiteral("c2"));
        QCOMPARE(panel->composer_mode(), 1);
        QCOMPARE(text_of(composer), QString());
        Json reply = comment_with_doc("c3", "Agreed");
        reply["parent_id"] = "c2";
        service->set("POST", "/p/acme/tasks/t1/comments", Service::ok({{"comment", reply}}));
        test_support::type_text(window.get(), QStringLiteral("Agreed"));
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(service->wait_for("POST", "/p/acme/tasks/t1/comments", 1));
        const auto body = task_test::body_text(service->requests("POST", "/p/acme/tasks/t1/comments")[0]);
        QVERIFY2(body.find(R"("parent_id":"c2")") != std::string::npos, body.c_str());
        QTRY_COMPARE_WITH_TIMEOUT(panel->composer_mode(), 0, 10000);
        QCOMPARE(text_of(composer), QString());
        QCOMPARE(panel->detail()->comments().back().id, std::string("c3"));
    }

    // Delete asks first: cancel keeps the comment, confirm removes it and sends the delete.
    void deleting_a_comment_asks_first() {
        service->set("DELETE", "/p/acme/tasks/t1/comments/c1", test_support::Reply::empty(204));
        open();
        panel->confirm_delete_comment(QStringLiteral("c1"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("comment-delete-body"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(settled("comment-delete-body"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "comment-delete-dialog"));
        click("comment-delete-cancel");
        QTRY_VERIFY(!shown("comment-delete-body"));
        QCOMPARE(panel->detail()->comments().size(), std::size_t(2));

        panel->confirm_delete_comment(QStringLiteral("c1"));
        click("comment-delete-confirm");
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/comments/c1", 1));
        QCOMPARE(panel->detail()->comments().size(), std::size_t(1));
        QCOMPARE(panel->detail()->comments()[0].id, std::string("c2"));
    }

    // The buttons of the activity's entries reach the panel: a run's log button opens its log,
    // a comment's edit, reply and delete buttons fill the composer or ask before deleting.
    void the_activity_buttons_reach_the_log_the_composer_and_the_delete_dialog() {
        service->set("GET", "/p/acme/agent-runs/r0",
                     Service::ok({{"run", {{"id", "r0"}, {"agent_id", "a1"}, {"project_id", "p1"}, {"status", "failed"},
                                           {"log_tail", "tests failed\n"}}}}));
        service->set("DELETE", "/p/acme/tasks/t1/comments/c1", test_support::Reply::empty(204));
        open(1000);  // the composer's toolbar and bars take room from the scroll once editing
        panel->activity()->set_user_id(std::string("u2"));  // the comments' author
        click_in_panel("log-r0");
        QTRY_VERIFY_WITH_TIMEOUT(shown("run-log-text"), 10000);
        QCOMPARE(shown("run-log-text")->property("text").toString(), QStringLiteral("tests failed\n"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("run-log-text"), 10000);

        click_in_panel("edit-comment-c1");
        QTRY_COMPARE(panel->composer_mode(), 2);
        QCOMPARE(text_of(panel->comment_editor()), QStringLiteral("First thoughts"));
        QSignalSpy replies(panel->activity(), &activity::ActivityView::reply_requested);
        click_in_panel("reply-c2");
        QCOMPARE(replies.count(), 1);
        QTRY_COMPARE(panel->composer_mode(), 1);
        QCOMPARE(text_of(panel->comment_editor()), QString());

        click_in_panel("delete-comment-c1");
        QTRY_VERIFY_WITH_TIMEOUT(shown("comment-delete-body"), 10000);
        click("comment-delete-confirm");
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/comments/c1", 1));
        QTRY_VERIFY_WITH_TIMEOUT(!find("comment-c1"), 10000);
    }
};

QTEST_MAIN(RunsViewTest)
#include "views_test.moc"
