// The open task's dialogs and small views in a real window under Xvfb, driven by objectName:
// the revert dialog posts {}, the delete dialog asks its panel to delete; pictures of them, of a
// colour chip with its done mark and of the notice toasts, light and dark, at 100 and 150 %.

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "appearance.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "sdk/record_table.h"
#include "task/delete_confirm.h"
#include "task/dialogs.h"
#include "task/model.h"
#include "task/revert.h"
#include "fixture.h"
#include "tests/support/shots.h"
#include "support/quick.h"
#include "support/test_support.h"

using namespace std::chrono_literals;
using task_test::Json;
using task_test::Service;

// The tests run in declaration order against one shared engine, service and hub, while each opens
// its own window and builds its own task detail. They set the service's answers first, open a
// dialog on the page item, act on it by object name, and then check the requests, signals or
// toasts that result. Nothing here clears the service between tests, so request counts depend on
// what ran before.
class TaskViewsTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    // Declared after the engine, so it is destroyed before the engine that its items depend on.
    std::unique_ptr<QQuickWindow> window;
    Service service;
    realtime::Realtime hub;

    // The body is QML pasted inside the window root, so it can use Vuro.Task types directly and
    // Kit types through the alias. Waiting for exposure matters because clicks and pictures need a
    // window that is really shown.
    void open_window(const QByteArray& body = {}) {
        window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Task", 640, 420,
                                           "Kit.WindowRoot { objectName: \"root\"; anchors.fill: parent\n" + body + "\n}");
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QQuickItem* page() { return test_support::find_item(window->contentItem(), QStringLiteral("page-area")); }
    QQuickItem* find(const char* name) { return test_support::find_item(window->contentItem(), QString::fromLatin1(name)); }
    // Sends a real mouse click through the window, so the item must be where the pointer lands.
    // The centre is mapped to scene coordinates first: a 100 by 40 item at (20, 10) is clicked at
    // (70, 30).
    void click(const char* name) {
        QQuickItem* item = find(name);
        QVERIFY2(item, name);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Spins until the task has loaded, for at most 10 seconds, so that dialogs opened on it have a
    // title to show.
    std::unique_ptr<task::TaskDetail> loaded_detail() {
        auto detail = std::make_unique<task::TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt,
                                                         task::TaskDetailOptions{&hub});
        test_support::wait_until([&] { return detail->is_loaded(); }, 10s);
        return detail;
    }
    // Light and dark at 100 and 150 %: the pictures to look at.
    void shoot(const QString& name) { QVERIFY(test_support::shoot_themes(window.get(), "task-" + name)); }

