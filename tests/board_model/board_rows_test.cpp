// The board edits in place the columns no view holds: snapshots taken before a change never see
// it, and the row changes told alone carry a view's lists from each state to the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "board/model.h"
#include "board_harness.h"

namespace {

using board::RowChange;
using board_test::FakeNetwork;
using board_test::task_json;

// A view that keeps its own rows (task records, never a snapshot of the board's lists) and
// moves them only as the row changes say, checking each change against the board.
struct RowView {
    // Applies each change in the order given, so an index refers to the list as the earlier
    // changes have left it, not to the state before or after the whole batch. The ASSERT checks
    // return only from the method they are in, and the caller sees the failure through HasFailure.
    std::vector<std::string> columns;
    // Keyed by column id, so moving a column changes only the order in `columns` and leaves its
    // rows where they are.
    std::map<std::string, std::vector<board::TaskPtr>> rows;

    // Returns a reference into `list`, which is valid only while that list keeps the column. A
    // negative index turns into a huge one in the cast, so at() throws instead of reading out of
    // bounds.
    static const board::BoardColumn& column_of(const board::Columns& list, const std::string& id) {
        return *list.at(std::size_t(board::column_index(list, id)));
    }

    // Copies the task pointers, not the column pointer, so the view never keeps a board column
    // shared and in-place edits stay possible while it runs.
    void start(const board::Columns& list) {
        for (const auto& column : list) {
            columns.push_back(column->column.id);
            rows[column->column.id] = column->tasks;
        }
    }

    void apply(const board::BoardChange& change) {
        const auto& after = *change.after;
        // Column changes come first because the task changes below look up their column in `rows`.
        // A column inserted here must already have its entry by then.
        for (const auto& c : change.columns) {
            switch (c.kind) {
            case RowChange::Kind::Removed:
                ASSERT_EQ(columns.at(std::size_t(c.from)), c.id);
                columns.erase(columns.begin() + c.from);
                rows.erase(c.id);
                break;
            case RowChange::Kind::Inserted:
                columns.insert(columns.begin() + c.to, c.id);
                // A new column takes its whole final task list at once, so any row changes told
                // for it as well would be applied on top of that finished list.
                rows[c.id] = column_of(after, c.id).tasks;
                break;
            case RowChange::Kind::Moved: {
                ASSERT_EQ(columns.at(std::size_t(c.from)), c.id);
                columns.erase(columns.begin() + c.from);
                // The target index counts after the erase. With c1, c2, c3, a move from 0 to 2
                // first leaves c2, c3, then inserts at 2 and gives c2, c3, c1.
                columns.insert(columns.begin() + c.to, c.id);
                break;
            }
            // The view stores only ids and rows, so there is nothing to copy here; the check is
            // that `to` names this column in the final list.
            case RowChange::Kind::Updated: ASSERT_EQ(after.at(std::size_t(c.to))->column.id, c.id); break;
            }
        }
        for (const auto& tasks : change.tasks) {
            ASSERT_TRUE(rows.contains(tasks.column_id)) << tasks.column_id;
            auto& list = rows[tasks.column_id];
            const auto& source = column_of(after, tasks.column_id);
            std::vector<std::string> told;  // rows inserted or updated: their records are new
            for (const auto& c : tasks.rows) {
                switch (c.kind) {
                case RowChange::Kind::Removed:
                    // The cast also catches a negative `from`, which becomes larger than any list
                    // size.
                    ASSERT_LT(std::size_t(c.from), list.size());
                    ASSERT_EQ(list[std::size_t(c.from)]->id, c.id);
                    list.erase(list.begin() + c.from);
                    break;
                case RowChange::Kind::Inserted: {
                    // The record is looked up by id because `to` is a position in the half-changed
                    // list, which may differ from the row's place in the final one.
                    const int row = source.row_of(c.id);
                    ASSERT_GE(row, 0) << c.id;
                    // Equal to the size is allowed, since that inserts at the end.
                    ASSERT_LE(std::size_t(c.to), list.size());
                    list.insert(list.begin() + c.to, source.tasks[std::size_t(row)]);
                    told.push_back(c.id);
                    break;
                }
                case RowChange::Kind::Moved: {
                    ASSERT_EQ(list.at(std::size_t(c.from))->id, c.id);
                    // Held as a copy because the erase removes the slot it came from. As with
                    // columns, `to` counts after the removal.
                    auto task = list[std::size_t(c.from)];
                    list.erase(list.begin() + c.from);
                    list.insert(list.begin() + c.to, task);
                    break;
                }
                case RowChange::Kind::Updated:
                    // The same `to` indexes both the view's list and the final one, so an update
                    // has to be told when its row already stands at its final position.
                    ASSERT_EQ(list.at(std::size_t(c.to))->id, c.id);
                    // Exact: a row told as updated holds another record than the view shows.
                    EXPECT_NE(list[std::size_t(c.to)], source.tasks.at(std::size_t(c.to))) << c.id;
                    list[std::size_t(c.to)] = source.tasks[std::size_t(c.to)];
                    told.push_back(c.id);
                    break;
                }
            }
            // Counts the entries whose id occurs more than once, so 1, 2, 1 gives 2 and fails. The
            // list is kept per column, so a task told in two different columns is not counted as a
            // repeat.
            EXPECT_EQ(std::count_if(told.begin(), told.end(), [&](const std::string& id) {
                          return std::count(told.begin(), told.end(), id) > 1;
                      }),
                      0)
                << "a row is told inserted or updated once";
        }
    }

