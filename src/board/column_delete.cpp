/*
 * Works out what the delete dialog shows from a snapshot of the board's columns, keeping nothing
 * between calls. initial_target picks where the tasks would go first; view then takes that target,
 * or a later choice, and settles the state, the counts and which button is on. Both look the
 * column up by id, so an unloaded board or a missing column gives an empty answer, not an error.
 */
#include "board/column_delete.h"

#include <algorithm>

namespace column_delete {

namespace {

// The result points into the caller's vector, so it holds only while that vector lives unchanged.
// position is left alone when nothing matches.
const ColumnInfo* find(const std::vector<ColumnInfo>& columns, std::string_view id, std::size_t* position) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].id == id) {
            if (position) *position = i;
            return &columns[i];
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> initial_target(const std::optional<std::vector<ColumnInfo>>& columns,
                                          std::string_view column_id) {
    if (!columns) return std::nullopt;
    std::size_t position = 0;
    const ColumnInfo* column = find(*columns, column_id, &position);
    if (!column) return std::nullopt;
    // A recorded move wins even when it is not running. Otherwise, with columns A, B, C: B gives
    // A, A gives B, and a lone column gives none.
    if (column->task_move) return column->task_move->target_column_id;
    if (position > 0) return (*columns)[position - 1].id;
    if (position + 1 < columns->size()) return (*columns)[position + 1].id;
    return std::nullopt;
}

View view(const std::optional<std::vector<ColumnInfo>>& columns, std::string_view column_id,
          const std::optional<std::string>& target) {
    View out;
    const ColumnInfo* column = columns ? find(*columns, column_id, nullptr) : nullptr;
    if (!column) return out;
    for (const ColumnInfo& other : *columns) {
        if (other.id != column_id) out.others.push_back({other.id, other.name});
    }
    // A server count of 0 wins over the loaded tasks; they count only when there is no server
    // count.
    out.count = column->tasks_count.value_or(static_cast<long long>(column->loaded));
    out.running = column->task_move && column->task_move->running;
    // Comes before the Move test: with no other column the tasks have nowhere to go, so both
    // buttons keep their false default even when tasks remain.
    if (out.others.empty()) {
        out.state = State::Last;
        return out;
    }
    if (target) {
        const auto named = std::find_if(out.others.begin(), out.others.end(),
                                        [&](const Other& o) { return o.id == *target; });
        if (named != out.others.end()) out.target_name = named->name;
    }
    // A running move holds this state even at a count of 0, so Delete stays off until the move
    // ends.
    if (out.running || out.count > 0) {
        out.state = State::Move;
        out.move_enabled = !out.running && target.has_value();
        if (out.running) {
            out.moved = column->task_move->moved;
            out.total = column->task_move->total;
            // 30 of 120 gives 25. A total of 0 skips the division, and a moved count above the
            // total is held at 100.
            out.progress = out.total > 0 ? std::clamp(double(out.moved) * 100.0 / double(out.total), 0.0, 100.0) : 0.0;
        }
        return out;
    }
    out.state = State::Empty;
    out.delete_enabled = true;
    return out;
}

}  // namespace column_delete
