#pragma once

// The board's columns and their loaded tasks, shared copy-on-write: a snapshot handed to a view
// never changes. The outer list holds shared columns, a column holds shared immutable tasks. A
// change edits in place what no snapshot shares; otherwise it copies the outer list (a few
// pointers) and the columns it touches that a snapshot still holds (their task pointers), once,
// and always rewrites a copy of a task.
//
// Tasks sort by (rank, id) and columns by rank, both compared as unsigned bytes: "a" < "ab",
// "B" < "a". The operations below find columns and tasks by exact id (the first match in column
// order) and never notify: the Board does after each change. Given a RowLog (board/events.h)
// they tell it every row they insert, take out, move or rewrite: for columns edited in place
// that record is all the views learn of the change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/models/columns.h"
#include "sdk/models/tasks.h"

namespace board {

class RowLog;

using TaskPtr = std::shared_ptr<const sdk::Task>;

// One column of the loaded board.
struct BoardColumn {
    sdk::Column column;  // its tasks_count is the board's own count of the column's tasks
    std::vector<TaskPtr> tasks;  // the loaded tasks in board order
    bool has_more = false;       // the server holds tasks after the last loaded one
    bool loading_more = false;   // a further page is on its way
    // Hashes of the tasks' ids, row for row, so that a search by id reads one small array
    // instead of every task. Kept by the functions below, the only ones that add or take rows;
    // a list filled by hand (shorter or longer) is hashed again on first use.
    std::vector<std::uint32_t> id_hashes;
    // Whether `tasks` is known to be in task order (then a new task's place is found by binary
    // search); moves by index and hand-filled lists clear or leave it false.
    bool ordered = false;

    // The row of the first task with that id, or -1.
    int row_of(std::string_view task_id) const;
    void insert_task(std::size_t row, TaskPtr task);
    void append_task(TaskPtr task) { insert_task(tasks.size(), std::move(task)); }
    // The row a task with this key goes to: before the first task whose key is greater.
    std::size_t place_of(const sdk::Task& task) const;
    // Takes the row out and hands its task back.
    TaskPtr take_task(std::size_t row);
    // Puts another record of the same task in the row.
    void set_task(std::size_t row, TaskPtr task);

private:
    void sync_hashes();
};

using ColumnPtr = std::shared_ptr<const BoardColumn>;
using Columns = std::vector<ColumnPtr>;
// What views hold: a list that no later change of the board touches.
using ColumnsSnapshot = std::shared_ptr<const Columns>;

// Bytewise order of ranks and ids (unsigned, a prefix first).
bool bytes_less(std::string_view a, std::string_view b);
// The task order: by rank, then by id.
bool task_less(const sdk::Task& a, const sdk::Task& b);

// tasks_count when the column has one, else the number of loaded tasks.
std::int64_t known_count(const BoardColumn& column);

// The index of the column with that id, or -1.
int column_index(const Columns& columns, std::string_view column_id);
// The first task with that id in column order: {column index, task index}, or {-1, -1}.
struct TaskPlace {
    int column = -1;
    int row = -1;
    bool found() const { return column >= 0; }
};
TaskPlace find_task(const Columns& columns, std::string_view task_id);
const sdk::Task* task_at(const Columns& columns, TaskPlace place);

// The column at `index` made this list's own (copied when another list shares it).
BoardColumn& own_column(Columns& columns, std::size_t index);

}  // namespace board

namespace board_state {

using board::Columns;
using board::RowLog;

// Appends a page to the column (tasks already there are skipped), sets has_more, clears
// loading_more. An absent column drops the page.
void merge_page(Columns& columns, std::string_view column_id, const std::vector<sdk::Task>& page, bool has_more,
                RowLog* log = nullptr);
void merge_page(Columns& columns, std::string_view column_id, std::vector<board::TaskPtr> page, bool has_more,
                RowLog* log = nullptr);
// Moves the column to min(index, count of the others).
void move_column(Columns& columns, std::string_view column_id, std::size_t index, RowLog* log = nullptr);
// Takes the first task with that id out (its column's count goes down, never below 0).
std::optional<board::TaskPtr> remove_task(Columns& columns, std::string_view task_id, RowLog* log = nullptr);
// Inserts or replaces the task by its order key in the column its column_id names.
void upsert_task(Columns& columns, board::TaskPtr task, bool is_new, RowLog* log = nullptr);
void upsert_task(Columns& columns, sdk::Task task, bool is_new, RowLog* log = nullptr);
// Moves the task into the column at min(index, size); nothing when the column or task is absent.
void move_task(Columns& columns, std::string_view task_id, std::string_view column_id, std::size_t index,
               RowLog* log = nullptr);
// Puts the record in the row of the first task with its id, where that task stands; false when
// there is none.
bool replace_task(Columns& columns, board::TaskPtr task, RowLog* log = nullptr);
// Rewrites a copy of the first task with that id in its row; false when there is none.
bool edit_task(Columns& columns, std::string_view task_id, const std::function<void(sdk::Task&)>& edit,
               RowLog* log = nullptr);
// Replaces the column's record (keeping the board's count, tasks and paging flags) or appends
// it; then sorts the columns stably by rank.
void upsert_column(Columns& columns, sdk::Column column, RowLog* log = nullptr);
void set_task_move(Columns& columns, std::string_view column_id, std::optional<sdk::ColumnTaskMove> task_move,
                   RowLog* log = nullptr);
// The column's count as the server tells it.
void set_count(Columns& columns, std::string_view column_id, std::int64_t count, RowLog* log = nullptr);
void set_loading_more(Columns& columns, std::string_view column_id, bool loading_more, RowLog* log = nullptr);
void set_excerpt(Columns& columns, std::string_view task_id, std::optional<std::string> excerpt,
                 RowLog* log = nullptr);
// Removes every column with that id, with its tasks.
void remove_column(Columns& columns, std::string_view column_id, RowLog* log = nullptr);

}  // namespace board_state
