/*
 * Applies pages, events and user moves to the board's column list in two layers. The lower one
 * finds columns and tasks by id and gives BoardColumn its row edits, which keep the task list, its
 * id hashes and its ordered flag in step. The upper one, board_state, looks things up by id, gets
 * a writable column from own_column where a column's contents change, and writes the change to the
 * log when one is given. A row or place that was found holds only until the next insertion,
 * removal or move, so the operations look it up anew instead of keeping it.
 */
#include "board/state.h"

#include "board/events.h"

#include <algorithm>
#include <cstring>

namespace board {

bool bytes_less(std::string_view a, std::string_view b) {
    // std::char_traits<char> compares as unsigned char; the shorter of two equal runs first.
    return a.compare(b) < 0;
}

// The id breaks ties between equal ranks, so two tasks with different ids never compare equal:
// rank "a" with id "1" comes before rank "a" with id "2". The binary search in place_of and the
// neighbour checks behind `ordered` depend on this one comparison.
bool task_less(const sdk::Task& a, const sdk::Task& b) {
    const int by_rank = std::string_view(a.rank).compare(b.rank);
    if (by_rank != 0) return by_rank < 0;
    return bytes_less(a.id, b.id);
}

std::int64_t known_count(const BoardColumn& column) {
    return column.column.tasks_count ? *column.column.tasks_count : std::int64_t(column.tasks.size());
}

int column_index(const Columns& columns, std::string_view column_id) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->column.id == column_id) return int(i);
    return -1;
}

namespace {

// Different ids can share a 32-bit hash, so a match is only a hint and row_of still compares the
// id itself. The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits.
std::uint32_t id_hash(std::string_view id) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

}  // namespace

// Length is the only sign of a stale array. Code that replaces a task must therefore go through
// set_task: a swap made directly in `tasks` keeps the length, and the old hash would stay.
void BoardColumn::sync_hashes() {
    if (id_hashes.size() == tasks.size()) return;
    id_hashes.clear();
    id_hashes.reserve(tasks.size());
    for (const auto& task : tasks) id_hashes.push_back(id_hash(task->id));
}

// Being const, the search cannot rebuild the hashes, so when the lengths differ it compares the
// ids directly. The result is the same, only slower to reach.
int BoardColumn::row_of(std::string_view task_id) const {
    if (id_hashes.size() != tasks.size()) {
        for (std::size_t r = 0; r < tasks.size(); ++r)
            if (tasks[r]->id == task_id) return int(r);
        return -1;
    }
    const std::uint32_t wanted = id_hash(task_id);
    for (std::size_t r = 0; r < id_hashes.size(); ++r)
        if (id_hashes[r] == wanted && tasks[r]->id == task_id) return int(r);
    return -1;
}

// A task with an equal key goes after the ones already there, in both branches. With ranks a, c a
// new b gets row 1. In an unordered list a, d, b a new c also gets row 1, before d, though b
// stands further down.
std::size_t BoardColumn::place_of(const sdk::Task& task) const {
    const auto greater = [&](const TaskPtr& held) { return task_less(task, *held); };
    if (ordered) {
        return std::size_t(std::upper_bound(tasks.begin(), tasks.end(), task,
                                            [](const sdk::Task& a, const TaskPtr& b) { return task_less(a, *b); }) -
                           tasks.begin());
    }
    // Moves place cards by index, so the list may be out of order: the first greater one.
    return std::size_t(std::find_if(tasks.begin(), tasks.end(), greater) - tasks.begin());
}

void BoardColumn::insert_task(std::size_t row, TaskPtr task) {
    // The hashes must match the list before either grows. After this call both gain one entry at
    // the same row, so their lengths stay equal and later searches can use the hashes.
    sync_hashes();
    row = std::min(row, tasks.size());
    // The order holds when the new task fits between its neighbours.
    if (ordered) {
        // Looks at the neighbours before the insertion, while tasks[row] is still the task that
        // will be pushed down. Equal keys do not break the order.
        ordered = (row == 0 || !task_less(*task, *tasks[row - 1])) && (row == tasks.size() || !task_less(*tasks[row], *task));
    } else if (tasks.empty()) {
        // A single task is in order by itself. This is the only way back to true: a list that has
        // lost its order keeps the slower search until it has been emptied.
        ordered = true;
    }
    // The hash goes in first because the next line moves the task pointer away.
    id_hashes.insert(id_hashes.begin() + std::ptrdiff_t(row), id_hash(task->id));
    tasks.insert(tasks.begin() + std::ptrdiff_t(row), std::move(task));
}

