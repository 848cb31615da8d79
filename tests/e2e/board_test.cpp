// The board end to end through the real program and the local service, with a second client of
// the same board: a move made elsewhere shows; a card dragged to another column reaches the
// service and the other client; a card deleted from its menu comes back with the toast's Undo; a
// board that is not there fails and its retry loads it once it is; list and table show rows of
// the large seed. Items are found through the probe plugin and pressed with real input.
#include <QTest>

#include "board_e2e.h"

using board_e2e::Fixture;
using test_support::centre_of;
using test_support::wait_until;

namespace {

// The point a person grabs a card at: across the middle, near its top.
QPoint grab_point(const QJsonObject& card) {
    return {int(card.value("x").toDouble() + card.value("width").toDouble() / 2),
            int(card.value("y").toDouble() + std::min(card.value("height").toDouble() / 2, 30.0))};
}

}  // namespace

class BoardEndToEnd : public QObject {
    Q_OBJECT

    // The large seed: thousands of tasks on "atlas".
    Fixture f{{.tasks = 5000}};

    const test_support::Probe& probe() const { return f.probe(); }

    // The open menu's row that reads `label`.
    QJsonObject menu_row(const QString& label) const {
        QJsonObject row;
        wait_until([&] {
            for (const auto& entry : probe().items("menu-row-label-")) {
                const QJsonObject text = entry.toObject();
                if (text.value("text").toString() != label) continue;
                row = probe().item("menu-row-" + text.value("name").toString().section('-', -1));
                return !row.isEmpty();
            }
            return false;
        }, 5000);
        return row;
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(f.prepare(error), qPrintable(error));
    }

    void cleanupTestCase() {
        if (f.app) f.app->stop();
        test_support::clear_keyring_token();
    }

    void a_missing_board_fails_and_its_retry_loads_it_once_it_is_there() {
        QString error;
        QVERIFY2(f.start("p/harbour/board", error), qPrintable(error));
        QVERIFY2(!probe().wait_for("board-failed", 30000).isEmpty(), qPrintable(f.output()));
        QVERIFY(f.service.wait_for_request("GET", "/api/v1/p/harbour", 404, 0, 5000));
        const QJsonObject retry = probe().wait_for("retry");
        QVERIFY(!retry.isEmpty());
        QVERIFY(test_support::save_screen("e2e-board-failed"));

        const auto created = f.service.api("POST", "/projects", f.service.seeded_token(), {{"name", "Harbour"}, {"slug", "harbour"}});
        QCOMPARE(created.status, 201);
        const int since = f.requests_now();
        QVERIFY(test_support::click(retry));
        QVERIFY2(f.service.wait_for_request("GET", "/api/v1/p/harbour/columns", 200, since, 20000), qPrintable(f.output()));
        QVERIFY(!probe().wait_for("board-columns").isEmpty());
        QVERIFY(probe().wait_gone("board-failed"));
        // The new project's columns are drawn.
        const auto columns = f.columns("harbour");
        QCOMPARE(columns.size(), std::size_t(3));
        for (const auto& column : columns)
            QVERIFY(!probe().wait_for("column-box-" + QString::fromStdString(column.id)).isEmpty());
        f.app->stop();
    }

    void a_move_by_another_client_shows() {
        QString error;
        QVERIFY2(f.start("p/atlas/board", error), qPrintable(error));
        QVERIFY2(f.board_shown("atlas"), qPrintable(f.output()));
        QVERIFY(f.open_other("atlas"));
        const auto columns = f.columns("atlas");
        QVERIFY(columns.size() >= 3 && !columns[0].task_ids.empty() && !columns[1].task_ids.empty());
        const std::string task = columns[0].task_ids.front();
        QVERIFY(f.card_in_column(task, columns[0].id));
        QVERIFY(test_support::save_screen("e2e-board-kanban"));

        // To the top of the second column, by the other client.
        const auto moved = f.service.api("POST", QString::fromStdString("/p/atlas/tasks/" + task + "/move"), f.service.seeded_token(),
                                         {{"column_id", columns[1].id}, {"before_id", columns[1].task_ids.front()}});
        QCOMPARE(moved.status, 200);
        QVERIFY2(f.card_in_column(task, columns[1].id), qPrintable(f.output()));
        QVERIFY(!probe().item(QString::fromStdString(task)).value("ancestors").toArray().contains(
            "cards-" + QString::fromStdString(columns[0].id)));
    }

