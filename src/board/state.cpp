#include "board/state.h"

#include <algorithm>
#include <cstring>

namespace board {

bool bytes_less(std::string_view a, std::string_view b) {
    // std::char_traits<char> compares as unsigned char; the shorter of two equal runs first.
    return a.compare(b) < 0;
}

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

TaskPlace find_task(const Columns& columns, std::string_view task_id) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& tasks = columns[c]->tasks;
        for (std::size_t r = 0; r < tasks.size(); ++r)
            if (tasks[r]->id == task_id) return {int(c), int(r)};
    }
    return {};
}

const sdk::Task* task_at(const Columns& columns, TaskPlace place) {
    if (!place.found()) return nullptr;
    return columns[std::size_t(place.column)]->tasks[std::size_t(place.row)].get();
}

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

void add_to_count(BoardColumn& column, std::int64_t delta) {
    column.column.tasks_count = std::max<std::int64_t>(board::known_count(column) + delta, 0);
}

}  // namespace

void merge_page(Columns& columns, std::string_view column_id, std::vector<TaskPtr> page, bool has_more) {
    const int index = board::column_index(columns, column_id);
    if (index < 0) return;
    auto& column = board::own_column(columns, std::size_t(index));
    for (auto& task : page) {
        const bool present = std::any_of(column.tasks.begin(), column.tasks.end(),
                                         [&](const TaskPtr& held) { return held->id == task->id; });
        if (!present) column.tasks.push_back(std::move(task));
    }
    column.has_more = has_more;
    column.loading_more = false;
}

void merge_page(Columns& columns, std::string_view column_id, const std::vector<sdk::Task>& page, bool has_more) {
    std::vector<TaskPtr> tasks;
    tasks.reserve(page.size());
    for (const auto& task : page) tasks.push_back(std::make_shared<const sdk::Task>(task));
    merge_page(columns, column_id, std::move(tasks), has_more);
}

void move_column(Columns& columns, std::string_view column_id, std::size_t index) {
    const int from = board::column_index(columns, column_id);
    if (from < 0) return;
    auto column = std::move(columns[std::size_t(from)]);
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + std::ptrdiff_t(std::min(index, columns.size())), std::move(column));
}

std::optional<TaskPtr> remove_task(Columns& columns, std::string_view task_id) {
    const auto place = board::find_task(columns, task_id);
    if (!place.found()) return std::nullopt;
    auto& column = board::own_column(columns, std::size_t(place.column));
    add_to_count(column, -1);
    auto task = std::move(column.tasks[std::size_t(place.row)]);
    column.tasks.erase(column.tasks.begin() + place.row);
    return task;
}

void upsert_task(Columns& columns, TaskPtr task, bool is_new) {
    const bool found = remove_task(columns, task->id).has_value();
    const int index = board::column_index(columns, task->column_id);
    if (index < 0) return;
    auto& column = board::own_column(columns, std::size_t(index));
    add_to_count(column, (found || is_new) ? 1 : 0);
    if (!column.tasks.empty() && column.has_more && board::task_less(*column.tasks.back(), *task)) return;
    // A scan, not a binary search: moves place cards by index, so the list need not be sorted.
    const auto first_greater = std::find_if(column.tasks.begin(), column.tasks.end(),
                                            [&](const TaskPtr& held) { return board::task_less(*task, *held); });
    column.tasks.insert(first_greater, std::move(task));
}

void upsert_task(Columns& columns, sdk::Task task, bool is_new) {
    upsert_task(columns, std::make_shared<const sdk::Task>(std::move(task)), is_new);
}

void move_task(Columns& columns, std::string_view task_id, std::string_view column_id, std::size_t index) {
    const int target = board::column_index(columns, column_id);
    if (target < 0) return;
    const auto place = board::find_task(columns, task_id);
    if (!place.found()) return;
    auto& source = board::own_column(columns, std::size_t(place.column));
    add_to_count(source, -1);
    auto moved = std::make_shared<sdk::Task>(*source.tasks[std::size_t(place.row)]);
    source.tasks.erase(source.tasks.begin() + place.row);
    auto& into = board::own_column(columns, std::size_t(target));
    moved->column_id = into.column.id;
    add_to_count(into, 1);
    into.tasks.insert(into.tasks.begin() + std::ptrdiff_t(std::min(index, into.tasks.size())), std::move(moved));
}

void upsert_column(Columns& columns, sdk::Column record) {
    const int index = board::column_index(columns, record.id);
    if (index >= 0) {
        auto& column = board::own_column(columns, std::size_t(index));
        record.tasks_count = column.column.tasks_count;
        column.column = std::move(record);
    } else {
        auto column = std::make_shared<BoardColumn>();
        column->column = std::move(record);
        columns.push_back(std::move(column));
    }
    std::stable_sort(columns.begin(), columns.end(), [](const board::ColumnPtr& a, const board::ColumnPtr& b) {
        return board::bytes_less(a->column.rank, b->column.rank);
    });
}

void set_task_move(Columns& columns, std::string_view column_id, std::optional<sdk::ColumnTaskMove> task_move) {
    const int index = board::column_index(columns, column_id);
    if (index < 0) return;
    board::own_column(columns, std::size_t(index)).column.task_move = std::move(task_move);
}

void set_excerpt(Columns& columns, std::string_view task_id, std::optional<std::string> excerpt) {
    const auto place = board::find_task(columns, task_id);
    if (!place.found()) return;
    auto& column = board::own_column(columns, std::size_t(place.column));
    auto& slot = column.tasks[std::size_t(place.row)];
    auto task = std::make_shared<sdk::Task>(*slot);
    task->excerpt = excerpt.value_or(std::string());
    slot = std::move(task);
}

void remove_column(Columns& columns, std::string_view column_id) {
    std::erase_if(columns, [&](const board::ColumnPtr& column) { return column->column.id == column_id; });
}

}  // namespace board_state