// The row must exist; it is not checked here. Taking a task out cannot disturb the order of the
// rest, so `ordered` stays as it is.
TaskPtr BoardColumn::take_task(std::size_t row) {
    sync_hashes();
    TaskPtr task = std::move(tasks[row]);
    id_hashes.erase(id_hashes.begin() + std::ptrdiff_t(row));
    tasks.erase(tasks.begin() + std::ptrdiff_t(row));
    return task;
}

// The row must exist. The new task is compared with the rows on both sides of it, not with the one
// it replaces. It stays in its row even when its new rank belongs elsewhere, and then only the
// flag changes.
void BoardColumn::set_task(std::size_t row, TaskPtr task) {
    sync_hashes();
    // A new rank may take the row out of order.
    if (ordered)
        ordered = (row == 0 || !task_less(*task, *tasks[row - 1])) &&
                  (row + 1 == tasks.size() || !task_less(*tasks[row + 1], *task));
    id_hashes[row] = id_hash(task->id);
    tasks[row] = std::move(task);
}

TaskPlace find_task(const Columns& columns, std::string_view task_id) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int row = columns[c]->row_of(task_id);
        if (row >= 0) return {int(c), row};
    }
    return {};
}

// The pointer is borrowed: it is good while something still holds that task. The place must come
// from this same list, unchanged since the search, because the indexes are not checked.
const sdk::Task* task_at(const Columns& columns, TaskPlace place) {
    if (!place.found()) return nullptr;
    return columns[std::size_t(place.column)]->tasks[std::size_t(place.row)].get();
}

// Copying the outer list raises the use count of its columns, which is how a column shared with a
// snapshot shows here. The copy takes the task pointers, not the tasks. A second call for the same
// column finds it already owned and returns the same object.
BoardColumn& own_column(Columns& columns, std::size_t index) {
    auto& slot = columns[index];
    // Columns are made only here and by make_shared<BoardColumn>, never as const objects, so a
    // column no other list holds may be changed in place.
    if (slot.use_count() != 1) slot = std::make_shared<BoardColumn>(*slot);
    return const_cast<BoardColumn&>(*slot);
}

}  // namespace board

