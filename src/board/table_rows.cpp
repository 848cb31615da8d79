/*
 * Sorts the board's flat table by the key and direction that header clicks set. Text keys are
 * worked out once per row, then pointers to the rows are sorted and the rows copied out in that
 * order. Equal keys fall back to the board order.
 */
#include "board/table_rows.h"

#include <algorithm>

#include "rich_text/unicode.h"

namespace table_rows {

void Sort::click(SortKey clicked) {
    // Reads the old key, so it must run before the next line. From None, Priority starts
    // descending; a second click makes it ascending.
    descending = clicked == key ? !descending : clicked == SortKey::Priority;
    key = clicked;
}

std::string due_text(const Row& row) {
    if (row.end_date) return *row.end_date;
    if (row.start_date) return *row.start_date;
    return "9999-12-31";
}

namespace {

// -1, 0 or 1 for the board order of two rows.
int board_order(const Row& a, const Row& b) {
    if (a.column_position != b.column_position) return a.column_position < b.column_position ? -1 : 1;
    if (const int c = a.rank.compare(b.rank); c != 0) return c < 0 ? -1 : 1;
    if (const int c = a.task_id.compare(b.task_id); c != 0) return c < 0 ? -1 : 1;
    return 0;
}

struct Keyed {
    const Row* row;
    std::string key;  // title in lower case or the due text
};

}  // namespace

void sort(std::vector<Row>& rows, const Sort& sort) {
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const Row& row : rows) {
        std::string key;
        if (sort.key == SortKey::Title) key = rich_text::unicode::to_lower(row.title);
        else if (sort.key == SortKey::Due) key = due_text(row);
        keyed.push_back({&row, std::move(key)});
    }
    auto compare = [&sort](const Keyed& a, const Keyed& b) {
        int c = 0;
        switch (sort.key) {
        case SortKey::Title:
        case SortKey::Due:
            c = a.key.compare(b.key);
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
            break;
        case SortKey::Priority:
            c = a.row->priority < b.row->priority ? -1 : (a.row->priority > b.row->priority ? 1 : 0);
            break;
        // Status needs no key of its own, since the board order below begins with the column
        // position.
        case SortKey::Status:
        case SortKey::None:
            break;
        }
        if (c == 0) c = board_order(*a.row, *b.row);
        return sort.descending ? c > 0 : c < 0;
    };
    std::stable_sort(keyed.begin(), keyed.end(), compare);
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    // The entries point into `rows`, so it is replaced only after the copying is done.
    for (const Keyed& k : keyed) sorted.push_back(*k.row);
    rows = std::move(sorted);
}

}  // namespace table_rows
