/*
 * Describes a change of the board as a list of row edits and gives the text key for each kind of
 * event. Two ways lead to the same BoardChange: diff_columns compares two snapshots, running
 * diff_rows over the columns and then over the tasks of each column found in both, while RowLog
 * collects edits as they are reported and finish() joins them with the new snapshot. Either way
 * the edits have to be applied in order, since a row number counts the rows as the earlier edits
 * left them. Updates come last and name rows of the final list.
 */
#include "board/events.h"

#include <algorithm>
#include <unordered_map>

namespace board {

// OpenTask has no text, so its key is empty, as it is for a value outside the enum. The switch has
// no default, so a compiler that checks enum switches can point out a kind that is not handled.
const char* text_key(BoardEvent::Kind kind) {
    switch (kind) {
    case BoardEvent::Kind::MoveFailed: return "board.move_failed";
    case BoardEvent::Kind::CreateFailed: return "board.create_failed";
    case BoardEvent::Kind::SaveFailed: return "board.save_failed";
    case BoardEvent::Kind::ColumnCreateFailed: return "board.column_create_failed";
    case BoardEvent::Kind::OpenTask: return "";
    case BoardEvent::Kind::PriorityFailed: return "priority.failed";
    case BoardEvent::Kind::DeleteFailed: return "board.delete_failed";
    case BoardEvent::Kind::TaskDeleteFailed: return "board.task_delete_failed";
    case BoardEvent::Kind::TasksDeleted: return "board.tasks_deleted";
    case BoardEvent::Kind::RestoredPartly: return "board.restored_partly";
    }
    return "";
}

namespace {

// Marks the members of one longest strictly increasing run of `values` (by position).
std::vector<char> longest_increasing(const std::vector<int>& values) {
    // tails[n] is the position of the smallest value found so far that ends a run of n + 1 values,
    // and previous links a position to the one before it in its run. For 2, 0, 1 the 0 replaces
    // the 2 and the 1 extends it, so positions 1 and 2 are marked.
    std::vector<int> tails;
    std::vector<int> previous(values.size(), -1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The lower bound makes the run strict: an equal value replaces a tail instead of
        // extending the run.
        const auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](int index, int value) { return values[std::size_t(index)] < value; });
        if (it != tails.begin()) previous[i] = *(it - 1);
        if (it == tails.end()) tails.push_back(int(i));
        else *it = int(i);
    }
    std::vector<char> member(values.size(), 0);
    // The walk starts at the end of the longest run and follows the links back; empty input starts
    // at -1 and marks nothing.
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[std::size_t(i)]) member[std::size_t(i)] = 1;
    return member;
}

}  // namespace

// Removes the rows that are gone, then places the others from the end, then lists the updates.
// From a, b, c, d to d, a, x, c it removes b at 1, inserts x at 1 and moves d from 3 to 0; a and c
// stay put. The ids are views, so the strings behind them must outlive the call.
std::vector<RowChange> diff_rows(const std::vector<std::string_view>& before,
                                 const std::vector<std::string_view>& after,
                                 const std::function<bool(int, int)>& same) {
    std::vector<RowChange> changes;
    std::unordered_map<std::string_view, int> after_row;
    after_row.reserve(after.size());
    // The first row wins when an id occurs twice in `after`; the later one finds no origin and is
    // treated as an insertion.
    for (std::size_t j = 0; j < after.size(); ++j) after_row.try_emplace(after[j], int(j));

    // rows[k]: the row in `after` of the k-th row shown now; origin[j]: the row before of after[j].
    std::vector<int> rows;
    std::vector<int> origin(after.size(), -1);
    rows.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto it = after_row.find(before[i]);
        // A repeated id in `before` finds its origin already taken, so the extra row is removed.
        if (it != after_row.end() && origin[std::size_t(it->second)] < 0) {
            origin[std::size_t(it->second)] = int(i);
            rows.push_back(it->second);
        } else {
            rows.push_back(-1);
        }
    }
    // Going from the back keeps the row numbers of the removals still to come valid.
    for (int k = int(rows.size()) - 1; k >= 0; --k) {
        if (rows[std::size_t(k)] >= 0) continue;
        changes.push_back({RowChange::Kind::Removed, k, -1, std::string(before[std::size_t(k)])});
        rows.erase(rows.begin() + k);
    }

    // Rows already in the right order relative to each other stay where they are, and keeping the
    // longest such run leaves the fewest rows to move.
    const std::vector<char> stays_at = longest_increasing(rows);
    std::vector<char> stays(after.size(), 0);
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (stays_at[k]) stays[std::size_t(rows[k])] = 1;

    // From the end backwards every row goes right before the row placed after it.
    const auto position = [&](int wanted) { return int(std::find(rows.begin(), rows.end(), wanted) - rows.begin()); };
    int anchor = -1;
    for (int j = int(after.size()) - 1; j >= 0; --j) {
        const int at = anchor < 0 ? int(rows.size()) : position(anchor);
        if (origin[std::size_t(j)] < 0) {
            rows.insert(rows.begin() + at, j);
            changes.push_back({RowChange::Kind::Inserted, -1, at, std::string(after[std::size_t(j)])});
        } else if (!stays[std::size_t(j)]) {
            const int from = position(j);
            // Taking the row out shifts the rows behind it down by one, so a target behind it
            // drops by one: from 0 to just before row 3 gives 2.
            const int to = from < at ? at - 1 : at;
            if (to != from) {
                rows.erase(rows.begin() + from);
                rows.insert(rows.begin() + to, j);
                changes.push_back({RowChange::Kind::Moved, from, to, std::string(after[std::size_t(j)])});
            }
        }
        anchor = j;
    }
    for (std::size_t j = 0; j < after.size(); ++j) {
        // A row that moved can be listed here too, as a move says nothing about its content.
        // `same` gets the row in `before` first, then the row in `after`.
        if (origin[j] >= 0 && !same(origin[j], int(j)))
            changes.push_back({RowChange::Kind::Updated, -1, int(j), std::string(after[j])});
    }
    return changes;
}

