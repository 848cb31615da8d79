// The task's activity in the task panel, in a window under Xvfb, against a scripted service.

#include <QDateTime>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "sdk/record_table.h"
#include "task/activity_view.h"
#include "task/panel.h"
#include "task/viewer/mod.h"
#include "root.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "tests/support/shots.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Service;

namespace {

std::string at(int minutes) { return sdk::Instant::from_unix(1'760'000'000 + minutes * 60).to_rfc3339(); }

sdk::Project project() {
    sdk::Project p;
    p.id = "p1";
    p.slug = "acme";
    p.name = "Acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"comments_create", "comments_delete_any", "history_revert", "tasks_title", "tasks_description"})
        abilities.emplace(name, sdk::Json(true));
    p.abilities = abilities;
    return p;
}

std::vector<sdk::Column> columns() {
    sdk::Column todo;
    todo.id = "c1";
    todo.name = "To do";
    sdk::Column review;
    review.id = "c2";
    review.name = "Review";
    return {todo, review};
}

Json user(const std::string& id, const std::string& name, bool agent = false) {
    return {{"id", id}, {"email", id + "@example.org"}, {"display_name", name}, {"is_agent", agent}};
}

Json comment(const std::string& id, const Json& author, int minutes, const std::string& body,
             std::optional<std::string> parent = {}) {
    Json c{{"id", id}, {"task_id", "t1"}, {"body", body}, {"author", author}, {"created_at", at(minutes)}};
    if (parent) c["parent_id"] = *parent;
    return c;
}

Json change(const std::string& id, const Json& actor, int minutes, const std::string& field, Json old_value, Json new_value) {
    auto e = Service::event_json(id);
    e["actor"] = actor;
    e["created_at"] = at(minutes);
    e["field"] = field;
    e["old_value"] = std::move(old_value);
    e["new_value"] = std::move(new_value);
    return e;
}

Json github(const std::string& id, const std::string& verb, int minutes, Json payload) {
    auto e = Service::event_json(id);
    e["verb"] = verb;
    e["created_at"] = at(minutes);
    e["payload"] = std::move(payload);
    e["is_revertible"] = false;
    return e;
}

// Binding loops reported by QML while a test runs.
QStringList binding_loops;
QtMessageHandler earlier_handler = nullptr;
void watch_binding_loops(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("Binding loop"))) binding_loops.push_back(message);
    if (earlier_handler) earlier_handler(type, context, message);
}

}  // namespace

class ActivityWindowTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    const Json ann = user("u2", "Ann Lee");
    const Json me = user("me", "Mia Park");
    const Json bot = user("a1", "Claude", true);

    void open(int width = 720, int height = 1600) {
        panel = std::make_unique<TaskPanel>(service->api, project(), columns(), "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        panel->activity()->set_user_id("me");
        window = task_test::panel_window(engine, panel.get(), width, height);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(panel->activity()->load_state().ready(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // Dialogs live in the window's overlay: the whole scene.
    QQuickItem* find_anywhere(const QString& name) {
        QQuickItem* root = window->contentItem();
        while (root->parentItem()) root = root->parentItem();
        return test_support::find_item(root, name);
    }
    void click_anywhere(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(find_anywhere(name) && find_anywhere(name)->isVisible(), qPrintable(name), 10000);
        auto* item = find_anywhere(name);
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(find(name) && find(name)->isVisible(), qPrintable(name), 10000);
        auto* item = find(name);
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }
    // Whether the item stands in the panel's scroll area (its centre does); when not, scrolls the
    // panel as the user would to put it a third of the way down.
    bool nudge_into_view(const QString& name) {
        auto* scroll = find("task-scroll");
        auto* item = find(name);
        if (!scroll || !item) return false;
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF seen = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
        if (seen.contains(shown.center())) return true;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal room = scroll->property("contentHeight").toReal() - scroll->height();
        scroll->setProperty("contentY", std::clamp(top - scroll->height() / 3, 0.0, std::max(0.0, room)));
        return false;
    }
    // Scrolls until the item stands in the window (rows made as they come near may move it, so
    // again until it stays), and waits for the frame that shows it there.
    void scroll_to(const QString& name) {
        QTRY_VERIFY2_WITH_TIMEOUT(nudge_into_view(name) && test_support::wait_for_frame(window.get()) && nudge_into_view(name),
                                  qPrintable(name), 10000);
    }
    // Scrolls towards the item until `done` holds; the item may go on the way (a gap, revealed).
    template <class Done>
    void scroll_until(const QString& name, Done done) {
        QTRY_VERIFY2_WITH_TIMEOUT(done() || (nudge_into_view(name), false), qPrintable(name), 10000);
    }
    // The item's box in the panel's scroll area.
    QRectF in_scroll(const QString& name) {
        auto* scroll = find("task-scroll");
        auto* item = find(name);
        if (!scroll || !item) return {};
        return item->mapRectToItem(scroll, QRectF(0, 0, item->width(), item->height()));
    }
    // Comments c0 … c{count - 1}, a minute apart, c10 the one unread (notified).
    void answer_long(int count) {
        Json comments = Json::array();
        for (int i = 0; i < count; ++i)
            comments.push_back(comment("c" + std::to_string(i), ann, i, "Comment number " + std::to_string(i)));
        const Json read{{"read_until", at(1000)}, {"notified_comment_ids", Json::array({"c10"})}};
        service->answer_load(Service::task_json("t1", "Fix the login"), comments, read);
        service->set("POST", "/p/acme/tasks/t1/comments/read",
                     Service::ok(Json{{"read_until", at(1000)}, {"unread_notifications", 0}}));
    }
    std::size_t shown_windows() { return panel->activity()->reading_state().opened->windows.size(); }
    qreal scroll_y() { return find("task-scroll")->property("contentY").toReal(); }
    void set_scroll_y(qreal y) { find("task-scroll")->setProperty("contentY", y); }
    void shoot(const QString& name) { QVERIFY(test_support::shoot_themes(window.get(), name)); }
    // The same shots with `item` scrolled into view in each of them: a change of scale moves
    // the rows, and with them what a scroll made before the shots brought into view.
    void shoot_at(const QString& name, const QString& item) {
        for (const char* theme : {"light", "dark"}) {
            for (const std::uint32_t scale : {100u, 150u}) {
                appearance::set_theme(theme);
                appearance::set_interface_scale(scale);
                QVERIFY(test_support::wait_for_frame(window.get()) && test_support::wait_for_frame(window.get()));
                scroll_to(item);
                QVERIFY(test_support::wait_for_frame(window.get()) && test_support::wait_for_frame(window.get()));
                QVERIFY2(in_scroll(item).intersects(QRectF(0, 0, find("task-scroll")->width(), find("task-scroll")->height())),
                         qPrintable(item));
                const QImage image = window->grabWindow();
                const QString file = QStringLiteral("%1-%2-%3.png").arg(name, QLatin1String(theme)).arg(scale);
                QVERIFY(!image.isNull() && image.save(test_support::shot_path(file)));
            }
        }
        appearance::set_theme("light");
        appearance::set_interface_scale(100);
        QVERIFY(test_support::wait_for_frame(window.get()));
    }

    // A task with every kind of entry.
    void answer_rich() {
        auto running = Service::run_json("r1");
        running["started_at"] = at(40);
        running["created_at"] = at(40);
        running["step"] = "Reading src/login.cpp";
        running["comment_ids"] = Json::array({"c3"});
        auto failed = Service::run_json("r2");
        failed["status"] = "failed";
        failed["created_at"] = at(5);
        failed["started_at"] = at(5);
        failed["finished_at"] = at(7);
        failed["error"] = "The sandbox ran out of memory.";
        auto automation = Service::automation_json("au1");
        automation["created_at"] = at(2);
        automation["started_at"] = at(2);
        automation["finished_at"] = at(3);
        automation["number"] = 17;
        auto broken = Service::automation_json("au2");
        broken["status"] = "timed_out";
        broken["created_at"] = at(60);
        broken["error"] = "Step 2 did not finish in time.";
        auto answer = comment("c4", bot, 35, "Found it: the form resets on every error.", "c3");
        answer["body_doc"] = {{"type", "doc"},
                              {"content", Json::array({{{"type", "paragraph"},
                                                       {"content", Json::array({{{"type", "text"}, {"text", "Found it: the form resets on every error."}}})}},
                                                      {{"type", "agentRequest"}, {"attrs", {{"proposalId", "req1"}}}}})}};
        const Json comments = Json::array({
            comment("c1", ann, 10, "The login form forgets the user name after a failed try."),
            comment("c2", me, 12, "I can reproduce it with **two** tabs open.", "c1"),
            comment("c3", me, 30, "@Claude could you look at the form state?"),
            answer,
        });
        const Json events = Json::array({
            change("e1", ann, 0, "title", "Login bug", "Login forgets the user"),
            change("e2", me, 20, "priority", 3, 7),
            change("e3", ann, 21, "title", "a", "b"),
            change("e4", me, 22, "priority", 7, 9),
            change("e5", ann, 23, "priority", 9, 8),
            github("g1", "github_pr_merged", 55, {{"number", 42}, {"title", "Keep the user name"}, {"url", "https://github.com/acme/app/pull/42"}, {"github_login", "mia"}}),
            github("g2", "github_ci_finished", 56, {{"branch", "fix-login"}, {"conclusion", "failure"}, {"workflow", "Build"}}),
            github("g3", "github_pr_reviewed", 57, {{"number", 42}, {"review_state", "approved"}, {"body", "Looks good, thank you."}}),
        });
        service->answer_load(Service::task_json("t1", "Fix the login"), comments, Service::default_read(), events,
                             Json::array({running, failed}), Json::array({automation, broken}),
                             Json::array({Json{{"id", "m1"}, {"user_id", "u2"}, {"role", "member"}, {"user", ann}},
                                          Json{{"id", "m2"}, {"user_id", "me"}, {"role", "member"}, {"user", me}},
                                          Json{{"id", "m3"}, {"user_id", "a1"}, {"role", "member"}, {"user", bot}}}));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        i18n::set_current_locale("en");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void init() {
        service = std::make_unique<Service>();
        binding_loops.clear();
        earlier_handler = qInstallMessageHandler(watch_binding_loops);
    }

    void cleanup() {
        qInstallMessageHandler(earlier_handler);
        window.reset();
        panel.reset();
        service.reset();
    }

    void shows_every_kind_of_entry_and_opens_a_fold() {
        answer_rich();
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-thread:c1"), 10000);
        for (const char* name : {"filter-all", "filter-comments", "filter-agents", "filter-automations", "filter-changes",
                                 "entry-agent:r2", "entry-automation:au1", "entry-github:g1", "reply-c1", "log-r1", "act-r1",
                                 "output-au1", "github-link-g1", "comment-body-c1", "proposal-req1"})
            QVERIFY2(find(name), name);
        // A run that names a comment is drawn in that comment's thread, after the agent's earlier answer.
        QVERIFY(find("entry-thread:c3"));
        QVERIFY(!find("entry-agent:r1"));
        // Four groups in a row: a fold of the first three and the last group.
        QVERIFY(find("fold:changes:e2"));
        QVERIFY(!find("entry-changes:e3"));
        // The fold and show-more buttons are of the small size.
        QVERIFY(find("fold:changes:e2")->property("small").toBool());
        // A change from one value to another shows an arrow icon between the two.
        auto* arrow = find("change-arrow-e1");
        QVERIFY(arrow && arrow->isVisible());
        QCOMPARE(arrow->width(), 12.0);  // at the tests' scale of 1
        QCOMPARE(arrow->height(), 12.0);
        shoot("task-activity");

        click("fold:changes:e2");
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-changes:e3"), 10000);
        QVERIFY(!find("fold:changes:e2"));

        // The undo control asks for a confirmation first.
        click("revert-e1");
        QTRY_VERIFY_WITH_TIMEOUT(find("revert-confirm") && find("revert-confirm")->isVisible(), 10000);
        click("revert-cancel");
        QTRY_VERIFY_WITH_TIMEOUT(!find("revert-confirm"), 10000);
        QCOMPARE(service->count("POST", "/p/acme/activity/e1/revert"), 0u);

        click("filter-agents");
        QTRY_VERIFY_WITH_TIMEOUT(!find("entry-thread:c1"), 10000);
        QVERIFY(find("entry-agent:r2"));
        QCOMPARE(panel->activity()->total(), 13);
    }

    // The undo confirmation belongs to the panel: a change group that arrives while it is open
    // folds the row it came from, and the confirmation stays until it is answered.
    void the_undo_confirmation_survives_a_new_change_group() {
        const auto task = Service::task_json("t1", "Fix the login");
        const Json two = Json::array({change("e1", ann, 0, "title", "a", "b"), change("e2", me, 20, "priority", 3, 7)});
        service->answer_load(task, Json::array(), Service::default_read(), two);
        service->set("POST", "/p/acme/activity/e1/revert", Service::ok({{"reverted", Json::array({"e1"})}, {"skipped", Json::array()}, {"tasks", Json::array()}, {"deleted_task_ids", Json::array()}}));
        open();
        click("revert-e1");
        QTRY_VERIFY_WITH_TIMEOUT(find_anywhere("revert-confirm") && find_anywhere("revert-confirm")->isVisible(), 10000);

        Json three = two;
        three.push_back(change("e3", ann, 40, "title", "b", "c"));
        service->answer_load(task, Json::array(), Service::default_read(), three);
        panel->detail()->refresh_history();
        QTRY_VERIFY_WITH_TIMEOUT(find("fold:changes:e1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!find("revert-e1"), 10000);
        for (int frame = 0; frame < 3; ++frame) QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(find_anywhere("revert-confirm") && find_anywhere("revert-confirm")->isVisible());
        click_anywhere("revert-confirm");
        QVERIFY(service->wait_for("POST", "/p/acme/activity/e1/revert", 1));
        QTRY_VERIFY_WITH_TIMEOUT(!find_anywhere("revert-confirm"), 10000);
    }

    // Undo buttons: not on an undone change (dimmed, marked "undone"), on a change that undoes
    // another (marked "undo") when it may be undone itself, never without the ability.
    void undone_changes_are_dimmed_and_lose_their_undo() {
        auto undone = change("e1", ann, 0, "title", "a", "b");
        undone["reverted_by"] = {{"id", "e2"}, {"batch_id", "be2"}};
        auto undoing = change("e2", ann, 1, "title", "b", "a");
        undoing["reverts_event_id"] = "e1";
        auto fixed = change("e3", ann, 2, "priority", 1, 2);
        fixed["is_revertible"] = false;
        service->answer_load(Service::task_json("t1", "Fix the login"), Json::array(), Service::default_read(),
                             Json::array({undone, undoing, fixed}));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("change-line-e3"), 10000);
        QCOMPARE(find("change-line-e1")->opacity(), 0.55);
        QVERIFY(find("change-undone-e1")->isVisible());
        QVERIFY(!find("change-reverts-e1")->isVisible());
        QVERIFY(!find("revert-e1")->isVisible());
        QCOMPARE(find("change-line-e2")->opacity(), 1.0);
        QVERIFY(find("change-reverts-e2")->isVisible());
        QVERIFY(!find("change-undone-e2")->isVisible());
        QVERIFY(find("revert-e2")->isVisible());
        QVERIFY(!find("revert-e3")->isVisible());  // the service does not allow it

        auto without = project();
        without.abilities->erase("history_revert");
        panel->activity()->set_project(without, columns());
        QTRY_VERIFY_WITH_TIMEOUT(!find("revert-e2")->isVisible(), 10000);
        QCOMPARE(find("change-line-e1")->opacity(), 0.55);
    }

    void reply_and_edit_fill_the_composer_and_the_log_is_asked_for() {
        answer_rich();
        open();
        QVERIFY(!find("edit-comment-c1")->isVisible());
        click("reply-c1");
        QTRY_COMPARE_WITH_TIMEOUT(panel->composer_mode(), 1, 10000);
        click("edit-comment-c2");
        QTRY_COMPARE_WITH_TIMEOUT(panel->composer_mode(), 2, 10000);
        QSignalSpy logs(panel->activity(), &activity::ActivityView::run_log_requested);
        click("log-r2");
        QTRY_COMPARE(logs.count(), 1);
        QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("r2"));
        // The agent's thread: its working run's Stop and the request's card.
        QTRY_VERIFY_WITH_TIMEOUT(find_anywhere("run-log-failed"), 10000);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find_anywhere("run-log-failed"), 10000);
        shoot_at("task-activity-thread", "proposal-req1");
    }

    // The content of GitHub items and change groups stands 2 px (scaled) below the row's top;
    // an automation's status and number keep 0.5 rem apart; a run's buttons wrap in a narrow
    // panel instead of running out of it.
    void entries_pad_space_and_wrap() {
        answer_rich();
        open(300, 1600);
        QTRY_VERIFY_WITH_TIMEOUT(find("github-link-g1") && find("change-e5") && find("run-controls-r2"), 10000);
        const auto s = kit::Theme::instance().scale();
        const auto rem = kit::Theme::instance().text_size();
        const auto row_of = [](QQuickItem* item) {
            while (item && !item->property("top_padding").isValid()) item = item->parentItem();
            return item;
        };
        for (const char* name : {"github-link-g1", "change-e5"}) {
            auto* row = row_of(find(name));
            QVERIFY2(row, name);
            QCOMPARE(row->property("top_padding").toReal(), 2 * s);
            // The content column (the lead box is the first child).
            QCOMPARE(row->childItems().at(1)->y(), 2 * s);
        }
        auto* extra = test_support::find_item(find("entry-automation:au1"), "header-extra");
        QVERIFY(extra);
        QCOMPARE(extra->property("spacing").toReal(), 0.5 * rem);
        const auto parts = extra->childItems();
        QCOMPARE(parts.size(), 2);
        QVERIFY(parts.at(1)->x() >= parts.at(0)->x() + parts.at(0)->width() + 0.5 * rem - 0.01 ||
                parts.at(1)->y() >= parts.at(0)->y() + parts.at(0)->height());
        auto* controls = find("run-controls-r2");
        auto* log = find("log-r2");
        auto* act = find("act-r2");
        QVERIFY(log && act && act->isVisible());
        const auto right = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
        QVERIFY(right(controls) <= window->width());
        QVERIFY(right(log) <= right(controls) + 0.01 && right(act) <= right(controls) + 0.01);
        // Narrower than both buttons side by side: the second goes to a line of its own.
        const qreal around = window->width() - controls->width();
        window->setWidth(int(around + log->width() + act->width() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(act->y() > log->y(), 10000);
        QVERIFY(right(act) <= window->width());
    }

    // A reply on a later day has its day divider at the replies' own edge, not indented like
    // the timeline's; a long file name is cut at its end.
    void a_threads_day_divider_stands_at_the_replies_edge() {
        auto with_file = comment("c1", ann, 0, "A file.");
        const std::string name = "a-very-long-report-name-" + std::string(120, 'x') + "-final.pdf";
        with_file["attachments"] = Json::array({Json{{"id", "doc"}, {"task_id", "t1"}, {"comment_id", "c1"}, {"kind", "file"},
                                                     {"filename", name}, {"mime", "application/pdf"}, {"size", 2048},
                                                     {"url", service->http.origin_std() + "/files/doc"}, {"uploader_id", "u2"}}});
        service->answer_load(Service::task_json("t1", "Fix the login"),
                             Json::array({with_file, comment("c2", me, 3 * 24 * 60, "Days later.", "c1")}));
        open(480, 1200);
        QTRY_VERIFY_WITH_TIMEOUT(find("thread-day-thread:c1-0-label"), 10000);
        auto* top = find(QString::fromStdString("day-" + panel->activity()->rows().records().front().key + "-label"));
        QVERIFY(top);
        auto* inner = find("thread-day-thread:c1-0-label");
        const auto s = kit::Theme::instance().scale();
        QCOMPARE(top->x(), 40 * s);
        QCOMPARE(inner->x(), 0.0);
        // The inner label starts where the replies do: at the reply's own left edge.
        QCOMPARE(inner->mapToScene(QPointF(0, 0)).x(), find("comment-c2")->mapToScene(QPointF(0, 0)).x());

        auto* file = find("comment-file-doc");
        QVERIFY(file);
        QQuickItem* label = nullptr;
        QQuickItem* area = nullptr;
        QQuickItem* icon = nullptr;
        for (auto* child : file->childItems()) {
            if (child->property("cursorShape").isValid()) area = child;
            for (auto* part : child->childItems()) {
                if (part->property("truncated").isValid()) label = part;
                else if (part->property("name").toString() == QStringLiteral("file")) icon = part;
            }
        }
        QVERIFY(label);
        // The pointer and the click are the whole row's, the icon's too.
        QVERIFY(area && icon);
        QCOMPARE(area->property("cursorShape").toInt(), int(Qt::PointingHandCursor));
        QCOMPARE(area->mapRectToItem(file, QRectF(0, 0, area->width(), area->height())),
                 QRectF(0, 0, file->width(), file->height()));
        QVERIFY(area->contains(area->mapFromItem(icon, QPointF(icon->width() / 2, icon->height() / 2))));
        QVERIFY(label->width() > 0 && file->width() >= icon->width() + label->width());
        QVERIFY(label->property("truncated").toBool());
        QCOMPARE(label->property("elide").toInt(), int(Qt::ElideRight));
        QVERIFY(file->mapToScene(QPointF(file->width(), 0)).x() <= window->width());
    }

    // A comment's video is a tile and its other file a row; either opens the viewer over all of
    // the comment's files, tiles first, with no deletion from there.
    void a_comments_files_open_the_viewer_over_all_of_them() {
        const std::string origin = service->http.origin_std();
        const auto file = [&](const std::string& id, const std::string& name, const std::string& mime) {
            return Json{{"id", id},     {"task_id", "t1"},   {"comment_id", "c1"},
                        {"kind", "file"}, {"filename", name}, {"mime", mime},
                        {"size", 2048},  {"url", origin + "/files/" + id}, {"uploader_id", "me"}};
        };
        auto with_files = comment("c1", me, 10, "Two files.");
        with_files["attachments"] = Json::array({file("doc", "notes.pdf", "application/pdf"), file("vid", "demo.mp4", "video/mp4")});
        service->answer_load(Service::task_json("t1", "Files"), Json::array({with_files}), Service::default_read(),
                             Json::array(), Json::array(), Json::array(), Json::array());
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("media-vid"), 10000);
        QVERIFY(find("comment-file-doc"));
        QVERIFY(!find("comment-file-vid"));

        const std::pair<const char*, int> cases[] = {{"media-vid", 0}, {"comment-file-doc", 1}};
        for (const auto& [name, index] : cases) {
            click(name);
            QTRY_VERIFY_WITH_TIMEOUT(task::viewer::AttachmentViewer::shown(), 10000);
            auto* viewer = task::viewer::AttachmentViewer::shown();
            QCOMPARE(viewer->count(), 2);
            QCOMPARE(viewer->attachments()[0].id, std::string("vid"));
            QCOMPARE(viewer->attachments()[1].id, std::string("doc"));
            QCOMPARE(viewer->index(), index);
            QVERIFY(!viewer->property("can_delete").toBool());
            root::ZenLayer::global()->close();
            QTRY_VERIFY(!task::viewer::AttachmentViewer::shown());
        }
    }

    // 50 comments, c10 unread: c7 … c13 and c46 … c49 shown, a gap of 7 above the unread one and
    // a gap of 32 below it.
    void a_gap_reveals_as_it_comes_into_view_and_a_seen_comment_is_reported() {
        answer_long(50);
        open(720, 480);
        // Rows far below the window are not drawn yet: the gap's row stands in the list all the same.
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-gap:thread:c14"), 10000);
        QVERIFY(find("gap:thread:c0"));
        QVERIFY(find("activity-new-mark"));

        // The panel opens scrolled to the first new entry: its "New" mark at the top, the unread
        // comment under it seen and reported without the user scrolling.
        auto* scroll = find("task-scroll");
        const auto mark_on_top = [&] {
            auto* mark = find("activity-new-mark");
            if (!mark || scroll->property("contentY").toReal() <= 0) return false;
            const QRectF shown = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
            const QRectF seen = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
            return seen.contains(shown) && shown.top() - seen.top() < seen.height() / 4;
        };
        QTRY_VERIFY_WITH_TIMEOUT(mark_on_top(), 10000);
        QVERIFY(service->wait_for("POST", "/p/acme/tasks/t1/comments/read", 1));
        QVERIFY(!panel->activity()->scroll_focus());
        const auto sent = service->requests("POST", "/p/acme/tasks/t1/comments/read");
        QVERIFY(Json::parse(sent[0].body.toStdString()) == (Json{{"comment_ids", Json::array({"c10"})}}));
        const auto windows = shown_windows();

        // Scrolled into view, the gap below the unread comment reveals its first 20 entries, once:
        // the rest stay hidden in a gap of their own, far below.
        scroll_until("entry-gap:thread:c14", [&] { return find("entry-thread:c14") != nullptr; });
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-thread:c33"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!find("entry-gap:thread:c14"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-gap:thread:c34"), 10000);
        const auto* rest = panel->activity()->rows().find("gap:thread:c34");
        QVERIFY(rest);
        QCOMPARE(rest->entry["label"].toString(), QStringLiteral("Show 12 more events"));
        for (int frame = 0; frame < 3; ++frame) QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(shown_windows(), windows + 1);
        QVERIFY(!find("entry-thread:c34"));
        // That one reveals the rest when it comes into view in turn.
        scroll_until("entry-gap:thread:c34", [&] { return find("entry-thread:c45") != nullptr; });
        QTRY_VERIFY_WITH_TIMEOUT(!find("entry-gap:thread:c34"), 10000);
        QCOMPARE(shown_windows(), windows + 2);

        // Above the focus, the gap waits for a click, also in view.
        scroll_to("entry-gap:thread:c0");
        QTRY_VERIFY_WITH_TIMEOUT(find("gap:thread:c0") && find("gap:thread:c0")->isVisible(), 10000);
        QVERIFY(find("gap:thread:c0")->property("small").toBool());
        for (int frame = 0; frame < 3; ++frame) QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(!find("entry-thread:c6"));
        click("gap:thread:c0");
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-thread:c0") && find("entry-thread:c6"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!find("entry-gap:thread:c0"), 10000);
        // Rows made and unmade while scrolling do not feed back into their own nearness.
        QVERIFY2(binding_loops.isEmpty(), qPrintable(binding_loops.join(QLatin1Char('\n'))));
    }

    // A gap that stands in view as the view opens, with nothing to scroll, reveals at once: 22
    // entries and no unread comment show the first 20 and the last.
    void a_gap_in_view_as_the_view_opens_reveals() {
        Json events = Json::array();
        for (int i = 0; i < 21; ++i)
            events.push_back(github("g" + std::to_string(i), "github_ci_finished", 10 + i,
                                    {{"branch", "fix-login"}, {"conclusion", "success"}, {"workflow", "Build"}}));
        service->answer_load(Service::task_json("t1", "Fix the login"), Json::array({comment("c0", ann, 0, "Hello.")}),
                             Service::default_read(), events);
        open(720, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-github:g19"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!find("entry-gap:github:g19"), 10000);
        QCOMPARE(scroll_y(), 0.0);
    }

    // A gap moved into view by the rows above it, not by a scroll, reveals as well: the user has
    // scrolled a little (the view no longer holds the unread comment in place), then three
    // comments between it and the gap are deleted elsewhere.
    void a_gap_moved_into_view_by_the_rows_above_it_reveals() {
        answer_long(30);
        open(720, 400);
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-gap:thread:c14"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->activity()->scroll_focus() && scroll_y() > 0, 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        // A whole pixel up, to a whole pixel: nothing rounds the scroll any more.
        set_scroll_y(std::floor(scroll_y()) - 1);
        for (int frame = 0; frame < 3; ++frame) QVERIFY(test_support::wait_for_frame(window.get()));
        const qreal scrolled = scroll_y();
        const qreal bottom = find("task-scroll")->height();
        QVERIFY2(in_scroll("entry-gap:thread:c14").top() > bottom, "the gap starts out of view");
        QVERIFY(!find("entry-thread:c14"));

        auto& comments = panel->detail()->comments_for_update();
        std::erase_if(comments, [](const sdk::TaskComment& c) { return c.id == "c11" || c.id == "c12" || c.id == "c13"; });
        panel->detail()->notify_comments();
        QTRY_VERIFY_WITH_TIMEOUT(find("entry-thread:c20"), 10000);
        QCOMPARE(scroll_y(), scrolled);
    }

    // A comment that comes in grows into place at the view's clock: its reveal shows that part of
    // its height and opacity, and goes once the arrival is over. Comments there before have none.
    void an_arriving_comment_grows_into_place() {
        service->answer_load(Service::task_json("t1", "Fix the login"), Json::array({comment("c1", ann, 0, "First.")}));
        open(720, 900);
        QTRY_VERIFY_WITH_TIMEOUT(find("comment-c1"), 10000);
        auto clock = std::make_shared<activity::MonotonicTime>(std::chrono::seconds(1000));
        panel->activity()->set_clocks([clock] { return *clock; },
                                      [] { return sdk::Instant::from_unix(QDateTime::currentSecsSinceEpoch()); });

        auto* detail = panel->detail();
        detail->comments_for_update().push_back(*sdk::decode<sdk::TaskComment>(comment("c2", ann, 1, "Second.")));
        detail->notify_comments();
        QTRY_VERIFY_WITH_TIMEOUT(find("comment-arrival-c2"), 10000);
        QVERIFY(!find("comment-arrival-c1"));
        auto* reveal = find("comment-arrival-c2");
        QVERIFY(!reveal->childItems().isEmpty());
        auto* content = reveal->childItems().first();
        QTRY_VERIFY_WITH_TIMEOUT(content->implicitHeight() > 0, 10000);
        QCOMPARE(reveal->height(), 0.0);
        QCOMPARE(content->opacity(), 0.0);

        *clock += std::chrono::milliseconds(210);  // eased out: 0.875 of the way
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(reveal->height() - 0.875 * content->implicitHeight()) < 0.5, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(content->opacity(), 0.875, 10000);

        *clock += std::chrono::milliseconds(210);
        QTRY_VERIFY_WITH_TIMEOUT(!find("comment-arrival-c2"), 10000);
        QVERIFY(!panel->activity()->arriving());
        auto* item = find("comment-c2");
        QVERIFY(item);
        QCOMPARE(item->height(), content->implicitHeight());
        QCOMPARE(content->opacity(), 1.0);
    }
};

QTEST_MAIN(ActivityWindowTest)
#include "activity_window_test.moc"