    // The view shows what the board holds, record for record.
    void expect_matches(const board::Columns& list, const std::string& step) const {
        std::vector<std::string> ids;
        for (const auto& column : list) ids.push_back(column->column.id);
        EXPECT_EQ(columns, ids) << step;
        for (const auto& column : list) {
            const auto it = rows.find(column->column.id);
            ASSERT_NE(it, rows.end()) << step;
            // Compares length, order and the task pointers themselves. An equal copy of a record
            // would fail, which shows up any replaced record that no row change told.
            EXPECT_EQ(it->second, column->tasks) << step << " in " << column->column.id;
        }
    }
};

class BoardRowsTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps its own pointers to both fakes so that tests can answer requests and
        // send messages after the board has been built.
        services.network = network;
        services.hub = hub;
        board = std::make_unique<board::Board>(services, "acme");
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b"),
                                                         task_json("3", "c1", "c"), task_json("4", "c1", "d")}},
                                           {"c2", "b", {task_json("5", "c2", "a"), task_json("6", "c2", "b")},
                                            true},
                                           {"c3", "c", {}}});
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a board without its columns.
        ASSERT_TRUE(board->loaded());
    }
    // The tests read the board straight after this call without running an event loop, so they
    // rely on the message being handled before it returns.
    void message(const std::string& name, sdk::Json data) { hub->message("presence-projects.p1", name, std::move(data)); }
    static sdk::Json task(const std::string& id, const std::string& column, const std::string& rank,
                          const std::string& title = "") {
        auto json = task_json(id, column, rank);
        // Without a title the one from task_json stays, which is why the tests expect entries such
        // as "3:Task 3".
        if (!title.empty()) json["title"] = title;
        return {{"task", json}};
    }
    // Returns copied strings, so a result taken before a change is independent of the snapshot and
    // can be compared with it afterwards.
    std::vector<std::string> titles(const board::ColumnsSnapshot& list, const std::string& column) const {
        std::vector<std::string> out;
        for (const auto& t : RowView::column_of(*list, column).tasks) out.push_back(t->id + ":" + t->title);
        return out;
    }

    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::shared_ptr<board_test::FakeHub> hub = std::make_shared<board_test::FakeHub>();
    board::Services services;
    // Declared last, so it is destroyed first, while the fakes and services still exist.
    std::unique_ptr<board::Board> board;
};

TEST_F(BoardRowsTest, ASnapshotNeverSeesALaterChange) {
    const auto first = board->columns();
    const auto first_c1 = titles(first, "c1");
    const auto first_c2 = titles(first, "c2");
    // The first change copies the column the snapshot shares; the next ones edit that copy in place.
    message("TaskUpdated", task("1", "c1", "a", "One"));
    message("TaskUpdated", task("2", "c1", "b", "Two"));
    // Taken after two edits, so it must show One and Two but none of the changes below.
    const auto second = board->columns();
    const auto second_c1 = titles(second, "c1");
    message("TaskUpdated", task("3", "c1", "c", "Three"));
    message("TaskDeleted", {{"id", "4"}});
    board->move_task("2", "c2", 0);                  // across columns, both shared with `second`
    board->move_task("1", "c1", 1);                  // within the column the move left
    message("TaskCreated", task("7", "c3", "a"));
    message("TaskDescriptionUpdated", {{"id", "5"}, {"excerpt", "x"}});
    message("ColumnUpdated", {{"column", board_test::column_json("c1", "z")}});
    message("ColumnTaskMoveUpdated", {{"columns", {{{"id", "c2"}, {"tasks_count", 40}}}}});

    EXPECT_EQ(titles(first, "c1"), first_c1);
    EXPECT_EQ(titles(first, "c2"), first_c2);
    EXPECT_EQ(titles(second, "c1"), second_c1);
    EXPECT_EQ(second_c1, (std::vector<std::string>{"1:One", "2:Two", "3:Task 3", "4:Task 4"}));
    EXPECT_EQ(titles(second, "c2"), first_c2);
    EXPECT_TRUE(RowView::column_of(*second, "c3").tasks.empty());
    EXPECT_EQ(RowView::column_of(*second, "c2").column.tasks_count, std::nullopt);
    EXPECT_EQ((*second)[0]->column.id, "c1");
    EXPECT_EQ(RowView::column_of(*second, "c1").column.rank, "a");
    EXPECT_EQ(RowView::column_of(*second, "c2").tasks[0]->excerpt, "");

    const auto now = board->columns();
    // Deleting 4 and moving 2 away leaves 1, 3; moving 1 to index 1 then gives 3, 1.
    EXPECT_EQ(titles(now, "c1"), (std::vector<std::string>{"3:Three", "1:One"}));
    EXPECT_EQ(titles(now, "c2"), (std::vector<std::string>{"2:Two", "5:Task 5", "6:Task 6"}));
    // Rank z puts c1 behind c2 and c3, while `second` above still has it first with rank a.
    EXPECT_EQ(now->back()->column.id, "c1");
}