namespace {

bool same_move(const std::optional<sdk::ColumnTaskMove>& a, const std::optional<sdk::ColumnTaskMove>& b) {
    // Past this check either both hold a move or neither does, so testing one is enough before
    // reading through both.
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->id == b->id && a->column_id == b->column_id && a->target_column_id == b->target_column_id &&
           a->actor_id == b->actor_id && a->status.value() == b->status.value() && a->total_count == b->total_count &&
           a->moved_count == b->moved_count;
}

}  // namespace

bool same_column_record(const sdk::Column& x, const sdk::Column& y) {
    return x.id == y.id && x.name == y.name && x.rank == y.rank && x.description == y.description &&
           x.color == y.color && x.is_done == y.is_done && x.tasks_count == y.tasks_count &&
           same_move(x.task_move, y.task_move) && x.task_move_retry_after == y.task_move_retry_after;
}

namespace {

// The task list is left out on purpose of this comparison: a change in it is reported as task
// rows, not as an update of the column.
bool same_column(const BoardColumn& a, const BoardColumn& b) {
    return same_column_record(a.column, b.column) && a.has_more == b.has_more && a.loading_more == b.loading_more;
}

std::vector<RowChange> diff_tasks(const BoardColumn& before, const BoardColumn& after) {
    const auto& old_rows = before.tasks;
    const auto& new_rows = after.tasks;
    // Only the stretch between the common head and tail is compared by id.
    std::size_t head = 0;
    while (head < old_rows.size() && head < new_rows.size() && old_rows[head] == new_rows[head]) ++head;
    // The tail may not reach into the head, or a row would be matched twice: with three old rows
    // of which the first two are the new list, the head is 2 and the tail 0.
    std::size_t tail = 0;
    while (tail < old_rows.size() - head && tail < new_rows.size() - head &&
           old_rows[old_rows.size() - 1 - tail] == new_rows[new_rows.size() - 1 - tail])
        ++tail;
    std::vector<std::string_view> old_ids, new_ids;
    for (std::size_t i = head; i < old_rows.size() - tail; ++i) old_ids.push_back(old_rows[i]->id);
    for (std::size_t i = head; i < new_rows.size() - tail; ++i) new_ids.push_back(new_rows[i]->id);
    auto changes = diff_rows(old_ids, new_ids, [&](int i, int j) {
        return old_rows[head + std::size_t(i)] == new_rows[head + std::size_t(j)];
    });
    for (auto& change : changes) {
        // The rows counted from the start of the compared stretch become rows of the whole list:
        // with a head of 5, row 2 becomes 7. A side that is not used stays -1.
        if (change.from >= 0) change.from += int(head);
        if (change.to >= 0) change.to += int(head);
    }
    return changes;
}

}  // namespace

// A null snapshot counts as a board without columns, so going from null to three columns gives
// three insertions and no task changes.
BoardChange diff_columns(ColumnsSnapshot before, ColumnsSnapshot after) {
    BoardChange change;
    change.after = after;
    static const Columns none;
    const Columns& old_columns = before ? *before : none;
    const Columns& new_columns = after ? *after : none;
    std::vector<std::string_view> old_ids, new_ids;
    for (const auto& column : old_columns) old_ids.push_back(column->column.id);
    for (const auto& column : new_columns) new_ids.push_back(column->column.id);
    change.columns = diff_rows(old_ids, new_ids, [&](int i, int j) {
        const auto& a = old_columns[std::size_t(i)];
        const auto& b = new_columns[std::size_t(j)];
        // Columns shared by both snapshots are equal by pointer, which spares the comparison of
        // their fields.
        return a == b || same_column(*a, *b);
    });
    std::unordered_map<std::string_view, const BoardColumn*> old_by_id;
    for (const auto& column : old_columns) old_by_id.try_emplace(column->column.id, column.get());
    for (const auto& column : new_columns) {
        const auto it = old_by_id.find(column->column.id);
        if (it == old_by_id.end() || it->second == column.get()) continue;
        auto rows = diff_tasks(*it->second, *column);
        if (!rows.empty()) change.tasks.push_back({column->column.id, std::move(rows)});
    }
    return change;
}

}  // namespace board

