#pragma once

// The board's columns and their loaded tasks, shared copy-on-write: a snapshot handed to a view
// never changes. The outer list holds shared columns, a column holds shared immutable tasks; a
// change copies the outer list (a few pointers), the one column it touches (its task pointers)
// and the one task it rewrites, nothing more.
//
// Tasks sort by (rank, id) and columns by rank, both compared as unsigned bytes: "a" < "ab",
// "B" < "a". The operations below find columns and tasks by exact id (the first match in column
// order) and never notify: the Board does after each change.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/models/columns.h"
#include "sdk/models/tasks.h"

namespace board {

using TaskPtr = std::shared_ptr<const sdk::Task>;

// One column of the loaded board.
struct BoardColumn {
    sdk::Column column;  // its tasks_count is the board's own count of the column's tasks
    std::vector<TaskPtr> tasks;  // the loaded tasks in board order
    bool has_more = false;       // the server holds tasks after the last loaded one
    bool loading_more = false;   // a further page is on its way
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

// Appends a page to the column (tasks already there are skipped), sets has_more, clears
// loading_more. An absent column drops the page.
void merge_page(Columns& columns, std::string_view column_id, const std::vector<sdk::Task>& page, bool has_more);
void merge_page(Columns& columns, std::string_view column_id, std::vector<board::TaskPtr> page, bool has_more);
// Moves the column to min(index, count of the others).
void move_column(Columns& columns, std::string_view column_id, std::size_t index);
// Takes the first task with that id out (its column's count goes down, never below 0).
std::optional<board::TaskPtr> remove_task(Columns& columns, std::string_view task_id);
// Inserts or replaces the task by its order key in the column its column_id names.
void upsert_task(Columns& columns, board::TaskPtr task, bool is_new);
void upsert_task(Columns& columns, sdk::Task task, bool is_new);
// Moves the task into the column at min(index, size); nothing when the column or task is absent.
void move_task(Columns& columns, std::string_view task_id, std::string_view column_id, std::size_t index);
// Replaces the column's record (keeping the board's count, tasks and paging flags) or appends
// it; then sorts the columns stably by rank.
void upsert_column(Columns& columns, sdk::Column column);
void set_task_move(Columns& columns, std::string_view column_id, std::optional<sdk::ColumnTaskMove> task_move);
void set_excerpt(Columns& columns, std::string_view task_id, std::optional<std::string> excerpt);
// Removes every column with that id, with its tasks.
void remove_column(Columns& columns, std::string_view column_id);

}  // namespace board_state
