// The task panel in a window under Xvfb, against a scripted service.

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

#include "appearance.h"
#include "avatar.h"
#include "clipboard.h"
#include "i18n.h"
#include "kit/layers.h"
#include "kit/keymap.h"
#include "kit/theme.h"
#include "prefs.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "root.h"
#include "rich_text/keys.h"
#include "rich_text/sample_document.h"
#include "task/list_rows.h"
#include "task/attribute_dialog.h"
#include "task/panel.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "tests/support/shots.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Reply;
using task_test::Service;

namespace {

sdk::Project project_with(bool allowed) {
    sdk::Project project;
    project.id = "p1";
    project.slug = "acme";
    project.name = "Acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"tasks_title", "tasks_description", "comments_create", "tasks_delete", "tasks_priority",
                             "tasks_dates", "tasks_attributes", "attributes_manage", "tasks_assign", "tasks_move"})
        abilities.emplace(name, sdk::Json(allowed));
    project.abilities = abilities;
    project.task_types = std::vector<sdk::TaskType>{{"ty1", "Bug", std::nullopt, "#F9DEDC", "#410E0B"},
                                                    {"ty2", "Feature", std::nullopt, "#D3E3FD", "#041E49"}};
    return project;
}

std::vector<sdk::Column> columns() {
    sdk::Column todo;
    todo.id = "c1";
    todo.name = "To do";
    sdk::Column done;
    done.id = "c2";
    done.name = "Done";
    done.is_done = true;
    return {todo, done};
}

Json full_task() {
    auto task = Service::task_json("t1", "Fix the login", 7);
    task["body"] = "The login form forgets the user name after a failed try.";
    task["attributes"] = Json::array({{{"id", "ty1"}, {"name", "Bug"}, {"color", "#F9DEDC"}, {"text_color", "#410E0B"}}});
    task["end_date"] = "2020-01-05";
    task["assignees"] = Json::array({Service::user_json("u2")});
    return task;
}

}  // namespace

class PanelViewTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    void open(int width = 720, int height = 640, bool allowed = true) {
        panel = std::make_unique<TaskPanel>(service->api, project_with(allowed), columns(), "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        window = task_test::panel_window(engine, panel.get(), width, height,
                                         "Loader { objectName: \"zen-layer\"; anchors.fill: parent;"
                                         " active: ZenLayer.view !== null; sourceComponent: ZenLayer.view }");
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
    }
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // The first item of that name that is shown (the layouts keep hidden twins of some).
    static QQuickItem* find_shown_in(QQuickItem* item, const QString& name) {
        return test_support::find_shown_item(item, name);
    }
    QQuickItem* shown(const QString& name) {
        // Popups live in the window's overlay, outside the content item's visible tree.
        if (auto* found = find_shown_in(window->contentItem(), name)) return found;
        auto* any = find(name);
        return any && any->isVisible() ? any : nullptr;
    }
    QPoint centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(const QString& name) {
        // Positions are settled by the frame (rows and flows lay out in their polish).
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY2(shown(name), qPrintable(name));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(shown(name)));
    }
    static QString text_of(rich_text::RichEditor* editor) {
        QStringList lines;
        for (const auto& line : rich_text::RichDocument::plain_lines(editor->document().blocks))
            lines.append(QString::fromStdString(line));
        return lines.join(u'\n');
    }
    // An editor field of the panel ("task-description-editor", "task-comment-editor") takes the
    // keyboard in editing mode.
    void focus_field(const QString& name, rich_text::RichEditor* editor) {
        QTRY_VERIFY(find(name));
        QVERIFY(QMetaObject::invokeMethod(find(name), "focus_editor"));
        QTRY_VERIFY(editor->focused());
    }
    std::size_t patch_count() const { return service->requests("PATCH", "/p/acme/tasks/t1").size(); }
    void shoot(const QString& name) { QVERIFY(test_support::shoot_themes(window.get(), name)); }
    std::string last_patch() {
        const auto patches = service->requests("PATCH", "/p/acme/tasks/t1");
        return patches.empty() ? std::string() : task_test::body_text(patches.back());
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
        service->answer_load(full_task(), Json::array(), Service::default_read(), Json::array(), Json::array(),
                             Json::array(), Json::array({Service::member_json("u2"), Service::member_json("u3")}));
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", full_task()}}));
    }

    void cleanup() {
        window.reset();
        panel.reset();
        service.reset();
    }

    void shows_the_skeleton_then_the_task() {
        // Held long enough that the window shows the skeleton first, even on a busy machine.
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", full_task()}}).after(std::chrono::milliseconds(3000)));
        open();
        QVERIFY(find("task-loading")->isVisible());
        QVERIFY(!find("task-ready")->isVisible());
        shoot("task-panel-loading");
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QVERIFY(!find("task-loading")->isVisible());
        QCOMPARE(find("task-title")->property("text").toString(), QStringLiteral("Fix the login"));
        QTRY_VERIFY(find("task-description-editor"));
        QCOMPARE(text_of(panel->description_editor()),
                 QStringLiteral("The login form forgets the user name after a failed try."));
        QVERIFY(find("unset-ty1"));
    }

    void a_failed_load_offers_a_retry() {
        service->set("GET", "/p/acme/tasks/t1", Service::fail(500, "down"));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-failed")->isVisible(), 10000);
        shoot("task-panel-failed");
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", full_task()}}));
        const auto before = service->count("GET", "/p/acme/tasks/t1");
        click("task-retry");
        QVERIFY(service->wait_for("GET", "/p/acme/tasks/t1", before + 1));
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
    }

    void layouts_follow_the_width_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("layout");
        QTest::newRow("narrow") << 420 << 0;
        QTest::newRow("medium") << 720 << 1;
        QTest::newRow("wide") << 1000 << 2;
    }
    void layouts_follow_the_width() {
        QFETCH(int, width);
        QFETCH(int, layout);
        open(width);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QCOMPARE(panel->layout_number(), layout);
        QCOMPARE(find("task-side")->isVisible(), layout == 2);
        QCOMPARE(find("task-properties")->isVisible(), layout != 2);
        shoot(QStringLiteral("task-panel-%1").arg(QTest::currentDataTag()));
    }

    void escape_closes_the_dial_then_the_panel() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QSignalSpy closed(panel.get(), &TaskPanel::close_requested);
        click("task-priority-chip");
        QTRY_VERIFY(panel->dial_open());
        QCOMPARE(panel->dial_value(), 7);
        QTRY_VERIFY(find("task-priority-dial-in")->isVisible());
        shoot("task-panel-dial");
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->dial_open());
        QCOMPARE(closed.count(), 0);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_COMPARE(closed.count(), 1);
    }

    // Escape in the comment composer with a draft only leaves the composer; the next Escape, or
    // one with an empty composer, closes the panel.
    void escape_in_a_composer_with_a_draft_keeps_the_panel() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        auto* comment = panel->comment_editor();
        QTRY_VERIFY_WITH_TIMEOUT(comment->editable(), 10000);
        QSignalSpy closed(panel.get(), &TaskPanel::close_requested);
        focus_field("task-comment-editor", comment);
        test_support::type_text(window.get(), QStringLiteral("Draft"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!comment->focused());
        QCOMPARE(closed.count(), 0);
        QVERIFY(!task::composer_is_empty(comment->core().document));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_COMPARE(closed.count(), 1);
    }

    void dragging_the_dial_saves_the_priority() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        click("task-priority-chip");
        QTRY_VERIFY(panel->dial_open());
        const QPoint centre = panel->dial_center().toPoint();
        // Pressed to the left (2), dragged straight up (5), released there.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre + QPoint(-50, 0));
        QTRY_VERIFY(panel->dial_dragging());
        QCOMPARE(panel->dial_value(), 2);
        QTest::mouseMove(window.get(), centre + QPoint(-30, -40));
        QTest::mouseMove(window.get(), centre + QPoint(0, -50));
        QTRY_COMPARE(panel->dial_value(), 5);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre + QPoint(0, -50));
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QCOMPARE(last_patch(), std::string("{\"priority\":5}"));
        QVERIFY(panel->dial_open());  // a value other than 0 leaves it open
        QVERIFY(!panel->dial_dragging());
    }

    void a_release_over_the_clear_area_commits_nothing() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        click("task-priority-chip");
        QTRY_VERIFY(panel->dial_open());
        const QPoint centre = panel->dial_center().toPoint();
        auto* clear = find("priority-clear-area");
        QVERIFY(clear && clear->isVisible());
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre + QPoint(-50, 0));
        QTRY_VERIFY(panel->dial_dragging());
        QTest::mouseMove(window.get(), centre_of(clear));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre_of(clear));
        QTest::qWait(200);
        QCOMPARE(service->count("PATCH", "/p/acme/tasks/t1"), 0u);
    }

    // A text set from outside puts the field's cursor at its end; a long title must still
    // show its start, except while the user types in it.
    void a_long_title_shows_its_start_unless_typed_in() {
        auto task = full_task();
        task["title"] = "Move the invoices export to the new storage, keep the old links working and drop the legacy bucket";
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", task}}));
        open(420);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        auto* title = find("task-title");
        QVERIFY(title);
        const double padding = title->property("leftPadding").toDouble();
        // Where the title's first character stands in the field's text area: at its left edge
        // when the start shows, left of it when the field is scrolled towards the end.
        const auto start_x = [&] {
            QRectF rect;
            QMetaObject::invokeMethod(title, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, 0));
            return rect.x();
        };
        const auto shows_start = [&] {
            return title->property("cursorPosition").toInt() == 0 && start_x() >= 0 && start_x() <= padding + 1;
        };
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY2(shows_start(), qPrintable(QString("%1 %2").arg(start_x()).arg(title->property("cursorPosition").toInt())));
        shoot("task-panel-long-title");

        click("task-title");
        QTRY_VERIFY(title->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_End);
        QTRY_VERIFY(start_x() < -padding);
        find("task-panel-focus")->forceActiveFocus();
        QTRY_VERIFY2(shows_start(), qPrintable(QString::number(start_x())));
        // A new title from the service while the field is not focused.
        const QString other = "Another long title from elsewhere that does not fit the narrow panel, not even nearly";
        auto renamed = task;
        renamed["title"] = other.toStdString();
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", renamed}}));
        panel->commit_title(other);
        QTRY_COMPARE(title->property("text").toString(), other);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY2(shows_start(), qPrintable(QString::number(start_x())));
    }

    // Enter commits and hands the focus back to the panel: that focus change is no second commit.
    void enter_in_the_title_sends_one_save() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        click("task-title");
        QTRY_VERIFY(find("task-title")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_End);
        for (const char key : {' ', 'n', 'o', 'w'}) QTest::keyClick(window.get(), key);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QTRY_VERIFY(find("task-panel-focus")->hasActiveFocus());
        QTest::qWait(300);
        QCOMPARE(service->count("PATCH", "/p/acme/tasks/t1"), 1u);
        QCOMPARE(last_patch(), std::string("{\"title\":\"Fix the login now\"}"));
        // Leaving the field after typing still commits.
        click("task-title");
        QTRY_VERIFY(find("task-title")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_End);
        QTest::keyClick(window.get(), '!');
        find("task-panel-focus")->forceActiveFocus();
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 2));
        QCOMPARE(last_patch(), std::string("{\"title\":\"Fix the login now!\"}"));
    }

    // Escape while typing a title abandons the typing: nothing is saved, the task's title comes
    // back and the panel stays open; Escape on the panel then closes it.
    void escape_in_the_title_drops_the_typing_and_keeps_the_panel() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QSignalSpy closing(panel.get(), &TaskPanel::close_requested);
        auto* title = find("task-title");
        click("task-title");
        QTRY_VERIFY(title->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_End);
        for (const char key : {' ', 'n', 'o'}) QTest::keyClick(window.get(), key);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Fix the login no"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(find("task-panel-focus")->hasActiveFocus());
        QCOMPARE(title->property("text").toString(), QStringLiteral("Fix the login"));
        QTest::qWait(300);
        QCOMPARE(service->count("PATCH", "/p/acme/tasks/t1"), 0u);
        QCOMPARE(closing.count(), 0);
        // The field follows the task again: a title saved from elsewhere shows.
        auto renamed = full_task();
        renamed["title"] = "Renamed elsewhere";
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", renamed}}));
        panel->commit_title(QStringLiteral("Renamed elsewhere"));
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Renamed elsewhere"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_COMPARE(closing.count(), 1);
    }

    // Delete and Backspace on the panel itself, and the trash button, only ask: the host hears of
    // the deletion once the user confirms. In the title field the keys edit the text.
    void every_delete_asks_first_and_keys_in_a_field_edit_it() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QSignalSpy asked(panel.get(), &TaskPanel::delete_requested);
        QSignalSpy closing(panel.get(), &TaskPanel::close_requested);
        const auto dialog_open = [&] {
            auto* confirm = find("task-delete-confirm");
            return confirm && confirm->isVisible();
        };
        const auto closed = [&] { return !find("task-delete-confirm"); };

        // Delete on the panel: the dialog; Escape closes it and nothing else.
        find("task-panel-focus")->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QTRY_VERIFY(dialog_open());
        QCOMPARE(find("task-delete-body")->property("text").toString(),
                 QStringLiteral("Are you sure you want to delete “Fix the login”?"));
        auto* dialog = window->findChild<QObject*>("task-delete-dialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        shoot("task-panel-delete-dialog");
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(closed());
        QCOMPARE(asked.count(), 0);
        QCOMPARE(closing.count(), 0);

        // Backspace on the panel (the keyboard is back there), then Cancel.
        QTRY_VERIFY(find("task-panel-focus")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QTRY_VERIFY(dialog_open());
        click("task-delete-cancel");
        QTRY_VERIFY(closed());
        QCOMPARE(asked.count(), 0);

        // The trash button, then Enter deletes.
        click("task-delete");
        QTRY_VERIFY(dialog_open());
        QCOMPARE(asked.count(), 0);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(closed());
        QCOMPARE(asked.count(), 1);

        // And the dialog's own button.
        click("task-delete");
        QTRY_VERIFY(dialog_open());
        click("task-delete-confirm");
        QTRY_VERIFY(closed());
        QCOMPARE(asked.count(), 2);

        // In the title field both keys edit the text and open nothing.
        click("task-title");
        QTRY_VERIFY(find("task-title")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_End);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QTest::keyClick(window.get(), Qt::Key_Home);
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QCOMPARE(find("task-title")->property("text").toString(), QStringLiteral("ix the logi"));
        QTest::qWait(100);
        QVERIFY(closed());
        QCOMPARE(asked.count(), 2);
        QCOMPARE(closing.count(), 0);
    }

    // A drop holding no regular local file (a web address, a folder, a missing path) is refused
    // and starts nothing.
    void a_drop_without_a_local_file_is_refused() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QSignalSpy taken(panel.get(), &TaskPanel::files_taken);
        QSignalSpy counted(panel->files(), &task::AttachmentList::pending_uploads_changed);
        QVERIFY(find("task-drop"));
        QVERIFY(!panel->drop_urls({QUrl("https://example.com/only-remote")}));
        QVERIFY(!panel->drop_urls({QUrl::fromLocalFile(QDir::tempPath())}));
        QVERIFY(!panel->drop_urls({QUrl::fromLocalFile(QStringLiteral("/no/such/file.png"))}));
        QCOMPARE(taken.count(), 0);
        QCOMPARE(counted.count(), 0);
        QCOMPARE(service->count("POST", "/uploads"), std::size_t(0));
    }

    // The panel goes while zen is open (the host closed the overlay or opened another task, or
    // is gone itself): the zen layer empties instead of staying over the window, whether the
    // panel's view or the panel goes first.
    void zen_goes_with_the_panel_data() {
        QTest::addColumn<bool>("view_first");
        QTest::newRow("view first") << true;
        QTest::newRow("panel first") << false;
    }
    void zen_goes_with_the_panel() {
        QFETCH(bool, view_first);
        panel = std::make_unique<TaskPanel>(service->api, project_with(true), columns(), "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        window = test_support::make_window(
            engine, "import Vuro.App\nimport Vuro.Task", 720, 640,
            "id: w; required property TaskPanel panel; property bool shown: true\n"
            "Loader { objectName: \"panel-host\"; anchors.fill: parent; active: w.shown\n"
            "  sourceComponent: Component { TaskPanelView { panel: w.panel } } }\n"
            "Loader { objectName: \"zen-layer\"; anchors.fill: parent;"
            " active: ZenLayer.view !== null; sourceComponent: ZenLayer.view }",
            {{"panel", QVariant::fromValue(panel.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready") && find("task-ready")->isVisible(), 10000);
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));

        const QPointer<QQuickItem> view(find("task-panel"));
        QVERIFY(view);
        if (view_first) {
            window->setProperty("shown", false);
            QTRY_VERIFY(!view);
            panel.reset();
        } else {
            panel.reset();
        }
        QTRY_VERIFY(!find("task-zen"));
        QVERIFY(!find("zen-layer")->property("active").toBool());
        window->setProperty("shown", false);
        QTRY_VERIFY(!view);
    }

    void the_dates_popover_takes_presets_and_typed_times() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        click("task-schedule");
        QTRY_VERIFY(find("schedule-shortcut-0"));
        shoot("task-panel-schedule");
        // The task ends in the past: while the start is edited, the calendar refuses today (after
        // the end), its preset does not.
        const auto today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        click("schedule-start");
        QVERIFY(panel->schedule()->calendar()->is_disabled(QDate::currentDate()));
        click("schedule-shortcut-0");
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QVERIFY2(last_patch().find("\"start_date\":\"" + today + "\"") != std::string::npos, last_patch().c_str());
        click("schedule-end");
        click("schedule-shortcut-0");
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 2));
        QVERIFY2(last_patch().find("\"end_date\":\"" + today + "\"") != std::string::npos, last_patch().c_str());
        click("schedule-time");
        for (const char key : {'9', '3', '0'}) QTest::keyClick(window.get(), key);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 3));
        QVERIFY2(last_patch().find("\"end_time\":\"09:30\"") != std::string::npos, last_patch().c_str());
    }

    void add_menus_assign_and_add_attributes() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QTRY_VERIFY(shown("add-assignee"));
        click("add-assignee");
        QTRY_VERIFY(find("assign-u3"));
        click("assign-u3");
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QCOMPARE(last_patch(), std::string("{\"assignee_ids\":[\"u2\",\"u3\"]}"));
        auto* chip_before = find("attribute-ty1");
        QVERIFY(chip_before);
        auto answered = full_task();
        answered["attributes"].push_back({{"id", "ty2"}, {"name", "Feature"}, {"color", "#D3E3FD"}, {"text_color", "#041E49"}});
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", answered}}));
        click("add-attribute");
        QTRY_VERIFY(find("add-attribute-ty2"));
        shoot("task-panel-attribute-menu");
        click("add-attribute-ty2");
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 2));
        QCOMPARE(last_patch(), std::string("{\"attribute_ids\":[\"ty1\",\"ty2\"]}"));
        // Only the added chip is new: the one already shown keeps its item.
        QTRY_VERIFY(find("attribute-ty2"));
        QCOMPARE(find("attribute-ty1"), chip_before);
    }

    void zen_round_trip_keeps_the_editor_item() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-description-editor"), 10000);
        auto* text_item = find("task-description-editor");
        auto* editor = panel->description_editor();
        QTRY_VERIFY(editor->editable());
        QVERIFY(!prefs::current().has_seen_zen_hint);
        // Typed in the panel: the text, its undo step and the caret go to zen and come back.
        focus_field("task-description-editor", editor);
        test_support::type_text(window.get(), QStringLiteral("Hi "));
        const QString text = text_of(editor);
        QVERIFY2(text.contains(QStringLiteral("Hi ")), qPrintable(text));
        const auto caret = editor->document().selection;
        QCOMPARE(editor->scroll_handle(), find("task-scroll"));

        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QTRY_COMPARE(text_item->parentItem(), find("zen-editor"));
        QVERIFY(editor->distraction_free());
        QCOMPARE(editor->scroll_handle(), find("task-zen-scroll"));
        QCOMPARE(text_of(editor), text);
        QVERIFY(find("zen-hint")->isVisible());
        QCOMPARE(find("zen-subtitle")->property("text").toString(), QStringLiteral("Acme · "));  // "t1": too short for an id
        shoot("task-zen-description");

        // Ctrl+. by its key: the side panel opens and the hint goes for good.
        QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(panel->zen()->properties_open());
        QVERIFY(!panel->zen()->hint_visible());
        QTRY_VERIFY(prefs::current().has_seen_zen_hint);
        shoot("task-zen-properties");
        // Escape closes the side panel first, then leaves on the next turn.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->zen()->properties_open());
        QVERIFY(panel->zen());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->zen());
        QTRY_VERIFY(!find("task-zen"));
        QCOMPARE(text_item->parentItem(), find("task-description"));
        QCOMPARE(text_item->width(), find("task-description")->width());
        QCOMPARE(text_of(editor), text);
        QVERIFY(!editor->distraction_free());
        QCOMPARE(editor->scroll_handle(), find("task-scroll"));
        QVERIFY(editor->document().selection.anchor == caret.anchor);
        QVERIFY(editor->document().selection.head == caret.head);
        focus_field("task-description-editor", editor);
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(!text_of(editor).contains(QStringLiteral("Hi ")));

        // The hint showed once: a second visit has none.
        panel->enter_zen(true);
        QTRY_VERIFY(find("task-zen"));
        QVERIFY(!find("zen-hint")->isVisible());
        shoot("task-zen-comment");
        click("zen-exit");
        QTRY_VERIFY(!panel->zen());
    }

    // Zen's footer carries the toolbar, the description's history buttons and, in comment mode,
    // the send button; the panel's own toolbar stays behind.
    void zen_footer_steps_the_history_and_sends_the_comment() {
        open();
        auto* editor = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->editable(), 10000);
        focus_field("task-description-editor", editor);
        test_support::type_text(window.get(), QStringLiteral("Hi "));
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QTRY_VERIFY(shown("zen-toolbar"));
        QVERIFY(!shown("description-toolbar"));
        QVERIFY(!shown("zen-send"));
        // One pair of history buttons: the footer's own, not the toolbar's as well.
        QVERIFY(!find_shown_in(find("zen-toolbar"), "tool-undo"));
        QVERIFY(find_shown_in(find("zen-toolbar"), "tool-bold"));
        QVERIFY(shown("zen-undo")->isEnabled());
        QVERIFY(!shown("zen-redo")->isEnabled());
        click("zen-undo");
        QTRY_VERIFY(!text_of(editor).contains(QStringLiteral("Hi ")));
        QTRY_VERIFY(shown("zen-redo")->isEnabled());
        click("zen-redo");
        QTRY_VERIFY(text_of(editor).contains(QStringLiteral("Hi ")));
        // A toolbar press in the footer formats the editor it belongs to.
        editor->core().run_action("rich_text::SelectAll");
        click("tool-bold");
        QTRY_VERIFY(editor->document().blocks.at(0).chars.front().has_mark("bold"));
        click("zen-exit");
        QTRY_VERIFY(!panel->zen());

        auto* comment = panel->comment_editor();
        panel->enter_zen(true);
        QTRY_VERIFY(find("task-zen"));
        QTRY_VERIFY(shown("zen-send"));
        QVERIFY(!shown("zen-undo"));
        focus_field("task-comment-editor", comment);
        test_support::type_text(window.get(), QString::fromUtf8("Ответ"));
        int submitted = 0;
        connect(panel->detail(), &task::TaskDetail::comment_submitted, this,
                [&](const sdk::Json&, const std::string&, const std::optional<std::string>&,
                    const std::optional<std::string>&) { ++submitted; });
        Json answer = Service::comment_json("c9");
        answer["body"] = "Ответ";
        service->set("POST", "/p/acme/tasks/t1/comments", Service::ok({{"comment", answer}}));
        click("zen-send");
        QTRY_COMPARE(submitted, 1);
        QTRY_COMPARE_WITH_TIMEOUT(text_of(comment), QString(), 10000);
        QCOMPARE(service->count("POST", "/p/acme/tasks/t1/comments"), std::size_t(1));
        shoot("task-zen-comment-footer");
        click("zen-exit");
        QTRY_VERIFY(!panel->zen());
        QTRY_VERIFY(!find("task-zen"));
    }

    // Pictures of the panel's two editors: the description in editing mode with its toolbar, a
    // selection and others' carets; the composer holding a comment with a mention.
    void pictures_of_the_panel_editors() {
        open(900, 900);
        auto* description = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(description->editable(), 10000);
        description->set_content(sdk::Json::parse(rt_test::sample_document), "");
        description->set_remote_cursors({{"Mira", "#0097b2", {1, 20}, {1, 3}}, {"Olek", "#c2185b", {4, 2}, {4, 2}}});
        focus_field("task-description-editor", description);
        description->core().document.selection = {{0, 0}, {0, 7}};
        description->core().after_change();
        QTRY_VERIFY(shown("description-toolbar"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("task-panel-description-editing");
        auto* comment = panel->comment_editor();
        focus_field("task-comment-editor", comment);
        test_support::type_text(window.get(), QString::fromUtf8("Готово, смотрите "));
        test_support::type_text(window.get(), QStringLiteral("**bold** and `code`"));
        QTRY_VERIFY(shown("comment-toolbar"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("task-panel-composer-editing");
    }

    void a_new_attribute_is_created_and_added() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        Json created{{"id", "ty9"}, {"name", "Bug"}, {"color", "#E8DEF8"}, {"text_color", "#1D192B"}};
        service->set("POST", "/p/acme/task_types", Service::ok({{"task_type", created}}));
        click("add-attribute");
        click("new-attribute");
        QTRY_VERIFY(find("attribute-name"));
        QTRY_VERIFY(find("attribute-name")->hasActiveFocus());
        QVERIFY(!find("attribute-create")->isEnabled());
        for (const char key : {' ', ' ', 'B', 'u', 'g', ' ', ' '}) QTest::keyClick(window.get(), key);
        QTRY_VERIFY(find("attribute-create")->isEnabled());
        shoot("task-panel-attribute-dialog");
        click("attribute-create");
        QVERIFY(service->wait_for("POST", "/p/acme/task_types", 1));
        QCOMPARE(task_test::body_text(service->requests("POST", "/p/acme/task_types").front()),
                 std::string("{\"name\":\"Bug\",\"color\":\"#E8DEF8\",\"text_color\":\"#1D192B\"}"));
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QCOMPARE(last_patch(), std::string("{\"attribute_ids\":[\"ty1\",\"ty9\"]}"));
        QTRY_VERIFY(!find("attribute-name") || !find("attribute-name")->isVisible());
        // The form goes with its dialog, not with the panel; a cancelled one too.
        const auto forms = [this] { return panel->findChildren<attribute_dialog::AttributeForm*>().size(); };
        QTRY_COMPARE(forms(), qsizetype(0));
        click("add-attribute");
        click("new-attribute");
        QTRY_VERIFY(find("attribute-cancel") && find("attribute-cancel")->isVisible());
        QCOMPARE(forms(), qsizetype(1));
        click("attribute-cancel");
        QTRY_VERIFY(!find("attribute-name") || !find("attribute-name")->isVisible());
        QTRY_COMPARE(forms(), qsizetype(0));
    }

    void the_header_lists_agents_and_the_picker_folds_assignees() {
        // Six agent members with runs (two active), three people assigned beside two agents.
        auto task = full_task();
        Json assignees = Json::array({Service::user_json("u2"), Service::user_json("u3"), Service::user_json("u4")});
        Json members = Json::array({Service::member_json("u2"), Service::member_json("u3"), Service::member_json("u4")});
        Json runs = Json::array();
        for (int i = 1; i <= 6; ++i) {
            const std::string id = "a" + std::to_string(i);
            auto agent = Service::user_json(id);
            agent["is_agent"] = true;
            members.push_back({{"id", "m" + id}, {"user_id", id}, {"role", "agent"}, {"user", agent}});
            if (i <= 2) assignees.push_back(agent);
            auto run = Service::run_json("r" + id);
            run["agent_id"] = id;
            run["status"] = i >= 5 ? "running" : "succeeded";
            runs.push_back(run);
        }
        task["assignees"] = assignees;
        service->answer_load(task, Json::array(), Service::default_read(), Json::array(), runs, Json::array(), members);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        // The active agents first, then member order; four shown and "+2".
        QStringList strip;
        for (const auto& row : panel->header_agents()) strip << QString::fromStdString(row.id);
        QCOMPARE(strip, QStringList({"a5", "a6", "a1", "a2"}));
        for (const auto& id : strip) QTRY_VERIFY2(find("agent-here-" + id) && find("agent-here-" + id)->isVisible(), qPrintable(id));
        QCOMPARE(find("task-agents-more")->property("text").toString(), QStringLiteral("+2"));
        QVERIFY(find("task-agents-more")->isVisible());

        // Medium width: three assignees shown (agents at work first), the rest folded.
        QTRY_VERIFY(find("more-assignees") && find("more-assignees")->isVisible());
        QCOMPARE(panel->folded_assignees().size(), 2);
        click("more-assignees");
        QTRY_VERIFY(find("folded-assignees"));
        for (const auto& row : panel->folded_assignees())
            QVERIFY(find("folded-" + QString::fromStdString(row.id)));
        shoot("task-panel-agents-folded");

        // The stack holds the folded ones' stack items, in their order, and follows them row by
        // row: unassigning one removes its row (and its avatar), never resetting the list.
        auto* stack = panel->folded_stack_model();
        const int avatar_role = stack->roleNames().key("avatar");
        const int id_role = stack->roleNames().key("person_id");
        QCOMPARE(stack->rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto& folded = panel->folded_assignees()[std::size_t(i)];
            QCOMPARE(stack->data(stack->index(i), id_role).toString(), QString::fromStdString(folded.id));
            QVERIFY(folded.stack_avatar.has_value());
            const auto shown = stack->data(stack->index(i), avatar_role).value<avatar::PersonAvatar>();
            QCOMPARE(shown.name, folded.stack_avatar->name);
            QVERIFY(shown.ring);
        }
        QTRY_VERIFY(find("stack-avatar-1"));
        const auto gone = panel->folded_assignees().back().id;
        auto after = task;
        auto& left = after["assignees"];
        for (auto it = left.begin(); it != left.end(); ++it)
            if ((*it)["id"] == gone) {
                left.erase(it);
                break;
            }
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", after}}));
        QSignalSpy removed(stack, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(stack, &QAbstractItemModel::modelReset);
        panel->toggle_assignee(QString::fromStdString(gone));
        QTRY_COMPARE(stack->rowCount(), 1);
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QTRY_VERIFY(!find("stack-avatar-1"));
        QVERIFY(find("stack-avatar-0"));
        QCOMPARE(stack->rowCount(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);
    }

    // The description is editable only once the load reply has filled it, and only with the
    // ability "tasks_description" granted.
    void the_description_is_editable_after_the_load_by_the_ability_data() {
        QTest::addColumn<QString>("ability");  // JSON of the ability's value; empty: no such key
        QTest::addColumn<bool>("editable");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("all") << "\"all\"" << true;
        QTest::newRow("own") << "\"own\"" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("none") << "\"none\"" << false;
        QTest::newRow("missing") << "" << false;
    }
    void the_description_is_editable_after_the_load_by_the_ability() {
        QFETCH(QString, ability);
        QFETCH(bool, editable);
        auto project = project_with(true);
        project.abilities->erase("tasks_description");
        if (!ability.isEmpty()) project.abilities->emplace("tasks_description", sdk::Json::parse(ability.toStdString()));
        // The board's copy of the card: a title, an empty description, no load reply yet.
        sdk::Task card;
        card.id = "t1";
        card.title = "From the board";
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", full_task()}}).after(std::chrono::milliseconds(400)));
        panel = std::make_unique<TaskPanel>(service->api, project, columns(), "t1", card, task::TaskDetailOptions{&hub});
        auto* description = panel->description_editor();
        QVERIFY(!description->editable());
        QVERIFY(!description->editing());
        QCOMPARE(text_of(description), QString());
        QVERIFY(panel->comment_editor()->editable());
        QCOMPARE(description->placeholder(), QString::fromUtf8("Description… ## for a heading, - for a list, @ to mention"));
        QCOMPARE(panel->comment_editor()->placeholder(), QString::fromUtf8("Write a comment…"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_loaded(), 10000);
        QCOMPARE(description->editable(), editable);
        QCOMPARE(text_of(description), QStringLiteral("The login form forgets the user name after a failed try."));
        QCOMPARE(description->core().mention_people.size(), std::size_t(2));
        QCOMPARE(panel->comment_editor()->core().mention_people.size(), std::size_t(2));
        // The picker draws each person's own avatar.
        const auto users = panel->detail()->member_users();
        QCOMPARE(users.size(), std::size_t(2));
        for (std::size_t i = 0; i < users.size(); ++i) {
            const auto shown = description->core().mention_people[i].avatar.value<avatar::PersonAvatar>();
            QCOMPARE(shown, avatar::user_avatar(users[i], 22.0 * ui::scale()));
            QCOMPARE(shown.color, avatar::user_color(users[i]));
        }
        // A later record does not replace what the editor holds.
        auto changed = full_task();
        changed["body"] = "Changed elsewhere.";
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", changed}}));
        panel->retry();
        QTRY_COMPARE(panel->description_text(), QStringLiteral("Changed elsewhere."));
        QCOMPARE(text_of(description), QStringLiteral("The login form forgets the user name after a failed try."));
    }

    // Both editors take keys in English and Russian; the description saves one PATCH after two
    // seconds of quiet and one at once when the focus leaves; Submit sends only through a sender.
    void typing_in_the_description_and_the_composer() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-description-editor"), 10000);
        auto* description = panel->description_editor();
        auto* comment = panel->comment_editor();
        QTRY_VERIFY(description->editable());
        QVERIFY(!find_shown_in(window->contentItem(), "description-toolbar"));
        focus_field("task-description-editor", description);
        QVERIFY(description->editing());
        QTRY_VERIFY(shown("description-toolbar"));
        const auto before = patch_count();
        test_support::type_text(window.get(), QStringLiteral("Bug "));
        test_support::type_text(window.get(), QString::fromUtf8("жук "));
        QVERIFY2(text_of(description).contains(QString::fromUtf8("Bug жук ")), qPrintable(text_of(description)));
        QTest::qWait(1000);
        QCOMPARE(patch_count(), before);  // still typing
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", before + 1));
        QVERIFY2(last_patch().find("body_doc") != std::string::npos, last_patch().c_str());
        QVERIFY(last_patch().find("Bug жук") != std::string::npos);

        // Typing again, then into the composer at once: the blur saves now.
        test_support::type_text(window.get(), QStringLiteral("x"));
        focus_field("task-comment-editor", comment);
        QTRY_COMPARE_WITH_TIMEOUT(patch_count(), before + 2, 1500);
        QVERIFY(last_patch().find("Bug жук x") != std::string::npos);
        test_support::type_text(window.get(), QStringLiteral("Hello "));
        test_support::type_text(window.get(), QString::fromUtf8("Привет"));
        QCOMPARE(text_of(comment), QString::fromUtf8("Hello Привет"));
        QTRY_VERIFY(shown("comment-toolbar"));
        QCOMPARE(panel->comment_tools()->history_buttons(), false);
        QCOMPARE(panel->description_tools()->history_buttons(), true);

        // Submit sends the comment; the text stays, read-only, until the answer, which empties it.
        int submitted = 0;
        std::string plain = "none";
        connect(panel->detail(), &task::TaskDetail::comment_submitted, this,
                [&](const sdk::Json&, const std::string& text, const std::optional<std::string>&,
                    const std::optional<std::string>&) {
                    ++submitted;
                    plain = text;
                });
        Json sent = Service::comment_json("c9");
        sent["body"] = "Hello Привет";
        service->set("POST", "/p/acme/tasks/t1/comments", Service::ok({{"comment", sent}}).after(std::chrono::milliseconds(600)));
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(submitted, 1);
        QCOMPARE(plain, std::string());  // a new comment carries no plain text
        QVERIFY(panel->comment_sending());
        QVERIFY(!panel->comment_editor()->editable());
        QCOMPARE(text_of(comment), QString::fromUtf8("Hello Привет"));
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);  // waiting: nothing more
        QCOMPARE(submitted, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->comment_sending(), 10000);
        QCOMPARE(text_of(comment), QString());
        QVERIFY(panel->comment_editor()->editable());
        QCOMPARE(panel->detail()->comments().back().id, std::string("c9"));
        QCOMPARE(service->count("POST", "/p/acme/tasks/t1/comments"), std::size_t(1));

        // A failed send keeps what was typed.
        service->set("POST", "/p/acme/tasks/t1/comments", Service::fail(500, "down"));
        QTRY_VERIFY(comment->focused());
        test_support::type_text(window.get(), QStringLiteral("Again"));
        QTRY_COMPARE(text_of(comment), QStringLiteral("Again"));
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(service->wait_for("POST", "/p/acme/tasks/t1/comments", 2));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->comment_sending(), 10000);
        QCOMPARE(text_of(comment), QStringLiteral("Again"));
        QVERIFY(panel->comment_editor()->editable());
        QCOMPARE(patch_count(), before + 2);
    }

    // A picture pasted into either editor becomes a file of the task, named by the paste's time.
    void a_pasted_picture_is_attached_from_either_editor_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("description") << "task-description-editor";
        QTest::newRow("composer") << "task-comment-editor";
    }
    void a_pasted_picture_is_attached_from_either_editor() {
        QFETCH(QString, field);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        auto* editor = field == "task-comment-editor" ? panel->comment_editor() : panel->description_editor();
        QSignalSpy taken(panel.get(), &TaskPanel::files_taken);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(picture);
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        focus_field(field, editor);
        const auto before = rich_text::RichDocument::to_json(editor->document().blocks);
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(taken.count(), 1);
        const auto names = taken.at(0).at(0).toStringList();
        QCOMPARE(names.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^image-\\d{8}-\\d{6}\\.png$")).match(names[0]).hasMatch(),
                 qPrintable(names[0]));
        QVERIFY(rich_text::RichDocument::to_json(editor->document().blocks) == before);  // nothing inserted
    }

    // Ctrl+V on the panel itself attaches the clipboard's picture; pasted into the title, a
    // picture is attached and no text arrives, while a plain text is pasted as text.
    void ctrl_v_attaches_pictures_on_the_panel_and_the_title() {
        open();
        root::install_window_input(window.get());
        QTRY_VERIFY_WITH_TIMEOUT(panel->description_editor()->editable(), 10000);
        QSignalSpy taken(panel.get(), &TaskPanel::files_taken);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(picture);
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        find("task-panel-focus")->forceActiveFocus();
        QTRY_VERIFY(find("task-panel-focus")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(taken.count(), 1);

        auto* title = find("task-title");
        title->forceActiveFocus();
        QTRY_VERIFY(title->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_End);
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(taken.count(), 2);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Fix the login"));

        QGuiApplication::clipboard()->setText(QStringLiteral(" now"));
        QTRY_VERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Fix the login now"));
        QCOMPARE(taken.count(), 2);
        // Ctrl+V with a text on the clipboard and the panel focused attaches nothing.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(find("task-panel-focus")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(taken.count(), 2);
    }

    // A pasted picture says so in a notice; without "tasks_description" the paste is refused with
    // a warning and nothing is attached.
    void a_picture_paste_is_announced_and_refused_to_readers() {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(picture);
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        auto& toasts = kit::Toasts::instance();
        for (const bool allowed : {true, false}) {
            open(720, 640, allowed);
            QTRY_VERIFY_WITH_TIMEOUT(panel->description_loaded(), 10000);
            QSignalSpy taken(panel.get(), &TaskPanel::files_taken);
            const int kind = int(allowed ? kit::Toasts::Kind::Info : kit::Toasts::Kind::Warning);
            const QString text = QString::fromStdString(i18n::translate(allowed ? "task.pasted_image" : "task.paste_not_allowed"));
            auto shown = [&] {
                return std::any_of(toasts.records().begin(), toasts.records().end(),
                                   [&](const kit::Toast& t) { return t.kind == kind && t.text == text; });
            };
            while (!toasts.records().empty()) toasts.dismiss(toasts.records().front().id);
            QVERIFY(panel->paste_images());
            QTRY_VERIFY(shown());
            if (allowed) QTRY_COMPARE(taken.count(), 1);
            QVERIFY(test_support::wait_for_frame(window.get()));
            QCOMPARE(taken.count(), allowed ? 1 : 0);
        }
    }

    // Below the comment field: its toolbar, focus mode, the send keys and the Send pill, which
    // sends what was typed. The field's border shows the keyboard; a long comment scrolls inside
    // a field at most 260 high.
    void the_composer_row_sends_and_the_field_scrolls() {
        open(720, 640);
        auto* comment = panel->comment_editor();
        QTRY_VERIFY_WITH_TIMEOUT(comment->editable(), 10000);
        QTRY_VERIFY(shown("task-composer-row"));
        auto* send = shown("send");
        QVERIFY(send);
        QCOMPARE(send->height(), 32 * ui::scale());
        QCOMPARE(send->property("radius").toDouble(), 16 * ui::scale());
        QCOMPARE(shown("comment-send-keys")->property("text").toString(), QString::fromUtf8("Ctrl ↵"));
        QVERIFY(shown("comment-toolbar"));
        auto* field = find("comment-field");
        const auto& theme = kit::Theme::instance();
        QCOMPARE(field->property("border").value<QObject*>()->property("color").value<QColor>().rgba(),
                 theme.color("input.border").rgba());
        focus_field("task-comment-editor", comment);
        QTRY_COMPARE(field->property("border").value<QObject*>()->property("color").value<QColor>().rgba(),
                     theme.color("ring").rgba());
        test_support::type_text(window.get(), QStringLiteral("Sent by the pill"));
        QTRY_COMPARE(text_of(comment), QStringLiteral("Sent by the pill"));
        int submitted = 0;
        connect(panel->detail(), &task::TaskDetail::comment_submitted, this,
                [&](const sdk::Json&, const std::string&, const std::optional<std::string>&,
                    const std::optional<std::string>&) { ++submitted; });
        click("send");
        QTRY_COMPARE(submitted, 1);

        // Forty lines: the field stops at 260 and its content scrolls.
        QTRY_VERIFY_WITH_TIMEOUT(comment->editable(), 10000);
        sdk::Json doc{{"type", "doc"}, {"content", sdk::Json::array()}};
        for (int i = 0; i < 40; ++i)
            doc["content"].push_back({{"type", "paragraph"},
                                      {"content", sdk::Json::array({{{"type", "text"}, {"text", "line"}}})}});
        comment->set_content(doc, "");
        QTRY_COMPARE(field->height(), 260 * ui::scale());
        auto* scroll = find("task-comment-scroll");
        QVERIFY(scroll->property("contentHeight").toDouble() > scroll->height());
        QVERIFY(find("task-scroll")->height() > 0);

        // Focus mode from the row takes the comment.
        click("comment-zen");
        QTRY_VERIFY(panel->zen());
        QVERIFY(panel->zen()->is_comment());
        panel->leave_zen();
        QTRY_VERIFY(!panel->zen());
    }

    // The description's box stands out by 10 on either side (its text lines up with the
    // heading) and, empty and writable, is filled under the pointer; while it is edited its bar
    // shows the toolbar and how the text is saved.
    void the_description_box_and_its_bar() {
        auto task = full_task();
        task["body"] = "";
        service->answer_load(task);
        open();
        auto* description = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(description->editable(), 10000);
        QTRY_VERIFY(shown("description-box"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* box = shown("description-box");
        auto* heading = find("task-description-heading");
        QCOMPARE(box->mapToScene({0, 0}).x(), heading->mapToScene({0, 0}).x() - 10 * ui::scale());
        QCOMPARE(box->property("color").value<QColor>().alpha(), 0);
        QTest::mouseMove(window.get(), centre_of(box));
        QTRY_VERIFY(box->property("color").value<QColor>().alpha() > 0);
        QVERIFY(!shown("task-description-bar"));
        focus_field("task-description-editor", description);
        QTRY_VERIFY(shown("task-description-bar"));
        QTRY_COMPARE(shown("task-description-bar")->opacity(), 1.0);
        QCOMPARE(shown("task-save-hint")->property("text").toString(),
                 QStringLiteral("Saved when the field loses focus, or with Ctrl ↵"));
        QVERIFY(shown("description-toolbar"));
        shoot("task-panel-description-bar");
    }

    // Leaving focus mode hands the keyboard back to the panel's editor and scrolls the panel so
    // that its caret shows.
    void leaving_zen_reveals_the_caret_in_the_panel() {
        open(720, 480);
        auto* description = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(description->editable(), 10000);
        sdk::Json doc{{"type", "doc"}, {"content", sdk::Json::array()}};
        for (int i = 0; i < 60; ++i)
            doc["content"].push_back({{"type", "paragraph"},
                                      {"content", sdk::Json::array({{{"type", "text"}, {"text", "line"}}})}});
        description->set_content(doc, "");
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QTRY_VERIFY(description->focused());
        description->core().document.selection = {{59, 4}, {59, 4}};
        description->core().after_change();
        auto* scroll = find("task-scroll");
        scroll->setProperty("contentY", 0);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->zen());
        QTRY_VERIFY(description->focused());
        QVERIFY(!find("task-panel-focus")->hasActiveFocus());
        QTRY_VERIFY(scroll->property("contentY").toDouble() > 0);
        // The caret's line is inside the visible part of the body.
        auto* editor = find("task-description-editor");
        const double bottom = editor->mapToItem(scroll, {0, editor->height()}).y();
        QVERIFY2(bottom > 0 && bottom < scroll->height() + 200 * ui::scale(), qPrintable(QString::number(bottom)));
    }

    // Ctrl+K in the description opens the link dialog over the selection. The dialog's input
    // takes the keyboard, so the description is blurred for real, and it keeps its editing mode
    // only because the open dialog is counted by then. Enter saves the link and the description
    // has the keyboard again, still editing; moving to another field afterwards does leave it.
    void the_link_dialog_links_the_selection() {
        open();
        auto* editor = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->editable(), 10000);
        QVERIFY(editor->has_editing_mode());
        focus_field("task-description-editor", editor);
        QVERIFY(editor->editing());
        editor->core().run_action("rich_text::SelectAll");
        test_support::type_text(window.get(), QStringLiteral("see docs"));
        QTest::keyClick(window.get(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QSignalSpy asked(panel.get(), &TaskPanel::link_dialog_requested);
        QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(asked.count(), 1);
        // The dialog is a popup of the window, found as an object.
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = window->findChild<QObject*>(QStringLiteral("link-dialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(find("link-input") && find("link-input")->hasActiveFocus());
        QTRY_VERIFY(!editor->focused());  // the blur happened
        QVERIFY(editor->editing());
        test_support::type_text(window.get(), QStringLiteral(" example.com "));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(!dialog);  // closed and gone with its form
        QTRY_VERIFY(editor->focused());
        QVERIFY(editor->editing());
        QCOMPARE(editor->document().blocks.size(), size_t{1});
        const auto& chars = editor->document().blocks.at(0).chars;
        QVERIFY(!chars.front().has_mark("link"));
        const auto* link = chars.back().first_mark("link");
        QVERIFY(link);
        QCOMPARE(link->attrs.value("href", ""), std::string("https://example.com"));
        // Without a dialog, the same kind of blur ends editing.
        focus_field("task-comment-editor", panel->comment_editor());
        QTRY_VERIFY(!editor->editing());
    }

    void the_composer_shows_whom_it_answers() {
        auto guest = Service::comment_json("c1", "");
        guest["guest_name"] = "Visitor";
        service->answer_load(full_task(), Json::array({guest, Service::comment_json("c2", "u2")}));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QVERIFY(!find("task-composer-mode")->isVisible());
        QSignalSpy cleared(panel.get(), &TaskPanel::composer_cleared);

        panel->reply_to("c1");
        QTRY_VERIFY(find("task-composer-mode")->isVisible());
        QCOMPARE(find("task-composer-mode-text")->property("text").toString(), QStringLiteral("Replying to Visitor"));
        shoot("task-panel-replying");
        click("cancel-reply");
        QTRY_COMPARE(panel->composer_mode(), 0);
        QCOMPARE(cleared.count(), 0);  // a reply keeps what was typed

        panel->edit_comment("c2");
        QTRY_COMPARE(find("task-composer-mode-text")->property("text").toString(), QStringLiteral("Editing a comment"));
        click("cancel-reply");
        QTRY_COMPARE(panel->composer_mode(), 0);
        QCOMPARE(cleared.count(), 1);  // an edit empties the editor

        panel->reply_to("missing");
        QCOMPARE(panel->composer_mode(), 0);

        // Zen comment mode quotes the answered comment; the panel's composer only says so.
        panel->reply_to("c2");
        panel->enter_zen(true);
        QTRY_VERIFY(find("zen-reply-quote") && find("zen-reply-quote")->isVisible());
        QCOMPARE(find("zen-reply-author")->property("text").toString(), panel->reply_name());
        QVERIFY(!panel->reply_name().isEmpty());
        QCOMPARE(find("zen-reply-text")->property("text").toString(), QStringLiteral("text c2"));
        QVERIFY(find("task-comment-away")->isVisible());
        QVERIFY(!find("comment-field")->isVisible());
        shoot("task-zen-reply");
        panel->leave_zen();
        QTRY_VERIFY(!find("task-zen"));
        QVERIFY(!find("task-comment-away")->isVisible());
    }

    void zen_shows_the_save_state_and_the_peers() {
        bool saving = true;
        std::vector<task_zen::Peer> peers{{"élise dupont", "#1E88E5"}, {"Bo", "not a colour"}, {"", "#43A047"}};
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        panel->set_description_status(
            {.live = [] { return true; }, .saving = [&] { return saving; }, .peers = [&] { return peers; }});
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QCOMPARE(find("zen-save-text")->property("text").toString(), QStringLiteral("Saving…"));
        QTRY_VERIFY(find("zen-peer-2"));
        QCOMPARE(panel->zen()->peers().size(), 3u);
        const auto& first = panel->zen()->peers()[0];
        QCOMPARE(first.initials, QStringLiteral("ÉD"));
        QCOMPARE(first.color.name(), QStringLiteral("#1e88e5"));
        QVERIFY(!panel->zen()->peers()[1].color.isValid());
        shoot("task-zen-peers");

        saving = false;
        peers.clear();
        panel->description_status_updated();
        QTRY_COMPARE(find("zen-save-text")->property("text").toString(), QStringLiteral("Saved"));
        QTRY_VERIFY(!find("zen-peers")->isVisible());
        panel->leave_zen();
        QTRY_VERIFY(!find("task-zen"));

        // Comment mode has neither.
        saving = true;
        peers = {{"Anna", "#1E88E5"}};
        panel->enter_zen(true);
        QTRY_VERIFY(find("task-zen"));
        QVERIFY(!find("zen-save-state")->isVisible());
        QVERIFY(!panel->zen()->saving());
        QVERIFY(panel->zen()->peers().empty());
        panel->set_description_status({});  // the functions read this test's locals
    }

    // The host may release the panel while its view is still up (the overlay closing): the
    // view's bindings must not read the gone panel.
    void the_view_outlives_its_panel_quietly() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|of null")));
        panel.reset();
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCoreApplication::processEvents();
        window.reset();
    }

    void the_status_menu_checks_the_task_column_and_moves_it() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QSignalSpy moved(panel.get(), &TaskPanel::move_requested);
        // The button carries the column's chip and a chevron.
        QTRY_VERIFY(find("task-status-dot-c1") && find("task-status-dot-c1")->isVisible());
        QVERIFY(find("task-status-chevron")->isVisible());
        click("task-status");
        QTRY_VERIFY(find("menu-row-1"));
        // Every column in order, each its chip; the check mark on the task's column only.
        QVERIFY(find("task-status-option-dot-c1"));
        QVERIFY(find("task-status-option-done-c2")->isVisible());
        QVERIFY(find("menu-row-check-0")->isVisible());
        QVERIFY(!find("menu-row-check-1")->isVisible());
        QTest::qWait(300);  // past the menu's entrance
        shoot("task-panel-status-menu");
        click("menu-row-1");
        QTRY_COMPARE(moved.count(), 1);
        QCOMPARE(moved.front().front().toString(), QStringLiteral("c2"));
        // The current column too asks for the move.
        click("task-status");
        QTRY_VERIFY(find("menu-row-0") && find("menu-row-0")->isVisible());
        click("menu-row-0");
        QTRY_COMPARE(moved.count(), 2);
        QCOMPARE(moved.back().front().toString(), QStringLiteral("c1"));
    }

    // The zen properties sum the pull requests up: the open one first, else the merged one, in
    // its state's colours.
    void the_zen_properties_show_the_pull_request_summary() {
        const auto pull_request = [](const char* id, const char* state) {
            return Json{{"id", id},          {"task_id", "t1"}, {"provider", "github"}, {"number", 1},
                        {"label", std::string("repo#") + id}, {"state", state}, {"is_synced", false}};
        };
        auto task = full_task();
        task["pull_requests"] = Json::array({pull_request("1", "closed"), pull_request("2", "merged")});
        service->answer_load(task);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QTRY_VERIFY(panel->pull_request_summary().value("label").toString() == QStringLiteral("repo#2"));
        QVERIFY(!shown("pull-request-summary"));  // not in the panel's own properties
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(panel->zen()->properties_open());
        QTRY_VERIFY(shown("pull-request-summary"));
        auto* chip = shown("pull-request-summary");
        QCOMPARE(chip->property("label").toString(), QStringLiteral("repo#2"));
        QCOMPARE(chip->property("others").toInt(), 1);
        QCOMPARE(chip->property("icon").toString(), QStringLiteral("git-merge"));
        // Merged: the icon in the green accent, the same colour at 16 % of its alpha behind, the
        // label in the text colour.
        const auto icon = chip->property("icon_color").value<QColor>();
        const auto fill = chip->property("color").value<QColor>();
        QCOMPARE(fill.rgb(), icon.rgb());
        QVERIFY(qAbs(fill.alphaF() - icon.alphaF() * 0.16f) < 0.01f);
        QVERIFY(chip->property("text_color").value<QColor>() != icon);
        shoot("task-zen-pull-requests");
        panel->leave_zen();
        QTRY_VERIFY(!find("task-zen"));
    }

    void the_status_menu_is_closed_to_those_who_may_not_move() {
        open(720, 640, false);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QTRY_VERIFY(find("task-status-dot-c1") && find("task-status-dot-c1")->isVisible());
        click("task-status");
        QTest::qWait(200);
        QVERIFY(!find("menu-row-0"));
    }

    void the_dial_opens_at_the_click_and_clear_always_sends() {
        auto task = full_task();
        task["priority"] = 0;
        service->answer_load(task);
        open(1000);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY(shown("task-priority-chip"));
        auto* chip = shown("task-priority-chip");
        // Pressed off its centre: the dial is centred on that point, not on the chip's corner.
        const QPoint at = chip->mapToScene(QPointF(chip->width() - 3, 4)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(panel->dial_open());
        const double margin = 82 * ui::scale();
        QCOMPARE(panel->dial_center(), QPointF(std::clamp<double>(at.x(), margin, 1000 - margin),
                                               std::clamp<double>(at.y(), margin, 640 - margin)));
        // The clear beside the chip sends 0 though the task has no priority, and leaves the dial.
        panel->clear_priority();
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QCOMPARE(last_patch(), std::string("{\"priority\":0}"));
        QVERIFY(panel->dial_open());
    }

    void the_panel_is_a_key_context_and_zen_takes_the_properties() {
        open(1000);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        const auto chain = kit::Keymap::instance().chain_for(find("task-panel-focus"));
        QVERIFY(std::any_of(chain.begin(), chain.end(), [](const kit::KeyContext* c) { return c->name() == "TaskPanel"; }));
        QVERIFY(find("task-side")->isVisible());
        panel->enter_zen(false);
        QTRY_VERIFY(!find("task-side")->isVisible());
        QVERIFY(!find("task-properties")->isVisible());
        QVERIFY(find("task-description-away")->isVisible());
        // The zen view is a key context of its own, and its key hints are chips, not text.
        QTRY_VERIFY(find("task-zen"));
        const auto zen_chain = kit::Keymap::instance().chain_for(find("task-zen"));
        QVERIFY(std::any_of(zen_chain.begin(), zen_chain.end(),
                            [](const kit::KeyContext* c) { return c->name() == "TaskZen"; }));
        QVERIFY(find("zen-exit-hint-key-0"));
        QCOMPARE(find("zen-exit")->property("text").toString(), QString::fromStdString(i18n::translate("task.zen_exit")));
        panel->leave_zen();
        QTRY_VERIFY(find("task-side")->isVisible());
        // A panel released before its root: the root no longer names a context that is gone.
        window.reset();
        QObject root;
        panel->attach_keys(&root);
        QCOMPARE(kit::Keymap::instance().chain_for(&root).size(), std::size_t(1));
        panel.reset();
        QVERIFY(kit::Keymap::instance().chain_for(&root).empty());
    }

    void the_composer_sits_below_the_scroll() {
        open(720, 480);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* scroll = find("task-scroll");
        auto* composer = find("task-composer");
        QVERIFY(composer->isVisible());
        panel->reply_to("missing");  // nothing: the composer keeps its height
        const double scroll_bottom = scroll->mapToScene(QPointF(0, scroll->height())).y();
        const double composer_top = composer->mapToScene(QPointF(0, 0)).y();
        QVERIFY2(scroll_bottom <= composer_top + 0.5, qPrintable(QString("%1 %2").arg(scroll_bottom).arg(composer_top)));
        QVERIFY(composer->height() > 0);
    }

    void the_title_has_its_author_line_and_the_description_its_heading() {
        auto task = full_task();
        task["creator"] = Service::user_json("u3");
        task["creator"]["display_name"] = "Ada <b>Lovelace</b>";
        task["created_at"] = "2020-01-05T09:30:00Z";
        task["parent"] = {{"id", "t0"}, {"title", "Epic"}, {"column_id", "c1"}};
        service->answer_load(task);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QTRY_VERIFY(find("task-author")->isVisible());
        QCOMPARE(find("task-author-name")->property("text").toString(), QStringLiteral("Ada <b>Lovelace</b>"));
        const auto local = QDateTime(QDate(2020, 1, 5), QTime(9, 30), Qt::UTC).toLocalTime();
        QCOMPARE(find("task-created")->property("text").toString(),
                 QStringLiteral("· ") + local.toString(QStringLiteral("dd.MM.yyyy, HH:mm")));
        QCOMPARE(find("task-parent-title")->property("text").toString(), QStringLiteral("Epic"));
        QTRY_VERIFY(find("task-description-heading")->isVisible());
        shoot("task-panel-author");
        click("task-description-zen");
        QTRY_VERIFY(panel->zen());
        QVERIFY(!panel->zen()->is_comment());
        panel->leave_zen();
    }

    void an_empty_description_is_left_out_for_readers() {
        auto task = full_task();
        task["body"] = " \n ";
        service->answer_load(task);
        open(720, 640, false);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QTRY_VERIFY(panel->description_loaded());
        QVERIFY(panel->description_empty());
        QVERIFY(!find("task-description-block")->isVisible());
        // A list item without text is not empty.
        auto listed = task;
        listed["body_doc"] = Json::parse(R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]})");
        service->answer_load(listed);
        panel->retry();
        QTRY_VERIFY(!panel->description_empty());
        QTRY_VERIFY(find("task-description-block")->isVisible());
        QVERIFY(!find("task-description-edit")->isVisible());
    }

    void the_wide_summary_shows_cards_and_the_assign_button() {
        auto task = full_task();
        task["assignees"] = Json::array();
        service->answer_load(task, Json::array(), Service::default_read(), Json::array(), Json::array(), Json::array(),
                             Json::array({Service::member_json("u2"), Service::member_json("u3")}));
        open(1000);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        // No assignee yet: the summary's button still reads "Assign".
        QTRY_VERIFY(find("task-properties-wide")->isVisible());
        QTRY_VERIFY(shown("add-assignee"));
        QCOMPARE(shown("add-assignee")->property("text").toString(), QStringLiteral("Assign"));
        click("add-assignee");
        QTRY_VERIFY(find("assign-u2"));
        // Menu rows carry 20 px avatars.
        for (const auto& row : panel->people_candidates())
            QCOMPARE(row.avatar.size, 20 * ui::scale());
        click("assign-u2");
        QTRY_VERIFY(shown("assignee-card-u2"));
        QCOMPARE(shown("assignee-status-u2")->property("text").toString(), QStringLiteral("member"));
        shoot("task-panel-wide-summary");
    }

    void the_attribute_menu_separates_the_new_one() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        click("add-attribute");
        QTRY_VERIFY(find("add-attribute-ty2"));
        QVERIFY(find("add-attribute-separator")->isVisible());
        QVERIFY(find("new-attribute")->isVisible());
    }

    void overdue_is_worked_out_again_at_midnight() {
        auto task = full_task();
        task["end_date"] = "2030-01-05";
        service->answer_load(task);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QDateTime now(QDate(2030, 1, 5), QTime(23, 59, 59, 800));
        panel->set_clock([&] { return now; });
        QVERIFY(!panel->overdue());
        QVERIFY(panel->midnight_timer_interval() > 0 && panel->midnight_timer_interval() < 1000);
        QSignalSpy dates(panel.get(), &TaskPanel::dates_changed);
        now = QDateTime(QDate(2030, 1, 6), QTime(0, 0, 1));
        QVERIFY(dates.wait(3000));
        QVERIFY(panel->overdue());
        // Armed again for the next night.
        QVERIFY(panel->midnight_timer_interval() > 23 * 3600 * 1000);
        QCOMPARE(shown("task-schedule")->height(), 24 * ui::scale());
        panel->set_clock({});
    }

    // The one copy path: plain text on the clipboard and a success toast in the user's language.
    void copying_writes_plain_text_and_a_success_toast() {
        const struct {
            const char* locale;
            std::string text;
            QString toast;
        } cases[] = {
            {"en", "https://vuro.test/p/acme/tasks/t1", "Copied"},
            {"ru", "<b>not markup</b>", QString::fromUtf8("Скопировано")},
            {"en", "", "Copied"},  // an empty text is still copied, and said so
        };
        auto* board = QGuiApplication::clipboard();
        QVERIFY(board);
        auto& toasts = kit::Toasts::instance();
        for (const auto& c : cases) {
            i18n::set_current_locale(c.locale);
            board->setText("before");
            const auto shown = toasts.count();
            clipboard::copy_with_toast(c.text);
            QCOMPARE(board->text(), QString::fromStdString(c.text));
            QVERIFY(!board->mimeData()->hasHtml());
            QCOMPARE(toasts.count(), shown + 1);
            QCOMPARE(toasts.records().back().kind, int(kit::Toasts::Kind::Success));
            QCOMPARE(toasts.records().back().text, c.toast);
        }
        i18n::set_current_locale("en");
        // The header's id button copies through it.
        open();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        click("task-id");
        QTRY_COMPARE(board->text(), QStringLiteral("t1"));
    }

    // The list rows as their owners draw them: ids, the highlight, the tick, and what a click hands over.
    void the_list_rows_draw_their_builders() {
        window = test_support::make_window(
            engine, "import Vuro.App\nimport Vuro.Task", 480, 320,
            "id: w; required property var change; required property var candidate\n"
            "property string cancelled; property real toggled: -1\n"
            "Column { width: parent.width\n"
            "  PendingChangeRow { width: parent.width; change: w.change; onCancelled: (type) => w.cancelled = type }\n"
            "  PullRequestCandidateRow { candidate: w.candidate; onToggled: (number) => w.toggled = number } }",
            {{"change", QVariant::fromValue(list_rows::pending_change_row("email", "new@example.org"))},
             {"candidate", QVariant::fromValue(list_rows::candidate_row("Fix the login", "fix/login", 42, {42}))}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(test_support::wait_for_frame(window.get()));
        click("cancel-email");
        QTRY_COMPARE(window->property("cancelled").toString(), QStringLiteral("email"));
        QVERIFY(find("pull-request-pick-42")->property("checked").toBool());
        click("pull-request-pick-42");
        QTRY_COMPARE(window->property("toggled").toDouble(), 42.0);
        shoot("task-list-rows");
    }

    void without_abilities_nothing_is_offered() {
        open(720, 640, false);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QVERIFY(!find("task-delete")->isVisible());
        QVERIFY(!find("unset-ty1")->isVisible());
        QVERIFY(!find("add-attribute")->isVisible());
        QVERIFY(find("task-dates-text")->isVisible());
        // The priority is shown as its badge alone, not as a greyed control, and a press on it
        // opens nothing.
        QTRY_VERIFY(shown("priority-bars"));
        QVERIFY(!find("task-priority-chip"));
        QCOMPARE(shown("priority-bars")->parentItem()->opacity(), 1.0);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          shown("priority-bars")->mapToScene(QPointF(4, 4)).toPoint());
        QTest::qWait(100);
        QVERIFY(!panel->dial_open());
        QSignalSpy asked(panel.get(), &TaskPanel::delete_requested);
        find("task-panel-focus")->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QTest::qWait(100);
        QVERIFY(!find("task-delete-confirm"));
        QCOMPARE(asked.count(), 0);
        // A commit without the ability changes neither the dial nor the task, and sends nothing.
        panel->open_dial(QPointF(300, 300), QSizeF(720, 640));
        QVERIFY(panel->dial_open());
        const auto dial = panel->dial();
        panel->commit_priority(3);
        panel->commit_priority(0);
        QVERIFY(panel->dial() == dial);
        QCOMPARE(panel->priority(), 7);
        QCOMPARE(panel->detail()->task()->priority, 7);
        QTest::qWait(100);
        QCOMPARE(patch_count(), 0u);
    }

    // The chip opens the dial from the keyboard too, centred on the chip's bottom-left corner.
    void the_priority_chip_opens_the_dial_from_the_keyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }
    void the_priority_chip_opens_the_dial_from_the_keyboard() {
        QFETCH(int, key);
        open(1000);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready")->isVisible(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY(shown("task-priority-chip"));
        auto* chip = shown("task-priority-chip");
        chip->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chip->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key(key));
        QTRY_VERIFY(panel->dial_open());
        const QPointF corner = chip->mapToScene(QPointF(0, chip->height()));
        const double margin = 82 * ui::scale();
        QCOMPARE(panel->dial_center(), QPointF(std::clamp<double>(corner.x(), margin, 1000 - margin),
                                               std::clamp<double>(corner.y(), margin, 640 - margin)));
        QCOMPARE(panel->dial_value(), 7);
        // The dial has the keyboard: Escape closes it.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->dial_open());
    }

    // Zen counts the words of the text as it is typed, and says "Saved" only once the server
    // holds it: a save waiting or failed is "Saving…", as is any unsaved text while the shared
    // description does not save it (not loaded, failed or read-only).
    void zen_counts_and_saves_what_is_typed() {
        open();
        auto* editor = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->editable(), 10000);
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QTRY_VERIFY(editor->focused());
        const auto words = [&] { return find("zen-words")->property("text").toString(); };
        const auto state = [&] { return find("zen-save-text")->property("text").toString(); };
        QCOMPARE(words(), QStringLiteral("11 words"));
        QCOMPARE(state(), QStringLiteral("Saved"));

        auto& core = editor->core();
        const auto end_of_text = [&] {
            const uint64_t last = core.document.blocks.size() - 1;
            const uint64_t offset = core.document.blocks[last].text.size();
            core.document.selection = {{last, offset}, {last, offset}};
            core.after_change();
        };
        end_of_text();
        test_support::type_text(window.get(), QStringLiteral(" alpha beta"));
        QTRY_COMPARE(words(), QStringLiteral("13 words"));
        QCOMPARE(panel->description_text(), QStringLiteral("The login form forgets the user name after a failed try."));
        QCOMPARE(state(), QStringLiteral("Saving…"));  // waiting for the quiet time
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 1));
        QTRY_COMPARE(state(), QStringLiteral("Saved"));
        QVERIFY(last_patch().find("alpha beta") != std::string::npos);

        // A failed save leaves it unsaved.
        service->set("PATCH", "/p/acme/tasks/t1", Service::fail(500, "down"));
        QSignalSpy failed(panel->detail(), &task::TaskDetail::notice_raised);
        end_of_text();
        test_support::type_text(window.get(), QStringLiteral(" gamma"));
        QTRY_COMPARE(words(), QStringLiteral("14 words"));
        QVERIFY(service->wait_for("PATCH", "/p/acme/tasks/t1", 2));
        QTRY_VERIFY(!panel->description_saver().saving());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(state(), QStringLiteral("Saving…"));

        // A shared description that does not save the text leaves the editor to decide; one
        // that does shows its own queue.
        bool live = false;
        panel->set_description_status({.live = [&] { return live; }, .saving = [] { return false; }});
        QCOMPARE(state(), QStringLiteral("Saving…"));
        live = true;
        panel->description_status_updated();
        QTRY_COMPARE(state(), QStringLiteral("Saved"));
        panel->set_description_status({});
        QTRY_COMPARE(state(), QStringLiteral("Saving…"));
        panel->leave_zen();
        QTRY_VERIFY(!find("task-zen"));
    }

    // The context row: the column's dot (its colour, else muted), a hover fill and the tooltip;
    // the hint's action; the new comments at the row's end; leaving puts the keyboard in the
    // panel's editor of that mode.
    void zen_context_row_hint_and_the_way_back() {
        open();
        auto* editor = panel->description_editor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->editable(), 10000);
        auto coloured = columns();
        coloured[0].color = "#1E88E5";
        panel->take_board_state(project_with(true), coloured, {});
        // The hint shows again (an earlier visit may have dismissed it).
        prefs::update([](prefs::Prefs& p, std::uint32_t) { p.has_seen_zen_hint = false; }, 0);
        panel->enter_zen(false);
        QTRY_VERIFY(find("task-zen"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* dot = find("zen-context-dot");
        QVERIFY(dot && dot->isVisible());
        QCOMPARE(dot->property("color").value<QColor>().rgba(), QColor("#1E88E5").rgba());
        QCOMPARE(dot->width(), 7 * ui::scale());
        QCOMPARE(find("zen-context-tooltip")->property("text").toString(), QStringLiteral("Open the task's properties"));
        auto* row = find("zen-context");
        QCOMPARE(row->property("color").value<QColor>().alpha(), 0);
        QTest::mouseMove(window.get(), centre_of(row));
        QTRY_COMPARE(row->property("color").value<QColor>().rgba(), kit::Theme::instance().color("muted.background").rgba());
        // Its text lines up with the column: the fill reaches 6 px past it on the left.
        QCOMPARE(find("zen-context-text")->mapToScene({0, 0}).x() - row->mapToScene({0, 0}).x(),
                 (6 + 7 + 6) * ui::scale());
        panel->take_board_state(project_with(true), columns(), {});
        QTRY_COMPARE(dot->property("color").value<QColor>().rgba(), kit::Theme::instance().color("muted.foreground").rgba());

        auto* ok = find("zen-hint-ok");
        QVERIFY(ok && ok->isVisible());
        QCOMPARE(ok->height(), 26 * ui::scale());
        QVERIFY(find("zen-hint-shadow"));
        shoot("task-zen-context");

        // Escape leaves: the description editor has the keyboard again, in editing mode.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->zen());
        QTRY_VERIFY(editor->focused());
        QVERIFY(editor->editing());

        // Comment mode: a comment from someone else after the view opened; its button sits at the
        // row's end; "Collapse" hands the keyboard to the composer.
        auto* comment = panel->comment_editor();
        panel->enter_zen(true);
        QTRY_VERIFY(find("task-zen"));
        sdk::TaskComment arrived;
        arrived.id = "c7";
        arrived.task_id = "t1";
        arrived.body = "new";
        arrived.author = sdk::UserBrief{.id = "u2"};
        arrived.created_at = sdk::Instant::from_unix(panel->zen()->opened_at().unix_seconds() + 1);
        panel->detail()->upsert_comment(arrived);
        panel->detail()->notify_comments();
        QTRY_VERIFY(shown("zen-new-comments"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* button = shown("zen-new-comments");
        auto* box = find("zen-editor");
        QCOMPARE(button->mapToScene({button->width(), 0}).x(), box->mapToScene({box->width(), 0}).x());
        QCOMPARE(button->property("icon").toString(), QStringLiteral("arrow-up"));
        click("zen-exit");
        QTRY_VERIFY(!panel->zen());
        QTRY_VERIFY(comment->focused());
    }
};

QTEST_MAIN(PanelViewTest)
#include "panel_view_test.moc"