namespace board_state {

using board::BoardColumn;
using board::TaskPtr;

namespace {

// Call this before the row is added or taken out. Without a tasks_count the count starts from the
// loaded tasks: with 3 loaded, a delta of -1 gives 2, but after the removal it would give 1. The
// result is stored as an explicit count, so later changes no longer depend on what is loaded.
void add_to_count(BoardColumn& column, std::int64_t delta, RowLog* log) {
    const std::optional<std::int64_t> count = std::max<std::int64_t>(board::known_count(column) + delta, 0);
    if (column.column.tasks_count == count) return;
    column.column.tasks_count = count;
    if (log) log->column_updated(column.column.id);
}

TaskPtr take_task(BoardColumn& column, std::size_t row, RowLog* log) {
    // Logged first, while the row still holds the task whose id is reported.
    if (log) log->task_removed(column.column.id, int(row), column.tasks[row]->id);
    return column.take_task(row);
}

void insert_task(BoardColumn& column, std::size_t row, TaskPtr task, RowLog* log) {
    // BoardColumn clamps the row too, but the log needs the final row before the insertion.
    row = std::min(row, column.tasks.size());
    if (log) log->task_inserted(column.column.id, int(row), task->id);
    column.insert_task(row, std::move(task));
}

void set_flags(BoardColumn& column, bool has_more, bool loading_more, RowLog* log) {
    if (column.has_more == has_more && column.loading_more == loading_more) return;
    column.has_more = has_more;
    column.loading_more = loading_more;
    if (log) log->column_updated(column.column.id);
}

// Changes the record of the column with that id, telling the log when it shows differently.
void edit_column(Columns& columns, std::string_view column_id, const std::function<void(sdk::Column&)>& edit,
                 RowLog* log) {
    const int index = board::column_index(columns, column_id);
    if (index < 0) return;
    auto& column = board::own_column(columns, std::size_t(index));
    // The edit works on the record in place, so telling whether it shows differently takes a copy
    // from before.
    const sdk::Column before = column.column;
    edit(column.column);
    if (log && !board::same_column_record(before, column.column)) log->column_updated(column.column.id);
}

void replace_at(Columns& columns, board::TaskPlace place, TaskPtr task, RowLog* log) {
    auto& column = board::own_column(columns, std::size_t(place.column));
    if (log) log->task_updated(column.column.id, task->id);
    column.set_task(std::size_t(place.row), std::move(task));
}

}  // namespace

void merge_page(Columns& columns, std::string_view column_id, std::vector<TaskPtr> page, bool has_more, RowLog* log) {
    const int index = board::column_index(columns, column_id);
    if (index < 0) return;
    auto& column = board::own_column(columns, std::size_t(index));
    // Tasks are appended in page order without looking at their rank; insert_task clears `ordered`
    // if one does not fit. The search sees the tasks added so far, so an id repeated within the
    // page is skipped as well. The column's count is not touched.
    for (auto& task : page)
        if (column.row_of(task->id) < 0) insert_task(column, column.tasks.size(), std::move(task), log);
    set_flags(column, has_more, false, log);
}

void merge_page(Columns& columns, std::string_view column_id, const std::vector<sdk::Task>& page, bool has_more,
                RowLog* log) {
    std::vector<TaskPtr> tasks;
    tasks.reserve(page.size());
    for (const auto& task : page) tasks.push_back(std::make_shared<const sdk::Task>(task));
    merge_page(columns, column_id, std::move(tasks), has_more, log);
}

void move_column(Columns& columns, std::string_view column_id, std::size_t index, RowLog* log) {
    const int from = board::column_index(columns, column_id);
    if (from < 0) return;
    auto column = std::move(columns[std::size_t(from)]);
    columns.erase(columns.begin() + from);
    // The index counts the other columns, so it is clamped after the column has been taken out.
    // Moving A to 2 in A, B, C leaves B, C and then gives B, C, A.
    const std::size_t to = std::min(index, columns.size());
    if (log) log->column_moved(from, int(to), column->column.id);
    columns.insert(columns.begin() + std::ptrdiff_t(to), std::move(column));
}

namespace {

std::optional<TaskPtr> remove_at(Columns& columns, board::TaskPlace place, RowLog* log) {
    if (!place.found()) return std::nullopt;
    auto& column = board::own_column(columns, std::size_t(place.column));
    // The count goes first because it may be worked out from the loaded rows.
    add_to_count(column, -1, log);
    return take_task(column, std::size_t(place.row), log);
}

// The place of a task, looked for first in the column it most likely is in: a task is on a
// board once, and an event's task has mostly stayed in its column.
board::TaskPlace find_task_from(const Columns& columns, std::string_view task_id, std::string_view likely_column) {
    const int first = board::column_index(columns, likely_column);
    if (first >= 0) {
        if (const int row = columns[std::size_t(first)]->row_of(task_id); row >= 0) return {first, row};
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (int(c) == first) continue;
        if (const int row = columns[c]->row_of(task_id); row >= 0) return {int(c), row};
    }
    return {};
}

}  // namespace

std::optional<TaskPtr> remove_task(Columns& columns, std::string_view task_id, RowLog* log) {
    return remove_at(columns, board::find_task(columns, task_id), log);
}

// Takes any former record out and inserts the new one by its key, which also covers a changed rank
// or column. If the board does not hold the column named by the task, the former record is still
// removed and nothing is inserted.
void upsert_task(Columns& columns, TaskPtr task, bool is_new, RowLog* log) {
    const auto former = remove_at(columns, find_task_from(columns, task->id, task->column_id), log);
    const int index = board::column_index(columns, task->column_id);
    if (index < 0) return;
    auto& column = board::own_column(columns, std::size_t(index));
    // Taking the former record out lowered a count by one, so it is raised again here. A task that
    // was neither loaded nor new leaves the number as it was, since it was counted already.
    add_to_count(column, (former || is_new) ? 1 : 0, log);
    // The task sorts after the last loaded one while further pages remain, so its place among the
    // unloaded tasks is unknown. With a and c loaded and more to come, b is inserted but d is left
    // for a later page; the count has been adjusted either way.
    if (!column.tasks.empty() && column.has_more && board::task_less(*column.tasks.back(), *task)) return;
    // Compares pointers, not contents: putting the very same record back is no update.
    if (log && former && *former != task) log->task_updated(column.column.id, task->id);
    const std::size_t row = column.place_of(*task);
    insert_task(column, row, std::move(task), log);
}

void upsert_task(Columns& columns, sdk::Task task, bool is_new, RowLog* log) {
    upsert_task(columns, std::make_shared<const sdk::Task>(std::move(task)), is_new, log);
}

void move_task(Columns& columns, std::string_view task_id, std::string_view column_id, std::size_t index,
               RowLog* log) {
    const int target = board::column_index(columns, column_id);
    if (target < 0) return;
    // The target and the task are both found before anything changes, so a failed lookup leaves
    // the board and the log untouched.
    const auto place = board::find_task(columns, task_id);
    if (!place.found()) return;
    auto& source = board::own_column(columns, std::size_t(place.column));
    add_to_count(source, -1, log);
    // The task leaves before the index is used, so within one column the index counts the others:
    // moving A to 2 in A, B, C gives B, C, A.
    TaskPtr moved = take_task(source, std::size_t(place.row), log);
    auto& into = board::own_column(columns, std::size_t(target));
    if (moved->column_id != into.column.id) {
        // The task record is shared and immutable, so the new column id goes into a copy. Its rank
        // stays the same, and insert_task clears `ordered` if the chosen row does not suit it.
        auto record = std::make_shared<sdk::Task>(*moved);
        record->column_id = into.column.id;
        moved = std::move(record);
        if (log) log->task_updated(into.column.id, moved->id);
    }
    add_to_count(into, 1, log);
    insert_task(into, index, std::move(moved), log);
}

bool replace_task(Columns& columns, TaskPtr task, RowLog* log) {
    const auto place = board::find_task(columns, task->id);
    if (!place.found()) return false;
    replace_at(columns, place, std::move(task), log);
    return true;
}

bool edit_task(Columns& columns, std::string_view task_id, const std::function<void(sdk::Task&)>& edit, RowLog* log) {
    const auto place = board::find_task(columns, task_id);
    if (!place.found()) return false;
    // The edit changes a copy, so snapshots keep the old record. Changing the rank or column_id
    // here does not move the task; upsert_task does that.
    auto task = std::make_shared<sdk::Task>(*board::task_at(columns, place));
    edit(*task);
    replace_at(columns, place, std::move(task), log);
    return true;
}

void upsert_column(Columns& columns, sdk::Column record, RowLog* log) {
    const int index = board::column_index(columns, record.id);
    if (index >= 0) {
        edit_column(columns, record.id, [&](sdk::Column& column) {
            // Must come before the move, which would otherwise overwrite the board's count with
            // the record's. The lookup by record.id is already done when this edit runs.
            record.tasks_count = column.tasks_count;
            column = std::move(record);
        }, log);
    } else {
        auto column = std::make_shared<BoardColumn>();
        column->column = std::move(record);
        if (log) log->column_inserted(int(columns.size()), column->column.id);
        columns.push_back(std::move(column));
    }
    const auto by_rank = [](const board::ColumnPtr& a, const board::ColumnPtr& b) {
        return board::bytes_less(a->column.rank, b->column.rank);
    };
    if (std::is_sorted(columns.begin(), columns.end(), by_rank)) return;
    // The column objects stay where they are while the list is sorted, so their ids do too.
    std::vector<std::string_view> before;
    for (const auto& column : columns) before.push_back(column->column.id);
    // Columns with equal ranks keep their former order, so sorting again causes no needless moves.
    std::stable_sort(columns.begin(), columns.end(), by_rank);
    if (!log) return;
    std::vector<std::string_view> after;
    for (const auto& column : columns) after.push_back(column->column.id);
    for (const auto& change : board::diff_rows(before, after, [](int, int) { return true; }))
        log->column_moved(change.from, change.to, change.id);
}

void set_task_move(Columns& columns, std::string_view column_id, std::optional<sdk::ColumnTaskMove> task_move,
                   RowLog* log) {
    edit_column(columns, column_id, [&](sdk::Column& column) { column.task_move = std::move(task_move); }, log);
}

void set_count(Columns& columns, std::string_view column_id, std::int64_t count, RowLog* log) {
    edit_column(columns, column_id, [&](sdk::Column& column) { column.tasks_count = count; }, log);
}

void set_loading_more(Columns& columns, std::string_view column_id, bool loading_more, RowLog* log) {
    const int index = board::column_index(columns, column_id);
    if (index < 0) return;
    auto& column = board::own_column(columns, std::size_t(index));
    set_flags(column, column.has_more, loading_more, log);
}

void set_excerpt(Columns& columns, std::string_view task_id, std::optional<std::string> excerpt, RowLog* log) {
    edit_task(columns, task_id, [&](sdk::Task& task) { task.excerpt = excerpt.value_or(std::string()); }, log);
}

// The id is compared again after an erase, so it must not point into a column that is being
// removed.
void remove_column(Columns& columns, std::string_view column_id, RowLog* log) {
    for (std::size_t i = 0; i < columns.size();) {
        if (columns[i]->column.id != column_id) {
            ++i;
            continue;
        }
        if (log) log->column_removed(int(i), column_id);
        // The next column slides into this index, so i stays put; logged indexes are those at the
        // moment of each removal.
        columns.erase(columns.begin() + std::ptrdiff_t(i));
    }
}

}  // namespace board_state
