// Comments and agent runs of a task against the local service, through the task panel opened
// from the board's state: a comment written, answered, edited and deleted in the window, an
// agent woken and the log of its run read, each checked against the service's own record.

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

// Runs the panel inside the test's own process, not in a started program. The steps call the
// panel's methods or send events to its window, and the results are read back from the service
// with separate requests or from the panel's own lists.
class CommentsAndRunsEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    // Filled by board_client together with the client. The panel is given the bare pointer, so the
    // hub has to outlive it.
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> board;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<task_panel::TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;
    std::string task_id;

    QQuickItem* find_anywhere(const QString& name) const {
        // Climbs to the top of the item tree before searching, so that items outside the content
        // item, where a dialog may be placed, are found as well.
        QQuickItem* root = window->contentItem();
        while (root->parentItem()) root = root->parentItem();
        return test_support::find_item(root, name);
    }
    bool click(const QString& name) {
        QQuickItem* item = nullptr;
        // The item is looked up again on each try, as it may not exist yet or may be made anew.
        // The frame is waited for so that its position is the one drawn.
        if (!wait_until([&] {
                item = find_anywhere(name);
                return item && item->isVisible() && test_support::wait_for_frame(window.get());
            }, 10000))
            return false;
        // The centre is in the item's own coordinates, (40, 15) for one of 80 by 30, and the mouse
        // event needs it in the window's.
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    // The service's comments of the task.
    sdk::Json served_comments() const {
        return service.api("GET", "/p/atlas/tasks/" + QString::fromStdString(task_id) + "/comments",
                           service.seeded_token())
            .body.value("comments", sdk::Json::array());
    }
    // Matches the whole text, so "An answer" doesn't find "An answer, edited". The comment is
    // returned as a copy, since the list it came from is gone after the call.
    std::optional<sdk::Json> served_comment_with(const std::string& body) const {
        for (const auto& comment : served_comments())
            if (comment.value("body", "") == body) return comment;
        return std::nullopt;
    }
    QString composer_text() const {
        QStringList lines;
        // A composer with one empty line joins to an empty text, which send() takes as emptied;
        // two empty lines would give a line break and not count.
        for (const auto& line : rich_text::RichDocument::plain_lines(panel->comment_editor()->document().blocks))
            lines.append(QString::fromStdString(line));
        return lines.join(u'\n');
    }
    // Types into the composer and sends with Ctrl+Enter; true once the composer emptied.
    bool send(const QString& text) {
        // The method is found by its name at run time, so renaming it in the editor still compiles
        // and fails only here.
        if (!QMetaObject::invokeMethod(test_support::find_item(window->contentItem(), "task-comment-editor"),
                                       "focus_editor"))
            return false;
        // Keys go to the item that has the focus, so typing any earlier could lose the first
        // letters.
        if (!wait_until([&] { return panel->comment_editor()->focused(); }, 5000)) return false;
        test_support::type_text(window.get(), text);
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        // Waits for both, so that the next call starts with an idle and empty composer.
        return wait_until([&] { return !panel->comment_sending() && composer_text().isEmpty(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        // Comes before the appearance is set up, so the theme chosen here is not written to the
        // user's own settings.
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        QVERIFY2(service.start(), qPrintable(service.error()));
        board = test_support::board_client(service, "atlas", client, hub);
        QVERIFY(wait_until([&] { return board->loaded(); }, 20000));
        // Needs the loaded board: the first column is read without a check of its own.
        task_id = (*board->columns())[0]->tasks.at(0)->id;
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        panel.reset(task_panel::open_from_board(client, *board, task_id, task::TaskDetailOptions{hub.get()}));
        // The panel is the context of the connection, so Qt drops it when the panel is deleted and
        // a later change of the board can't reach a dead panel.
        connect(board.get(), &board::Board::changed, panel.get(),
                [this] { task_panel::push_board_to_panel(panel.get(), *board); });
        window = task_test::panel_window(*engine, panel.get(), 760, 820);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Key events and focus need an active window; showing it is not enough.
        window->requestActivate();
        // The tests read comments, members and runs from the detail, so it has to be loaded before
        // the first of them.
        QVERIFY(wait_until([&] { return panel->detail()->is_loaded(); }, 20000));
    }

    void cleanupTestCase() {
        // Taken down from the user to the used: the window shows the panel and its items belong to
        // the engine, the panel hears from the board, and the hub goes last because the panel was
        // given its pointer.
        window.reset();
        panel.reset();
        board.reset();
        engine.reset();
        hub.reset();
    }

    void a_comment_is_written_answered_edited_and_deleted() {
        QVERIFY(send(QStringLiteral("Written on the desktop")));
        QVERIFY(wait_until([&] { return served_comment_with("Written on the desktop").has_value(); }, 10000));
        const auto written = *served_comment_with("Written on the desktop");
        const auto id = QString::fromStdString(written.value("id", ""));
        // A comment that answers nothing has a null parent; the answer below carries this one's id
        // instead.
        QVERIFY(written.value("parent_id", sdk::Json()).is_null());
        // The answer and the realtime event of the comment leave one entry.
        QVERIFY(wait_until([&] {
            const auto& comments = panel->detail()->comments();
            return std::count_if(comments.begin(), comments.end(),
                                 [&](const sdk::TaskComment& c) { return c.id == id.toStdString(); }) == 1;
        }, 10000));

        // Sets what the next send() does: the text typed after it goes out as an answer to this
        // comment.
        panel->reply_to(id);
        QVERIFY(send(QStringLiteral("An answer")));
        QVERIFY(wait_until([&] { return served_comment_with("An answer").has_value(); }, 10000));
        QCOMPARE(served_comment_with("An answer")->value("parent_id", ""), id.toStdString());

        panel->edit_comment(id);
        QCOMPARE(composer_text(), QStringLiteral("Written on the desktop"));
        // Moves the cursor to the end of the loaded text, so that the typed words follow it and
        // give the full sentence looked for below.
        QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(send(QStringLiteral(", then edited")));
        QVERIFY(wait_until([&] { return served_comment_with("Written on the desktop, then edited").has_value(); }, 10000));
        QVERIFY(!served_comment_with("Written on the desktop, then edited")->value("edited_at", sdk::Json()).is_null());
        QCOMPARE(panel->composer_mode(), 0);

        // Only opens the question; the comment is deleted by the click on the dialog's button.
        panel->confirm_delete_comment(id);
        QVERIFY(click("comment-delete-confirm"));
        QVERIFY(wait_until([&] { return !served_comment_with("Written on the desktop, then edited"); }, 10000));
        QVERIFY(std::none_of(panel->detail()->comments().begin(), panel->detail()->comments().end(),
                             [&](const sdk::TaskComment& c) { return c.id == id.toStdString(); }));
    }

    void an_agent_is_woken_and_its_log_read() {
        std::optional<sdk::UserBrief> agent;
        // Keeps the first agent among the members; the later ones are passed over.
        for (const auto& user : panel->detail()->member_users())
            if (user.is_agent && !agent) agent = user;
        QVERIFY(agent);
        // Counted first, so that runs the task already has don't pass for the new one.
        const auto runs_before = panel->detail()->agent_runs().size();
        panel->wake_agent(QString::fromStdString(agent->id));
        QVERIFY(wait_until([&] { return panel->detail()->agent_runs().size() == runs_before + 1; }, 10000));
        // The new run is expected at the end of the list. It is copied, as the list may change
        // while the log is opened.
        const auto run = panel->detail()->agent_runs().back();
        QCOMPARE(run.agent_id, agent->id);
        // The woken agent shows in the header with its chip.
        QVERIFY(wait_until([&] { return find_anywhere("agent-chip-" + QString::fromStdString(agent->id)); }, 10000));

        panel->open_run_log(QString::fromStdString(run.id));
        // The item may be missing or hidden at first and its text may come later, so all three are
        // asked on each try.
        QVERIFY(wait_until([&] {
            auto* text = find_anywhere("run-log-text");
            return text && text->isVisible() && text->property("text").toString().contains("woke up");
        }, 10000));
        // 0x1b is the escape character that starts a terminal's colour codes; none may be left in
        // the text shown.
        QVERIFY(!find_anywhere("run-log-text")->property("text").toString().contains(QChar(0x1b)));
    }
};

QTEST_MAIN(CommentsAndRunsEndToEnd)
#include "comments_runs_test.moc"
