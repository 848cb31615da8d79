// The task panel's relations and pull requests against the local service, used through the
// window: a predecessor linked through the picker and unlinked from its row, a child created from
// the child field, two pull requests linked from the repository's list and one of them merged,
// and a refused link that rolls back with one toast.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "board/model.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "sdk/api_client.h"
#include "support/board_client.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "task/panel_host.h"
#include "task_panel/panel_window.h"

using test_support::LocalService;
using test_support::wait_until;

// Works one open task panel with mouse and keys and checks the outcome in the service's replies as
// well as in the window. Clicks on items go through click(), which waits for the item with
// shown(), scrolls it in with reveal() and only then presses; type_into() builds on it. The slots
// share one task, one other task and one service, and run in declaration order: the first removes
// the link it makes, and the last needs the other task unlinked to try it in the opposite
// direction.
class RelationsPanelEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> board;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<task_panel::TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;
    std::string task_id;
    std::string other_id;

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    // Looks the item up anew on each try, since QML may create or replace it meanwhile, and asks
    // for a width and a drawn frame so that its position can be used. Gives null after 10 seconds,
    // even if a hidden item was found.
    QQuickItem* shown(const QString& name) const {
        QQuickItem* item = nullptr;
        if (!wait_until([&] {
                item = find(name);
                return item && item->isVisible() && item->width() > 0 && test_support::wait_for_frame(window.get());
            }, 10000))
            return nullptr;
        return item;
    }
    QPoint centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Scrolls the panel's body so that the item is in view, then clicks its centre.
    bool click(const QString& name) {
        auto* item = shown(name);
        if (!item) return false;
        reveal(item);
        // The centre is worked out after the scroll, which moves the item. Moving the mouse there
        // first gives the hover that a button such as unlink depends on.
        QTest::mouseMove(window.get(), centre_of(item));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(item));
        return true;
    }
    void reveal(QQuickItem* item) {
        auto* scroll = find("task-scroll");
        // Items outside the scrolling body are left where they are.
        if (!scroll || !scroll->isAncestorOf(item)) return;
        const auto top = item->mapToItem(scroll, QPointF(0, 0)).y();
        // Puts the item's top a third of the way down the view. With contentY 200, a view 600 high
        // and the item's top 700 below the view's top, y is 200 + 700 - 200 = 700, which leaves
        // the item at 200.
        const auto y = scroll->property("contentY").toDouble() + top - scroll->height() / 3;
        scroll->setProperty("contentY", std::max(0.0, y));
        test_support::wait_for_frame(window.get());
    }
    bool type_into(const QString& name, const QString& text) {
        if (!click(name)) return false;
        // The click comes first to give the field the focus. toLatin1 turns a character outside
        // Latin-1 into 0, so the text must stay within it.
        for (const QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
        return true;
    }
    sdk::Json relations_of(const std::string& id) const {
        return service.api("GET", QString::fromStdString("/p/atlas/tasks/" + id + "/relations"), service.seeded_token()).body;
    }
    sdk::Json pull_requests() const {
        return service.api("GET", QString::fromStdString("/p/atlas/tasks/" + task_id), service.seeded_token())
            .body["task"]
            .value("pull_requests", sdk::Json::array());
    }
    static bool holds(const sdk::Json& list, const std::string& id) {
        for (const auto& entry : list)
            if (entry.value("id", "") == id) return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        QVERIFY2(service.start(), qPrintable(service.error()));
        board = test_support::board_client(service, "atlas", client, hub);
        QVERIFY(wait_until([&] { return board->loaded(); }, 20000));
        const auto& tasks = (*board->columns())[0]->tasks;
        QVERIFY(tasks.size() >= 3);
        task_id = tasks.at(2)->id;
        // Prefers the first task of the last column; when that column is empty, the second task of
        // the first, which still differs from task_id.
        other_id = (*board->columns()).back()->tasks.empty() ? tasks.at(1)->id : (*board->columns()).back()->tasks.front()->id;
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        panel.reset(task_panel::open_from_board(client, *board, task_id, task::TaskDetailOptions{hub.get()}));
        window = task_test::panel_window(*engine, panel.get(), 760, 900);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(wait_until([&] { return panel->description_loaded(); }, 20000));
        QVERIFY(wait_until([&] { return panel->relations()->relations().load_state().ready(); }, 20000));
    }

    void cleanupTestCase() {
        // The window holds a plain pointer to the panel, and the panel was given the board and a
        // plain pointer to the hub, so they go in that order.
        window.reset();
        panel.reset();
        board.reset();
        engine.reset();
        hub.reset();
    }

    void a_predecessor_is_linked_through_the_picker_and_unlinked_from_its_row() {
        QVERIFY(!holds(relations_of(task_id)["waits_for"], other_id));
        QVERIFY(click("picker-0"));
        QVERIFY(shown("link-picker"));
        QVERIFY(type_into("link-search", QString::fromStdString(other_id)));
        QVERIFY(click(QString::fromStdString("found-" + other_id)));
        QVERIFY(wait_until([&] { return holds(relations_of(task_id)["waits_for"], other_id); }, 10000));
        QVERIFY(!find("link-picker") || !find("link-picker")->isVisible());
        // The remove button comes with the dependency's id, shown while the row is hovered.
        QVERIFY(shown(QString::fromStdString("linked-" + other_id)));
        // shown() can pass while the button is still transparent, because isVisible does not look
        // at opacity. Hovering the row brings the opacity to 1, which is waited for below.
        QVERIFY(shown(QString::fromStdString("unlink-" + other_id)));
        auto* row = find(QString::fromStdString("linked-" + other_id));
        reveal(row);
        QTest::mouseMove(window.get(), centre_of(row));
        QVERIFY(wait_until([&] { return find(QString::fromStdString("unlink-" + other_id))->opacity() == 1; }, 5000));
        QVERIFY(click(QString::fromStdString("unlink-" + other_id)));
        // Empty, not merely without other_id: the seeded task must have no predecessor of its own.
        QVERIFY(wait_until([&] { return relations_of(task_id)["waits_for"].empty(); }, 10000));
        QVERIFY(wait_until([&] { return !find(QString::fromStdString("linked-" + other_id)); }, 10000));
    }

    void a_child_is_created_from_the_child_field() {
        // The title is typed with two spaces on either side and has to reach the service without
        // them.
        QVERIFY(type_into("child-input", "  End to end child  "));
        QVERIFY(shown("create-child"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(wait_until([&] {
            // Kept in a local because the loop walks a reference into the reply, which has to live
            // as long as the loop.
            const auto relations = relations_of(task_id);
            for (const auto& child : relations["children"])
                if (child.value("title", "") == "End to end child") return true;
            return false;
        }, 10000));
        QVERIFY(wait_until([&] { return panel->relations()->children().size() == 1; }, 10000));
        QVERIFY(shown(QString::fromStdString("child-" + panel->relations()->children().front().id)));
        QCOMPARE(find("child-input")->property("text").toString(), QString());
    }

    void two_pull_requests_are_linked_from_the_list_and_one_is_merged() {
        // The links are compared as a difference, so those the task already has do not matter:
        // with 1 before, 3 are expected.
        const auto before = pull_requests().size();
        QVERIFY(click("task-link-pull-request"));
        QVERIFY(click("pull-request-pick-101"));
        QVERIFY(click("pull-request-pick-103"));
        QVERIFY(click("pull-request-submit"));
        QVERIFY(wait_until([&] { return pull_requests().size() == before + 2; }, 10000));
        // The dialog closes once both are linked (its overlay gone, the window's keys back).
        QVERIFY(wait_until([&] { return kit::Toasts::instance().dialog_count() == 0; }, 10000));
        std::string merged_id;
        const auto linked = pull_requests();
        // The list names pull requests by number, the merge button by the id in the service's
        // reply, so 101 is turned into that id.
        for (const auto& pr : linked)
            if (pr.value("number", 0) == 101) merged_id = pr.value("id", "");
        QVERIFY(!merged_id.empty());
        QVERIFY(click(QString::fromStdString("pull-request-merge-" + merged_id)));
        QVERIFY(click("merge-confirm"));
        QVERIFY(wait_until([&] { return kit::Toasts::instance().dialog_count() == 0; }, 10000));
        QVERIFY(wait_until([&] {
            const auto list = pull_requests();
            for (const auto& pr : list)
                if (pr.value("id", "") == merged_id) return pr.value("state", "") == "merged";
            return false;
        }, 10000));
        // The merged one shows without its merge button.
        QVERIFY(wait_until([&] { return !find(QString::fromStdString("pull-request-merge-" + merged_id)) ||
                                        !find(QString::fromStdString("pull-request-merge-" + merged_id))->isVisible(); },
                           10000));
    }

    void a_refused_link_rolls_back_with_one_toast() {
        int toasts = 0;
        auto& list = kit::Toasts::instance();
        // Counts toasts as they are added, so one that has gone by the end still counts. One
        // signal can cover several rows, hence the loop from first to last.
        const auto counting = connect(&list, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                if (list.records().at(std::size_t(row)).text == "Could not save the changes") ++toasts;
        });
        // The fault makes the POST that stores a dependency answer 500. Its path carries /api/v1,
        // which the service.api calls here leave out.
        QCOMPARE(service.control("POST", "/faults", {{"method", "POST"}, {"path", "/api/v1/p/atlas/dependencies"}, {"status", 500}})
                     .status,
                 200);
        QVERIFY(click("picker-1"));
        QVERIFY(type_into("link-search", QString::fromStdString(other_id)));
        QVERIFY(click(QString::fromStdString("found-" + other_id)));
        QVERIFY(wait_until([&] { return toasts == 1; }, 10000));
        // Leaves time for a second toast, which the wait above would miss because it ends at the
        // first.
        QTest::qWait(300);
        QCOMPARE(toasts, 1);
        QVERIFY(wait_until([&] { return !find(QString::fromStdString("linked-" + other_id)); }, 10000));
        QVERIFY(relations_of(task_id)["blocks"].empty());
        // The lambda refers to locals of this slot, so it is cut off before they go.
        disconnect(counting);
    }
};

QTEST_MAIN(RelationsPanelEndToEnd)
#include "relations_panel_test.moc"