    void a_card_dragged_to_another_column_moves_for_everyone() {
        const auto columns = f.columns("atlas");
        // The task that carries a pull request, at the top of the first or second column: the
        // move's answer is the whole record, its pull requests included.
        std::string task;
        for (std::size_t i = 0; i < 2 && task.empty(); ++i) {
            const std::string first = columns[i].task_ids.front();
            if (!f.task(first)["task"].value("pull_requests", sdk::Json::array()).empty()) task = first;
        }
        QVERIFY(!task.empty());
        const std::string target = columns[2].id;
        const QJsonObject card = probe().wait_for(QString::fromStdString(task));
        QVERIFY(!card.isEmpty());
        const QJsonObject list = probe().wait_for("cards-" + QString::fromStdString(target));
        QVERIFY(!list.isEmpty());
        const QPoint to(int(list.value("x").toDouble() + list.value("width").toDouble() / 2), int(list.value("y").toDouble()) + 40);

        const int since = f.requests_now();
        QVERIFY(test_support::drag(grab_point(card), to));
        const QString path = QString::fromStdString("/api/v1/p/atlas/tasks/" + task + "/move");
        const sdk::Json body = f.wait_for_body("POST", path, 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        QCOMPARE(body.value("column_id", ""), target);
        // Placed by its neighbour where it was dropped, near the column's top.
        const auto order = f.columns("atlas")[2].task_ids;
        const auto at = std::find(order.begin(), order.end(), task);
        QVERIFY(at != order.end());
        QVERIFY2(at - order.begin() <= 3, body.dump().c_str());
        if (body.contains("after_id")) {
            QVERIFY(at != order.begin());
            QCOMPARE(*(at - 1), body.value("after_id", ""));
        } else {
            QVERIFY(at + 1 != order.end());
            QCOMPARE(*(at + 1), body.value("before_id", ""));
        }
        QVERIFY(f.card_in_column(task, target));
        // The service's answer (the full task) is read and keeps the card where it was dropped.
        QVERIFY2(f.card_stays_in_column(task, target, 1500), qPrintable(f.output()));
        QVERIFY(wait_until([&] { return f.other_column_of(task) == target; }, 10000));
    }

    void a_card_deleted_from_its_menu_comes_back_with_undo() {
        const auto columns = f.columns("atlas");
        const std::string task = columns[0].task_ids.front();
        const QJsonObject card = probe().wait_for(QString::fromStdString(task));
        QVERIFY(!card.isEmpty());
        QVERIFY(test_support::click_at(grab_point(card), 3));
        const QJsonObject remove = menu_row("Delete");
        QVERIFY2(!remove.isEmpty(), qPrintable(f.output()));
        QTest::qWait(300);  // the menu's fade
        QVERIFY(test_support::save_screen("e2e-board-card-menu"));
        QVERIFY(test_support::click(remove));
        const QJsonObject confirm = probe().wait_for("task-delete-confirm");
        QVERIFY(!confirm.isEmpty());
        int since = f.requests_now();
        QVERIFY(test_support::click(confirm));
        const sdk::Json body = f.wait_for_body("POST", "/api/v1/p/atlas/tasks/bulk", 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        QCOMPARE(body.value("action", ""), std::string("delete"));
        QVERIFY2(body.value("task_ids", sdk::Json::array()) == sdk::Json::array({task}), body.dump().c_str());
        QVERIFY(f.task(task).value("deleted", false));
        QVERIFY(probe().wait_gone(QString::fromStdString(task)));
        QVERIFY(wait_until([&] { return f.other_column_of(task).empty(); }, 10000));

        // Undo, from the toast.
        QJsonObject undo;
        QVERIFY(wait_until([&] {
            undo = probe().item("undo-delete");
            return !undo.isEmpty();
        }, 5000));
        QTest::qWait(300);  // the dialog's fade
        QVERIFY(test_support::save_screen("e2e-board-undo-toast"));
        since = f.requests_now();
        QVERIFY(test_support::click(undo));
        QVERIFY(wait_until([&] { return !f.task(task).value("deleted", true); }, 10000));
        bool reverted = false;
        for (const auto& r : f.service.requests(since))
            reverted |= r.value("method", "") == "POST" && r.value("path", "").find("/revert") != std::string::npos;
        QVERIFY(reverted);
        QVERIFY(f.card_in_column(task, columns[0].id));
        QVERIFY(wait_until([&] { return f.other_column_of(task) == columns[0].id; }, 10000));
    }

    void list_and_table_of_the_large_seed_show_rows() {
        QVERIFY(test_support::click(probe().wait_for("board-view-menu")));
        QVERIFY(test_support::click(probe().wait_for("menu-row-1")));
        QVERIFY(!probe().wait_for("board-list").isEmpty());
        QVERIFY(probe().wait_gone("board-columns"));
        QJsonArray rows;
        QVERIFY(wait_until([&] { return (rows = probe().items("list-row-")).size() >= 10; }, 15000));
        // Only the rows in view are made, of thousands.
        QVERIFY2(rows.size() < 200, qPrintable(QString::number(rows.size())));
        QVERIFY(test_support::save_screen("e2e-board-list"));

        QVERIFY(test_support::click(probe().wait_for("board-view-menu")));
        QVERIFY(test_support::click(probe().wait_for("menu-row-2")));
        QVERIFY(!probe().wait_for("board-table").isEmpty());
        QVERIFY(wait_until([&] { return (rows = probe().items("table-row-")).size() >= 10; }, 15000));
        QVERIFY2(rows.size() < 200, qPrintable(QString::number(rows.size())));
        // Rows are named by their tasks, which the service holds.
        const std::string first = rows.first().toObject().value("name").toString().mid(10).toStdString();
        QVERIFY2(f.task(first).contains("task"), first.c_str());
        QVERIFY(test_support::save_screen("e2e-board-table"));
        QVERIFY(test_support::click(probe().wait_for("board-view-menu")));
        QVERIFY(test_support::click(probe().wait_for("menu-row-0")));
        QVERIFY(!probe().wait_for("board-columns").isEmpty());
    }
};

QTEST_MAIN(BoardEndToEnd)
#include "board_test.moc"
