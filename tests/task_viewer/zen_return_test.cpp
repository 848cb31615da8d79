// The viewer opened over the task's zen view, in a window under Xvfb: closing it brings the zen
// view back with the panel's description editor in it, and leaving zen then brings the editor
// home into the panel.

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "task/panel.h"
#include "task/viewer/mod.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Service;

// Follows one description editor item as its parent changes: from the panel into the zen view,
// into a new zen view once the attachment viewer has closed, and back into the panel. The item is
// held by one pointer from the start, so making a second editor would not satisfy the checks. The
// engine and the hub are declared before the service, the panel and the window, so they are
// destroyed after them.
class ZenReturnTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    // Searches the window afresh on each call, so the waits below can use it to see views come and
    // go.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void the_description_editor_comes_home_after_a_viewer_over_zen() {
        service = std::make_unique<Service>();
        auto task = Service::task_json("t1", "Fix the login");
        task["body"] = "The login form forgets the user name.";
        service->answer_load(task);
        sdk::Project project;
        project.id = "p1";
        project.slug = "acme";
        project.name = "Acme";
        sdk::MapOrList<sdk::Json> abilities;
        abilities.emplace("tasks_description", sdk::Json(true));
        project.abilities = abilities;
        panel = std::make_unique<TaskPanel>(service->api, project, std::vector<sdk::Column>{}, "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        // The Loader is active only while ZenLayer.view is set, so the zen items are in the window
        // only for that time and are made anew when the view is set again.
        window = task_test::panel_window(engine, panel.get(), 720, 640,
                                         "Loader { objectName: \"zen-layer\"; anchors.fill: parent;"
                                         " active: ZenLayer.view !== null; sourceComponent: ZenLayer.view }");
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(find("task-description-editor"), 10000);
        // Turns null if the item is deleted, which lets the end of the test prove that the same
        // editor survived every move.
        const QPointer<QQuickItem> text_item(find("task-description-editor"));
        QQuickItem* home = find("task-description");
        QVERIFY(home);
        QCOMPARE(text_item->parentItem(), home);

        panel->enter_zen(false);
        QTRY_VERIFY(find("zen-editor"));
        // Both sides are evaluated again on each retry, so a move that happens after the zen item
        // appears is still seen.
        QTRY_COMPARE(text_item->parentItem(), find("zen-editor"));

        sdk::TaskAttachment file;
        file.id = "a1";
        file.filename = "notes.zip";
        file.mime = "application/zip";
        file.url = service->http.origin_std() + "/api/v1/attachments/a1";
        auto* viewer = task::viewer::AttachmentViewer::open({file}, {}, "a1", &engine);
        QVERIFY(viewer);
        QTRY_VERIFY(find("attachment-viewer"));
        // Without this wait, the search after closing could find the old zen view and prove
        // nothing about a new one.
        QTRY_VERIFY(!find("zen-editor"));
        const QPointer<task::viewer::AttachmentViewer> watched(viewer);
        viewer->close();
        QTRY_VERIFY(!watched);
        // The zen view is made again and takes the editor.
        QTRY_VERIFY(find("zen-editor"));
        QTRY_COMPARE(text_item->parentItem(), find("zen-editor"));

        panel->leave_zen();
        // The parent is compared only once zen is gone, so the editor has to outlive the view that
        // last held it.
        QTRY_VERIFY(!find("task-zen"));
        QVERIFY(text_item);
        QTRY_COMPARE(text_item->parentItem(), find("task-description"));
        QVERIFY(text_item->isVisible());

        // Taken down from the outside in: the window shows the panel, and the panel was given the
        // service's api.
        window.reset();
        panel.reset();
        service.reset();
    }
};

QTEST_MAIN(ZenReturnTest)
#include "zen_return_test.moc"
