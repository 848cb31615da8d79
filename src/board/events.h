#pragma once

// The notices the board sends its views when an operation failed or finished, and the change
// records that tell the views which rows moved.

#include <cstdint>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "board/state.h"

namespace board {

struct BoardEvent {
    enum class Kind : std::uint8_t {
        MoveFailed,          // a task move, a column move or a column's tasks move failed
        CreateFailed,        // column_id, title: the task creation failed
        SaveFailed,          // a column update, or restoring deleted tasks, failed
        ColumnCreateFailed,
        OpenTask,            // task_id: a created task to open
        PriorityFailed,
        DeleteFailed,        // a column deletion failed
        TaskDeleteFailed,
        TasksDeleted,        // batch_id, count
        RestoredPartly,      // restored, skipped
    };
    Kind kind = Kind::MoveFailed;
    std::string column_id;
    std::string title;
    std::string task_id;
    std::string batch_id;
    std::int64_t count = 0;
    std::int64_t restored = 0;
    std::int64_t skipped = 0;

    bool operator==(const BoardEvent&) const = default;
};

// The text key of the notice a view shows for the event; empty for OpenTask.
const char* text_key(BoardEvent::Kind kind);

// One row change of a list, in the order a list model emits them: each index refers to the
// list as the changes before it left it. Inserted: row `to`; Removed: row `from`; Moved: from
// `from` to `to` (its index after the move); Updated: row `to` of the final list.
struct RowChange {
    enum class Kind : std::uint8_t { Inserted, Removed, Moved, Updated };
    Kind kind = Kind::Updated;
    int from = -1;
    int to = -1;
    std::string id;

    bool operator==(const RowChange&) const = default;
};

// The task rows of one column that changed; the column is in the board's new list.
struct ColumnTasksChange {
    std::string column_id;
    std::vector<RowChange> rows;
};

// What one change of the board did: first the column list's rows (an inserted column brings its
// tasks; a removed one takes them), then the task rows of the columns present before and after.
// It holds no picture of the columns before: the board edits the columns no view holds in place.
struct BoardChange {
    ColumnsSnapshot after;  // null when nothing is loaded
    std::vector<RowChange> columns;
    std::vector<ColumnTasksChange> tasks;

    bool empty() const { return columns.empty() && tasks.empty(); }
};

// The rows one edit of the columns touches, told by the column operations as they make them, in
// the order a list model applies them. A column edited in place keeps nothing of what it was, so
// this record is the only account of the edit. A task taken out of a column and put back into
// it is one move; a row inserted during the edit is never also Updated; Updated rows are told
// last, at their rows in the final list.
class RowLog {
public:
    void column_inserted(int row, std::string_view id);
    void column_removed(int row, std::string_view id);
    void column_moved(int from, int to, std::string_view id);
    // The column's record or paging flags changed.
    void column_updated(std::string_view id);
    void task_inserted(std::string_view column_id, int row, std::string_view task_id);
    void task_removed(std::string_view column_id, int row, std::string_view task_id);
    // The task's record was replaced.
    void task_updated(std::string_view column_id, std::string_view task_id);

    bool empty() const { return columns_.changes.empty() && columns_.updated.empty() && tasks_.empty(); }
    // The change as it reads against the edited columns.
    BoardChange finish(ColumnsSnapshot after) const;

private:
    struct Rows {
        std::string column_id;              // whose task rows these are (empty for the columns)
        std::vector<RowChange> changes;     // Inserted, Removed and Moved, in order
        std::vector<std::string> fresh;     // inserted during the edit
        std::vector<std::string> updated;
        bool removed_fresh = false;         // the last Removed row had been inserted during the edit

        void insert(int row, std::string_view id, bool join_removal);
        void remove(int row, std::string_view id);
        void update(std::string_view id);
        // The Updated rows of those ids that stand in `ids` now, in row order.
        void add_updated(std::vector<RowChange>& out, const std::function<int(std::string_view)>& row_of) const;
    };
    Rows& task_rows(std::string_view column_id);

    Rows columns_;
    std::vector<Rows> tasks_;  // a few columns at most
};

// The row changes that turn `before` into `after` (ids unique in each list). `same(i, j)` tells
// whether row i before and row j after show the same content; rows that stay but differ are
// Updated. Rows on a longest run kept in order stay; the others move.
std::vector<RowChange> diff_rows(const std::vector<std::string_view>& before,
                                 const std::vector<std::string_view>& after,
                                 const std::function<bool(int, int)>& same);

// Whether two column records show the same: every member a view reads.
bool same_column_record(const sdk::Column& a, const sdk::Column& b);

// The change between two snapshots (either may be null).
BoardChange diff_columns(ColumnsSnapshot before, ColumnsSnapshot after);

}  // namespace board
