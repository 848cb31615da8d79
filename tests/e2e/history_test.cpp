// The history page against the local service: a change undone with Ctrl+Z and brought back, an
// undo refused because the task changed since and then forced, and a rollback previewed with its
// marked rows and applied; each result read back from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "board/model.h"
#include "kit/layers.h"
#include "project_pages/history.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "support/board_client.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

using test_support::LocalService;
using test_support::wait_until;

// Drives one history page in one window against one service, all set up once in initTestCase. A
// slot sets titles through the service without the page's help, reloads the feed, finds a change
// by the title it set, acts on it by key, call or toast, and asks the service for the title that
// results. Qt Test runs the slots in the order they are declared and the served title carries
// over: the second slot needs the "First title" left by the first. New titles differ between slots
// because the title is what tells the changes apart.
class HistoryEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> board;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<project_pages::HistoryPage> page;
    std::unique_ptr<QQuickWindow> window;
    std::string task_id;

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    bool shown(const QString& name) const {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // Asks the service, not the page or the board, so a title changed only locally would not pass.
    // A reply without a task gives an empty string.
    std::string served_title() const {
        return service.api("GET", "/p/atlas/tasks/" + QString::fromStdString(task_id), service.seeded_token())
            .body.value("task", sdk::Json::object())
            .value("title", "");
    }
    // The page has no part in this PATCH, so its feed is reloaded before the change is looked up.
    // A failed check in a helper ends the helper alone, not the slot that called it.
    void retitle(const std::string& title) {
        const auto reply = service.api("PATCH", "/p/atlas/tasks/" + QString::fromStdString(task_id), service.seeded_token(),
                                       sdk::Json{{"title", title}});
        QCOMPARE(reply.status, 200);
    }
    // The id of the change that set the task's title to `title`.
    std::string change_to(const std::string& title) const {
        // The ids come from the same days they are looked up in. Only the first event of an item
        // is compared, so a title set by a later event of the same item is not found.
        for (const auto& id : project_pages::history_feed::item_ids(page->days())) {
            const auto* item = project_pages::history_feed::find_item(page->days(), id);
            const auto& event = item->events.front();
            if (event.subject_id == task_id && event.field == std::optional<std::string>("title") && event.new_value == title)
                return id;
        }
        // Empty stands for not found; reload_until_changed_to polls on it and the slots check it
        // before selecting.
        return {};
    }
    // Points into the shared list's own records, so callers ask again rather than keep it. Null
    // while there is no toast.
    const kit::Toast* last_toast() const {
        const auto& toasts = kit::Toasts::instance().records();
        return toasts.empty() ? nullptr : &toasts.back();
    }
    // Reloads the feed and waits for its answer to hold the change to `title`.
    void reload_until_changed_to(const std::string& title) {
        page->reload();
        QVERIFY(wait_until([&] { return !change_to(title).empty(); }, 10000));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        QVERIFY2(service.start(), qPrintable(service.error()));
        // client and hub go in empty and are filled here; the history page below uses the same
        // client.
        board = test_support::board_client(service, "atlas", client, hub);
        QVERIFY(wait_until([&] { return board->loaded(); }, 20000));
        task_id = (*board->columns())[0]->tasks.at(0)->id;
        page = std::make_unique<project_pages::HistoryPage>(client, "atlas", nullptr);
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1100, 640, R"(
    id: window
    required property HistoryPage history
    Kit.WindowRoot { anchors.fill: parent; HistoryView { anchors.fill: parent; page: window.history } })",
                                           {{QStringLiteral("history"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->load_state().ready() && page->can_revert(), 10000);
    }

    void undo_with_the_key_then_bring_back() {
        const std::string original = served_title();
        retitle("First title");
        reload_until_changed_to("First title");
        const std::string change = change_to("First title");
        // Checked here as well, because a time-out inside reload_until_changed_to does not stop
        // this slot.
        QVERIFY(!change.empty());
        page->select(QString::fromStdString(change));
        QTRY_VERIFY(shown("history-change-" + QString::fromStdString(change)));
        find("history-page")->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        // The offer to bring back is taken as the sign that the undo was answered, so the next
        // line compares the served title without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(last_toast() && last_toast()->action_id == "history-bring-back", 10000);
        QCOMPARE(served_title(), original);
        // After the reload the change is struck through.
        QTRY_VERIFY_WITH_TIMEOUT(shown("history-strike-" + QString::fromStdString(change)), 10000);
        kit::Toasts::instance().run_action(last_toast()->id);
        QTRY_COMPARE_WITH_TIMEOUT(served_title(), std::string("First title"), 10000);
        QTRY_COMPARE(last_toast()->text, QStringLiteral("Undo reverted"));
    }

    // The title goes First, Second, Third. The selected change is First to Second, but the title
    // is now Third, so the plain undo is refused and leaves Third. Forcing it restores the value
    // from before the selected change, which is First, not Second.
    void a_task_changed_since_offers_undo_anyway() {
        retitle("Second title");
        retitle("Third title");
        reload_until_changed_to("Third title");
        const std::string change = change_to("Second title");
        QVERIFY(!change.empty());
        page->select(QString::fromStdString(change));
        page->undo_selection();
        QTRY_VERIFY_WITH_TIMEOUT(last_toast() && last_toast()->action_id == "history-revert-anyway", 10000);
        QCOMPARE(last_toast()->text, QStringLiteral("Not undone: changed since then"));
        QCOMPARE(served_title(), std::string("Third title"));
        kit::Toasts::instance().run_action(last_toast()->id);
        QTRY_COMPARE_WITH_TIMEOUT(served_title(), std::string("First title"), 10000);
    }

    void a_rollback_marks_its_rows_then_applies() {
        retitle("Fourth title");
        retitle("Fifth title");
        reload_until_changed_to("Fifth title");
        const std::string point = change_to("Fourth title");
        QVERIFY(!point.empty());
        page->select(QString::fromStdString(point));
        find("history-page")->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // The count is worth reading only when the preview is open and no longer counting. On a
        // time-out the message gives the state, including which item had the focus.
        QTRY_VERIFY2_WITH_TIMEOUT(page->rollback_shown() && !page->rollback_counting(),
                                  qPrintable(QStringLiteral("shown %1, counting %2, loading %3, focus %4")
                                                 .arg(page->rollback_shown())
                                                 .arg(page->rollback_counting())
                                                 .arg(page->load_state().loading())
                                                 .arg(window->activeFocusItem() ? window->activeFocusItem()->objectName()
                                                                                : QStringLiteral("none"))),
                                  20000);
        // Fifth is the one change after the chosen point. Fourth itself is not marked, which is
        // why Fourth is the title that remains.
        QCOMPARE(page->marked_count(), 1);
        const QString fifth = "history-change-" + QString::fromStdString(change_to("Fifth title"));
        QTRY_VERIFY(shown(fifth));
        QVERIFY(find(fifth)->property("marked").toBool());
        QVERIFY(shown("history-rollback-confirm"));
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          find("history-rollback-confirm")->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!page->rollback_shown(), 10000);
        QCOMPARE(served_title(), std::string("Fourth title"));
        QVERIFY(last_toast()->text.startsWith(QStringLiteral("Task rolled back")));
    }

    void cleanupTestCase() {
        // The window goes first because its view still holds the plain pointer to the page; the
        // board goes before the hub it was made with.
        window.reset();
        engine.reset();
        page.reset();
        board.reset();
        hub.reset();
    }
};

QTEST_MAIN(HistoryEndToEnd)
#include "history_test.moc"