private Q_SLOTS:
    void initTestCase() {
        qml_plugins::prepare(engine);
        // Must be in place before the first loaded_detail(); the delete dialog's text quotes this
        // title.
        service.answer_load(Service::task_json("t1", "Fix the login"));
    }
    void cleanup() {
        window.reset();
        // The toast list outlives the window, and chips_and_notices() compares it whole, so
        // leftovers would break that test. The loop walks a copy because dismissing changes the
        // list.
        for (const auto& toast : std::vector(kit::Toasts::instance().records())) kit::Toasts::instance().dismiss(toast.id);
    }

    void the_revert_dialog_posts_an_empty_body() {
        open_window();
        auto detail = loaded_detail();
        // The event id "e 1" holds a space on purpose: the request path must carry it as e%201.
        service.set("POST", "/p/acme/activity/e%201/revert",
                    Service::ok({{"reverted", {"e 1"}}, {"skipped", Json::array()}, {"tasks", Json::array()},
                                 {"deleted_task_ids", Json::array()}}));
        QObject* dialog = activity::open_revert_dialog(page(), detail.get(), "e 1");
        QVERIFY(dialog);
        // The item is null until the view exists, so presence is tested before visibility on each
        // retry.
        QTRY_VERIFY(find("revert-confirm") && find("revert-confirm")->isVisible());
        QCOMPARE(find("dialog-title")->property("text").toString(), QStringLiteral("Undo the change?"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        shoot("revert-dialog");

        click("revert-cancel");
        QTRY_VERIFY(!find("revert-confirm"));
        // Checked once the dialog is gone, so cancelling is shown to close it without posting.
        QCOMPARE(service.count("POST", "/p/acme/activity/e%201/revert"), 0u);

        activity::open_revert_dialog(page(), detail.get(), "e 1");
        QTRY_VERIFY(find("revert-confirm") && find("revert-confirm")->isVisible());
        click("revert-confirm");
        QVERIFY(service.wait_for("POST", "/p/acme/activity/e%201/revert", 1));
        QCOMPARE(task_test::body_text(service.requests("POST", "/p/acme/activity/e%201/revert")[0]), std::string("{}"));
        // The first GET is the load in loaded_detail(), the second is the reload after the revert.
        // This holds because no earlier test loads the task.
        QVERIFY(service.wait_for("GET", "/p/acme/tasks/t1", 2));
        QTRY_VERIFY(!find("revert-confirm"));
    }

    // A dialog whose view does not load opens nothing and keeps the program running; its model
    // goes with it.
    void a_dialog_that_does_not_load_opens_nothing() {
        open_window();
        // The QPointer turns null when its object is deleted. It is checked right after the call,
        // so open_dialog must delete the model before returning.
        QPointer<QObject> model = new QObject;
        QCOMPARE(task::open_dialog(page(), "NoSuchDialog", model), nullptr);
        QVERIFY(model.isNull());
    }

    void the_delete_dialog_asks_its_panel() {
        open_window();
        auto detail = loaded_detail();
        QObject panel;
        // Here the delete ability is "own", further down it is true; both let the question be
        // asked. The revert ability adds the line about History.
        const auto abilities = *sdk::decode<abilities::Abilities>(Json{{"tasks_delete", "own"}, {"history_revert", true}});

        // Without the map, or without the ability, nothing opens.
        QVERIFY(!delete_confirm::confirm_delete(page(), *detail, std::nullopt, &panel));
        QVERIFY(!delete_confirm::confirm_delete(page(), *detail,
                                                *sdk::decode<abilities::Abilities>(Json{{"history_revert", true}}), &panel));
        const auto one_line = delete_confirm::body(*detail, *sdk::decode<abilities::Abilities>(Json{{"tasks_delete", true}}));
        QCOMPARE(*one_line, QStringLiteral("Are you sure you want to delete “Fix the login”?"));

        auto* confirm = delete_confirm::confirm_delete(page(), *detail, abilities, &panel);
        QVERIFY(confirm);
        QCOMPARE(confirm->body(), QStringLiteral("Are you sure you want to delete “Fix the login”?\n"
                                                 "You can bring it back from History with Undo."));
        QSignalSpy requested(confirm, &delete_confirm::DeleteConfirm::delete_requested);
        QTRY_VERIFY(find("task-delete-confirm") && find("task-delete-confirm")->isVisible());
        QVERIFY(find("delete-hint-enter-key-0"));
        // The model's parent is the dialog object, which is where the opened state is read.
        QTRY_VERIFY(confirm->parent()->property("opened").toBool());
        shoot("delete-dialog");
        click("task-delete-confirm");
        // There is no retry here, so the signal has to be emitted while the click is being
        // handled.
        QCOMPARE(requested.count(), 1);
        QTRY_VERIFY(!find("task-delete-confirm"));

        // A panel closed while its dialog is open: confirming does nothing.
        auto gone = std::make_unique<QObject>();
        auto* orphan = delete_confirm::confirm_delete(page(), *detail, abilities, gone.get());
        // The spy is a separate object, so its count can still be read after the dialog and its
        // model are gone.
        QSignalSpy orphan_requested(orphan, &delete_confirm::DeleteConfirm::delete_requested);
        QTRY_VERIFY(find("task-delete-confirm") && find("task-delete-confirm")->isVisible());
        // The panel dies between opening and confirming, so the click must find it gone and emit
        // nothing.
        gone.reset();
        click("task-delete-confirm");
        QCOMPARE(orphan_requested.count(), 0);
    }

    void chips_and_notices() {
        open_window("Column {\n"
                    "  x: 24; y: 24; spacing: 12\n"
                    "  ColorChip { objectName: 'chip-done'; column_id: 'c1'; name: 'Done'; color_text: '#22AA55'; is_done: true }\n"
                    "  ColorChip { objectName: 'chip-plain'; column_id: 'c2'; name: 'Backlog'; color_text: '#fff' }\n"
                    "}");
        QVERIFY(find("status-done-c1")->isVisible());
        // The mark exists for the plain chip too, only hidden, which is why the item can be used
        // without a null check.
        QVERIFY(!find("status-done-c2")->isVisible());
        QCOMPARE(find("status-dot-c1")->property("color").value<QColor>(), QColor("#22AA55"));
        // The text '#fff' does not give a white dot; the chip falls back to the theme's muted
        // colour.
        QCOMPARE(find("status-dot-c2")->property("color").value<QColor>(),
                 kit::Theme::instance().color("muted.foreground"));
        for (auto notice : {task::TaskDetailNotice::SaveFailed, task::TaskDetailNotice::ActionFailed,
                            task::TaskDetailNotice::RevertSkipped})
            task::show_notice(notice);
        QStringList texts;
        for (const auto& toast : kit::Toasts::instance().records()) {
            QCOMPARE(toast.kind, int(kit::Toasts::Kind::Error));
            texts.append(toast.text);
        }
        // The whole list is compared, so exactly these three toasts must exist, in the order they
        // were raised.
        QCOMPARE(texts, (QStringList{"Could not save the changes", "That didn't work, try again",
                                     "Not undone — it was changed since, or is gone"}));
        shoot("chips-and-notices");
    }
};

// Supplies main() with an application object; the moc include below is needed because the Q_OBJECT
// class lives in a source file.
QTEST_MAIN(TaskViewsTest)
#include "views_test.moc"