TEST_F(BoardRowsTest, ColumnsNoSnapshotHoldsAreEditedInPlace) {
    // The temporary snapshot is gone at the end of this statement. The raw pointer keeps nothing
    // shared, so the next update can edit the column in place.
    const board::BoardColumn* c1 = (*board->columns())[0].get();
    message("TaskUpdated", task("2", "c1", "b", "Renamed"));
    EXPECT_EQ((*board->columns())[0].get(), c1);
    EXPECT_EQ(c1->tasks[1]->title, "Renamed");
    {
        const auto held = board->columns();
        message("TaskUpdated", task("2", "c1", "b", "Again"));
        // `held` keeps the old column alive, so its address can't be reused and `c1` can still be
        // read. Both checks must stay inside this block.
        EXPECT_NE((*board->columns())[0].get(), c1);  // the held column was copied
        EXPECT_EQ(c1->tasks[1]->title, "Renamed");
    }
}

TEST_F(BoardRowsTest, RowChangesAloneCarryAViewAlongInPlaceEdits) {
    RowView view;
    view.start(*board->columns());
    // Without a context object the lambda runs directly during the signal, so the view is up to
    // date as soon as a step returns.
    QObject::connect(board.get(), &board::Board::rows_changed,
                     [&](const board::BoardChange& change) { view.apply(change); });
    // The steps build on each other, so their order matters. For example, "rank down" and "rank
    // up" turn c1 from 1, 2, 3, 4 into 4, 2, 3, 1, and the answers to moves need the requests that
    // earlier steps sent.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"title", [&] { message("TaskUpdated", task("2", "c1", "b", "New title")); }},
        {"rank down", [&] { message("TaskUpdated", task("1", "c1", "c5")); }},
        {"rank up", [&] { message("TaskUpdated", task("4", "c1", "0")); }},
        {"same record twice", [&] { message("TaskUpdated", task("4", "c1", "0")); }},
        {"other column", [&] { message("TaskUpdated", task("3", "c2", "a5")); }},
        {"beyond the page", [&] { message("TaskUpdated", task("2", "c2", "zz")); }},
        {"created", [&] { message("TaskCreated", task("8", "c3", "m")); }},
        {"created again", [&] { message("TaskCreated", task("8", "c3", "a")); }},
        {"deleted", [&] { message("TaskDeleted", {{"id", "5"}}); }},
        {"excerpt", [&] { message("TaskDescriptionUpdated", {{"id", "8"}, {"excerpt", "x"}}); }},
        {"comments", [&] { message("TaskCommentCreated", {{"task_id", "3"}, {"comments_count", 2}}); }},
        {"move within", [&] { board->move_task("4", "c1", 1); }},
        {"move across", [&] { board->move_task("1", "c3", 0); }},
        {"move answered", [&] { FakeNetwork::ok(network->get("POST", "/p/acme/tasks/1/move"), task("1", "c3", "0")); }},
        {"move failed", [&] { FakeNetwork::fail(network->get("POST", "/p/acme/tasks/4/move"), 500); }},
        {"priority", [&] { board->change_priority("3", 4); }},
        {"column rank", [&] { message("ColumnUpdated", {{"column", board_test::column_json("c1", "y")}}); }},
        {"column created", [&] { message("ColumnCreated", {{"column", board_test::column_json("c0", "b5")}}); }},
        {"column moved", [&] { board->move_column("c3", 0); }},
        {"counts", [&] { message("ColumnTaskMoveUpdated", {{"columns", {{{"id", "c2"}, {"tasks_count", 9}}}}}); }},
        {"page", [&] {
             // The request must be sent before it can be answered. The page overlaps the loaded
             // rows: 6 was in c2 from the start, while 9 is new.
             board->load_more("c2");
             FakeNetwork::ok(network->get("GET", "/p/acme/columns/c2/tasks"),
                             {{"tasks", {task_json("6", "c2", "b"), task_json("9", "c2", "c")}}, {"has_more", false}});
         }},
        {"deleted together", [&] { board->delete_tasks({"9", "4", "8"}); }},
        {"delete rolled back", [&] { FakeNetwork::fail(network->get("POST", "/p/acme/tasks/bulk"), 500); }},
        {"column deleted", [&] { message("ColumnDeleted", {{"id", "c0"}}); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        view.expect_matches(*board->columns(), name);
        // Stops at the first failing step, because a view that has drifted would make the later
        // ones fail too.
        if (testing::Test::HasFailure()) break;
    }
}

}  // namespace
