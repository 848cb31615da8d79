#pragma once

// What the column delete dialog shows, worked out from the board's columns at each redraw: the
// column gone, the last column, the form that moves its tasks elsewhere (with the progress of a
// running move), or the empty column that may go. The dialog keeps only the chosen target.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace column_delete {

struct TaskMove {
    std::string target_column_id;
    bool running = false;
    long long moved = 0;
    long long total = 0;
};

// One column of the board as the dialog reads it.
struct ColumnInfo {
    std::string id;
    std::string name;
    std::optional<long long> tasks_count;  // the server's count, when it gave one
    std::size_t loaded = 0;                // tasks loaded on the board
    std::optional<TaskMove> task_move;
};

enum class State { Gone, Last, Move, Empty };

struct Other {
    std::string id;
    std::string name;
};

struct View {
    State state = State::Gone;
    long long count = 0;
    bool running = false;
    std::vector<Other> others;         // the columns that may receive the tasks, in board order
    std::optional<std::string> target_name;  // none: the "move to" placeholder label
    bool move_enabled = false;
    bool delete_enabled = false;
    double progress = 0;               // 0..100
    long long moved = 0;
    long long total = 0;
};

// The target chosen when the dialog opens: a move's target, else the column to the left, else
// the one to the right. `columns` is none while the board is not loaded.
std::optional<std::string> initial_target(const std::optional<std::vector<ColumnInfo>>& columns,
                                          std::string_view column_id);

// A target that no longer names another column shows the plain label, and Move stays enabled:
// it is a target all the same.
View view(const std::optional<std::vector<ColumnInfo>>& columns, std::string_view column_id,
          const std::optional<std::string>& target);

}  // namespace column_delete
