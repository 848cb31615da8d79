#pragma once

// The flat table of a board: every visible task with its column, in a stable order chosen by
// the header the user clicked. Ties always fall back to the board order (column position, rank,
// id), and a descending sort reverses the whole comparison, ties included.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace table_rows {

enum class SortKey : unsigned char { None = 0, Title = 1, Status = 2, Priority = 3, Due = 4 };

struct Row {
    std::string task_id;
    std::string title;
    std::string rank;
    long long priority = 0;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::size_t column_position = 0;
};

struct Sort {
    SortKey key = SortKey::None;
    bool descending = false;

    // A click on the header of `clicked`: the same header reverses, another one starts ascending
    // except priority, which starts descending.
    void click(SortKey clicked);
};

// The text a row sorts by under Due: end date, else start date, else the last day of 9999.
std::string due_text(const Row& row);

void sort(std::vector<Row>& rows, const Sort& sort);

}  // namespace table_rows
