// The task panel against the local service, opened from the board's state the way the board's
// overlay opens it: the real API client and realtime hub, edits made in the window, their
// results read back from the service and from the board's copy, another client's change shown.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "board/model.h"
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

// Runs a series of user edits on a single task through one window and checks where each result
// lands. The init slot starts the service, loads the board, opens the panel from it and feeds
// later board changes back into the panel. The test slots then run in declaration order on that
// same window and task, so each one meets what earlier ones saved and has to leave the window
// usable. Saves and realtime events arrive asynchronously, so results are polled with a time
// limit; fixed waits serve to show that no save happens.
class TaskPanelEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    // The panel gets this as a plain pointer, so the hub has to outlive it.
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> board;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<task_panel::TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;
    std::string task_id;

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    // Mouse events take window coordinates, hence the mapping to the scene: a 40 by 20 item whose
    // corner stands at (100, 60) is clicked at (120, 70).
    QPoint centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // True means only that the click was sent; callers wait for its effect themselves. False means
    // no visible item of that name turned up within five seconds.
    bool click(const QString& name) {
        QQuickItem* item = nullptr;
        // The item is looked up again on each poll, so a delegate rebuilt in the meantime is not
        // clicked through an old pointer.
        if (!wait_until([&] {
                item = find(name);
                return item && item->isVisible() && test_support::wait_for_frame(window.get());
            }, 5000))
            return false;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(item));
        return true;
    }
    // The service's record of the task.
    sdk::Json served() const {
        // Asked with the seeded token straight from the test, past the panel's own state, so a
        // change seen here has reached the service. A reply without a task gives an empty object,
        // and the callers' defaults then apply.
        return service.api("GET", "/p/atlas/tasks/" + QString::fromStdString(task_id), service.seeded_token())
            .body.value("task", sdk::Json::object());
    }
    // Searches the board afresh on each call; the plain pointer does not keep the task alive, so
    // don't hold it across a wait. Null when no column has the task.
    const sdk::Task* board_copy() const {
        for (const auto& column : *board->columns())
            for (const auto& task : column->tasks)
                if (task->id == task_id) return task.get();
        return nullptr;
    }
    // The description's saves the service answered since request `since`.
    int description_saves(int since) const {
        const auto path = "/api/v1/p/atlas/tasks/" + task_id;
        int count = 0;
        // Other edits may patch the same path, as a change of title does; only a body that carries
        // the description's document counts.
        for (const auto& r : service.requests(since))
            if (r.value("method", "") == "PATCH" && r.value("path", "") == path &&
                r.value("body", sdk::Json::object()).contains("body_doc"))
                ++count;
        return count;
    }
    static std::vector<std::string> ids_of(const sdk::Json& list) {
        std::vector<std::string> out;
        for (const auto& entry : list) out.push_back(entry.value("id", ""));
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        QVERIFY2(service.start(), qPrintable(service.error()));
        board = test_support::board_client(service, "atlas", client, hub);
        // The columns are dereferenced right after this, so the load has to be complete first.
        QVERIFY(wait_until([&] { return board->loaded(); }, 20000));
        // Not the board's first task: its attachments are the service's own kind of record.
        task_id = (*board->columns())[0]->tasks.at(1)->id;
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);

        panel.reset(task_panel::open_from_board(client, *board, task_id, task::TaskDetailOptions{hub.get()}));
        // The panel is the connection's context object: Qt drops the connection when the panel is
        // destroyed, which in the teardown happens before the board goes.
        connect(board.get(), &board::Board::changed, panel.get(),
                [this] { task_panel::push_board_to_panel(panel.get(), *board); });
        window = task_test::panel_window(*engine, panel.get(), 760, 820);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The board's copy shows at once; the full load follows.
        QVERIFY(panel->has_task());
        QVERIFY(wait_until([&] { return find("task-ready") && find("task-ready")->isVisible(); }, 20000));
        // A visible view does not yet mean a loaded description, which a later test types into.
        QVERIFY(wait_until([&] { return panel->description_loaded(); }, 20000));
    }

    void cleanupTestCase() {
        // Users go before what they use: the window before the panel it shows and the engine
        // behind its items, the panel before the board and the hub.
        window.reset();
        panel.reset();
        board.reset();
        engine.reset();
        hub.reset();
    }

    void the_dial_saves_the_priority() {
        const auto before = served().value("priority", 0);
        QVERIFY(click("task-priority-chip"));
        QVERIFY(wait_until([&] { return panel->dial_open(); }, 3000));
        // Read only once the dial is open. With the centre at (300, 200), a task at priority 2 is
        // pressed at (300, 150) to get 5, and a task at 5 is pressed at (250, 200) to get 2. Since
        // the wanted value differs from the old one, the waits below cannot pass on stale data.
        const QPoint centre = panel->dial_center().toPoint();
        // Up is 5, left is 2: whichever the task does not hold yet.
        const QPoint target = before == 5 ? QPoint(-50, 0) : QPoint(0, -50);
        const int want = before == 5 ? 2 : 5;
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre + target);
        // One pixel off and back gives the dial real movement while the release still falls
        // exactly on the target.
        QTest::mouseMove(window.get(), centre + target + QPoint(1, 1));
        QTest::mouseMove(window.get(), centre + target);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre + target);
        QVERIFY(wait_until([&] { return served().value("priority", 0) == want; }, 10000));
        QVERIFY(wait_until([&] { return board_copy() && board_copy()->priority == want; }, 10000));
        // The next test clicks in this same window, so the dial must be closed by then.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(wait_until([&] { return !panel->dial_open(); }, 3000));
    }

    void a_date_preset_saves_the_end() {
        QVERIFY(click("task-schedule"));
        QVERIFY(click("schedule-end"));
        // The last preset the calendar allows (a day before the start is refused).
        QString preset;
        // Goes from the highest index down and stops at the first enabled preset: with 3 disabled
        // and 2 enabled it picks schedule-shortcut-2. A preset that never appears costs three
        // seconds before the next is tried.
        for (int i = 3; i >= 0 && preset.isEmpty(); --i) {
            const QString name = "schedule-shortcut-" + QString::number(i);
            if (wait_until([&] { return find(name) != nullptr; }, 3000) && find(name)->isEnabled()) preset = name;
        }
        QVERIFY(!preset.isEmpty());
        QVERIFY(click(preset));
        QVERIFY(wait_until([&] { return panel->detail()->task()->end_date.has_value(); }, 3000));
        const auto end = *panel->detail()->task()->end_date;
        // Searched as a substring, so a served "2030-05-14T00:00:00Z" would match an end of
        // 2030-05-14, while a missing date dumps as null and does not.
        QVERIFY(wait_until([&] { return served().value("end_date", sdk::Json()).dump().find(end) != std::string::npos; },
                           10000));
        QTest::keyClick(window.get(), Qt::Key_Escape);
    }

    void an_attribute_and_an_assignee_are_added() {
        // A type of the project that the task does not carry yet.
        const auto held = ids_of(served().value("attributes", sdk::Json::array()));
        std::string type;
        // There is no break, so the last free type wins: of a, b and c with a held, c is taken. A
        // project without types leaves the string empty and fails the check below.
        for (const auto& candidate : panel->project().task_types.value_or(std::vector<sdk::TaskType>{}))
            if (std::find(held.begin(), held.end(), candidate.id) == held.end()) type = candidate.id;
        QVERIFY(!type.empty());
        QVERIFY(click("add-attribute"));
        QVERIFY(click("add-attribute-" + QString::fromStdString(type)));
        QVERIFY(wait_until([&] {
            const auto now = ids_of(served().value("attributes", sdk::Json::array()));
            return std::find(now.begin(), now.end(), type) != now.end();
        }, 10000));

        const auto& people = panel->people_candidates();
        const auto& agents = panel->agent_candidates();
        QVERIFY(!people.empty() || !agents.empty());
        // The id is copied out before the clicks, as the candidate lists are only held by
        // reference. An agent stands in when there are no people.
        const auto person = QString::fromStdString(people.empty() ? agents.front().id : people.front().id);
        QVERIFY(click("add-assignee"));
        QVERIFY(click("assign-" + person));
        QVERIFY(wait_until([&] {
            const auto now = ids_of(served().value("assignees", sdk::Json::array()));
            return std::find(now.begin(), now.end(), person.toStdString()) != now.end();
        }, 10000));
        QVERIFY(wait_until([&] {
            const auto* copy = board_copy();
            // A copy without an assignee list counts as not updated yet, so the poll goes on.
            if (!copy || !copy->assignees) return false;
            for (const auto& user : *copy->assignees)
                if (user.id == person.toStdString()) return true;
            return false;
        }, 10000));
    }

    void a_description_edit_saves_after_quiet_and_at_blur() {
        auto* description = panel->description_editor();
        QVERIFY(wait_until([&] { return description->editable(); }, 5000));
        // The editors count as focused only in the active window.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(QMetaObject::invokeMethod(find("task-description-editor"), "focus_editor"));
        QVERIFY(wait_until([&] { return description->focused(); }, 3000));
        // Counted from here, so that only requests sent after the typing starts are looked at.
        int since = int(service.requests().size());
        test_support::type_text(window.get(), QStringLiteral("Quiet "));
        test_support::type_text(window.get(), QString::fromUtf8("тихо "));
        const auto typed = sdk::Json(rich_text::RichDocument::plain_lines(description->document().blocks)).dump();
        QVERIFY2(typed.find("Quiet тихо ") != std::string::npos, typed.c_str());
        // Two bursts of typing, then two seconds of quiet: one save, holding both.
        QTest::qWait(1500);
        QCOMPARE(description_saves(since), 0);
        QVERIFY(wait_until([&] { return description_saves(since) == 1; }, 10000));
        QVERIFY(wait_until([&] { return served().dump().find("Quiet тихо") != std::string::npos; }, 10000));
        // Longer than the quiet period, so a second save set off by the first one would show up in
        // the count.
        QTest::qWait(2500);
        QCOMPARE(description_saves(since), 1);

        // An edit, then the composer at once: the blur saves without waiting.
        since = int(service.requests().size());
        test_support::type_text(window.get(), QStringLiteral("now "));
        auto* comment = panel->comment_editor();
        QVERIFY(QMetaObject::invokeMethod(find("task-comment-editor"), "focus_editor"));
        QVERIFY(wait_until([&] { return comment->focused(); }, 3000));
        // The limit is shorter than the two quiet seconds, so a save that waited for the delay
        // would normally come too late to pass.
        QVERIFY(wait_until([&] { return description_saves(since) == 1; }, 1500));
        QVERIFY(wait_until([&] { return served().dump().find("Quiet тихо now") != std::string::npos; }, 10000));
        test_support::type_text(window.get(), QString::fromUtf8("A comment, комментарий"));
        QCOMPARE(QString::fromStdString(comment->document().blocks.at(0).text), QString::fromUtf8("A comment, комментарий"));
        // Outlasts the quiet period again: neither the edit already saved at blur nor the typing
        // in the composer may send the description once more.
        QTest::qWait(2500);
        QCOMPARE(description_saves(since), 1);
    }

    void another_clients_change_shows() {
        // Waits until the service lists the presence channel; a change made before the program has
        // subscribed could go by unnoticed.
        QVERIFY(wait_until([&] {
            return service.control("GET", "/realtime").body.dump().find("presence-projects.") != std::string::npos;
        }, 10000));
        // Sent by the test itself, not through the panel, so the new title has to reach the panel
        // and the board from the service.
        const auto reply = service.api("PATCH", "/p/atlas/tasks/" + QString::fromStdString(task_id),
                                       service.seeded_token(), {{"title", "Renamed by someone else"}});
        QCOMPARE(reply.status, 200);
        QVERIFY(wait_until([&] { return panel->title() == QStringLiteral("Renamed by someone else"); }, 10000));
        QVERIFY(wait_until([&] { return find("task-title")->property("text").toString() == panel->title(); }, 3000));
        QVERIFY(wait_until([&] { return board_copy() && board_copy()->title == "Renamed by someone else"; }, 10000));
    }
};

// Supplies main with the application object and runs the private slots, the init slot first and
// the cleanup slot last.
QTEST_MAIN(TaskPanelEndToEnd)
#include "task_panel_test.moc"