namespace board {

namespace {

bool holds(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void RowLog::Rows::insert(int row, std::string_view id, bool join_removal) {
    // A row taken out and put back at once is one move (none when it lands where it was).
    if (join_removal && !changes.empty() && changes.back().kind == RowChange::Kind::Removed && changes.back().id == id) {
        const int from = changes.back().from;
        changes.pop_back();
        // Removed at 4 and put back at 1 becomes one move from 4 to 1. The target counts the rows
        // without the moved one, as in diff_rows.
        if (from != row) changes.push_back({RowChange::Kind::Moved, from, row, std::string(id)});
        // A row first inserted in this log and then moved is still new to the reader, so it goes
        // back among the fresh ones and gets no update of its own.
        if (removed_fresh) fresh.emplace_back(id);
        removed_fresh = false;
        return;
    }
    changes.push_back({RowChange::Kind::Inserted, -1, row, std::string(id)});
    fresh.emplace_back(id);
}

void RowLog::Rows::remove(int row, std::string_view id) {
    changes.push_back({RowChange::Kind::Removed, row, -1, std::string(id)});
    const auto it = std::find(fresh.begin(), fresh.end(), id);
    // Remembered for the latest removal only, as that is the one an insertion can join.
    removed_fresh = it != fresh.end();
    if (removed_fresh) fresh.erase(it);
}

void RowLog::Rows::update(std::string_view id) {
    // Updates are kept as ids, once each, because row numbers can still shift until the log is
    // finished.
    if (!holds(updated, id)) updated.emplace_back(id);
}

void RowLog::Rows::add_updated(std::vector<RowChange>& out,
                               const std::function<int(std::string_view)>& row_of) const {
    // Only the updates added from here on are sorted; the edits before them depend on their order.
    const std::size_t first = out.size();
    for (const auto& id : updated) {
        if (holds(fresh, id)) continue;  // an inserted row shows its record already
        const int row = row_of(id);
        // An id that was updated and later removed has no row any more and drops out.
        if (row >= 0) out.push_back({RowChange::Kind::Updated, -1, row, id});
    }
    std::sort(out.begin() + std::ptrdiff_t(first), out.end(),
              [](const RowChange& a, const RowChange& b) { return a.to < b.to; });
}

RowLog::Rows& RowLog::task_rows(std::string_view column_id) {
    for (auto& rows : tasks_)
        if (rows.column_id == column_id) return rows;
    tasks_.push_back({});
    tasks_.back().column_id = std::string(column_id);
    return tasks_.back();
}

// Columns do not join a removal with the insertion after it: a column put back counts as fresh, so
// its separate task edits are left out in finish().
void RowLog::column_inserted(int row, std::string_view id) { columns_.insert(row, id, false); }
void RowLog::column_removed(int row, std::string_view id) { columns_.remove(row, id); }
void RowLog::column_moved(int from, int to, std::string_view id) {
    // A move onto its own row is not logged.
    if (from != to) columns_.changes.push_back({RowChange::Kind::Moved, from, to, std::string(id)});
}
void RowLog::column_updated(std::string_view id) { columns_.update(id); }

void RowLog::task_inserted(std::string_view column_id, int row, std::string_view task_id) {
    task_rows(column_id).insert(row, task_id, true);
}
void RowLog::task_removed(std::string_view column_id, int row, std::string_view task_id) {
    task_rows(column_id).remove(row, task_id);
}
void RowLog::task_updated(std::string_view column_id, std::string_view task_id) {
    task_rows(column_id).update(task_id);
}

// `after` has to be the state once all logged edits are done, because the updated ids are looked
// up in it. The log itself stays unchanged.
BoardChange RowLog::finish(ColumnsSnapshot after) const {
    BoardChange change;
    change.after = std::move(after);
    static const Columns none;
    const Columns& columns = change.after ? *change.after : none;
    change.columns = columns_.changes;
    columns_.add_updated(change.columns, [&](std::string_view id) { return column_index(columns, id); });
    for (const auto& rows : tasks_) {
        // An inserted column brings its tasks with it; a removed one takes them away.
        const int at = column_index(columns, rows.column_id);
        if (at < 0 || holds(columns_.fresh, rows.column_id)) continue;
        const BoardColumn& column = *columns[std::size_t(at)];
        ColumnTasksChange tasks{rows.column_id, rows.changes};
        rows.add_updated(tasks.rows, [&](std::string_view id) { return column.row_of(id); });
        // A column whose edits cancelled out, such as a task removed and put back on the same row,
        // is not listed.
        if (!tasks.rows.empty()) change.tasks.push_back(std::move(tasks));
    }
    return change;
}

}  // namespace board
