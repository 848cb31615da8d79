#pragma once

// The chain of indirect relations behind one direct neighbour of the open task: collected from
// the indirect lists of the relations model, cut when long, and laid out as rows on a connector
// line (a toggle row, an optional row that shows the hidden rest, one row per chain task).
//
//   auto entries = chain::collect(neighbour.id, relations.indirect_waits_for(), chain::Direction::Earlier);
//   auto rows = chain::mark_lines(chain::rows(entries, Direction::Earlier, open, full), Direction::Earlier);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <QColor>

#include "sdk/models/columns.h"
#include "task/relations.h"

namespace chain {

enum class Direction : std::uint8_t {
    Earlier = 0,  // the waits-for side: listed in the order of work, down towards the neighbour
    Later = 1,    // the blocks side: nearest first
};

// The colour state of a whole block.
enum class ChainState : std::uint8_t { AllDone = 0, Unfinished = 1, Later = 2 };

struct ChainEntry {
    relations::LinkedTask task;
    unsigned depth = 1;  // 1: reached straight from the neighbour; 2: two or more steps away
    bool operator==(const ChainEntry&) const = default;
};

struct Toggle {
    bool operator==(const Toggle&) const = default;
};
struct More {
    std::size_t hidden = 0;
    bool operator==(const More&) const = default;
};

struct ChainRow {
    std::variant<Toggle, More, ChainEntry> kind;
    bool line_above = false;   // the block's main line, upper half of the row
    bool line_below = false;
    bool inner_above = false;  // the indented line of deeper tasks
    bool inner_below = false;
    bool elbow = false;        // the joint between the indented line and a depth-1 task

    const ChainEntry* entry() const { return std::get_if<ChainEntry>(&kind); }
    // A More row or a task of depth 2 sits on the indented line.
    bool indented() const;
    bool operator==(const ChainRow&) const = default;
};

// The entries of an indirect list (indirect_waits_for for Earlier, indirect_blocks for Later)
// grouped by the task they run through, so that walking the chains of every neighbour looks at
// the entries of one task at each step instead of scanning the whole list. Keeps pointers into
// `source`, which must outlive it.
class ViaIndex {
public:
    explicit ViaIndex(const std::vector<relations::LinkedTask>& source);
    // The chain behind `neighbour`: a depth-first walk over `via_id` in the list's order, each
    // task at most once, so a cycle ends the walk. Earlier chains come out reversed (farthest
    // first, the order of work).
    std::vector<ChainEntry> collect(std::string_view neighbour, Direction direction) const;

private:
    void walk(std::string_view from, unsigned depth, std::vector<std::string_view>& visited,
              std::vector<ChainEntry>& out) const;
    std::unordered_map<std::string, std::vector<const relations::LinkedTask*>> by_via_;
};

// The project's columns by id. Keeps pointers into the list it was built from.
class Columns {
public:
    explicit Columns(const std::vector<sdk::Column>& columns);
    const sdk::Column* find(const relations::LinkedTask& task) const;
    // The task's column is one of the project's and is a done column.
    bool is_done(const relations::LinkedTask& task) const;
    // The column's colour when the column is known and its colour is "#" and six hexadecimal
    // digits; invalid otherwise.
    QColor colour(const relations::LinkedTask& task) const;
    bool empty() const { return by_id_.empty(); }

private:
    std::unordered_map<std::string, const sdk::Column*> by_id_;
};

// One chain walk over a whole list; for many neighbours build a ViaIndex once.
std::vector<ChainEntry> collect(std::string_view neighbour, const std::vector<relations::LinkedTask>& source,
                                Direction direction);

// The rows of a block before the connector pass. A chain of 7 or more that is not shown in full
// keeps 4 tasks; the tasks the walk found last are the hidden ones.
std::vector<ChainRow> rows(const std::vector<ChainEntry>& chain, Direction direction, bool is_open, bool is_full);

// The rows with their connector flags set.
std::vector<ChainRow> mark_lines(std::vector<ChainRow> rows, Direction direction);

// Whether a task is done: its column is one of the project's and is a done column.
bool is_done(const relations::LinkedTask& task, const std::vector<sdk::Column>& columns);
// Tasks of the whole chain (before any cut) that are not done; all of them without known columns.
std::size_t unfinished(const std::vector<ChainEntry>& chain, const Columns& columns);
std::size_t unfinished(const std::vector<ChainEntry>& chain, const std::vector<sdk::Column>& columns);
ChainState state(const std::vector<ChainEntry>& chain, Direction direction, const Columns& columns);
ChainState state(const std::vector<ChainEntry>& chain, Direction direction, const std::vector<sdk::Column>& columns);

// What the neighbour's own row shows of its chain: kind 2 without a chain, else 1 for Earlier and
// 0 for Later; state 0 for no chain, for Earlier 0 when every task is done else 1, for Later 2.
struct Summary {
    int kind = 2;
    int state = 0;
    bool operator==(const Summary&) const = default;
};
Summary summary(const std::vector<ChainEntry>& chain, Direction direction, const Columns& columns);
Summary summary(std::string_view neighbour, Direction direction, const relations::TaskRelations& relations,
                const std::vector<sdk::Column>& columns);

// The toggle row's text (translated): the chain's length, and for Earlier the unfinished count.
std::string toggle_text(Direction direction, bool is_open, std::size_t length, std::size_t unfinished);
// The More row's text (translated).
std::string more_text(Direction direction, std::size_t hidden);
// The tooltip of a chain task's row (translated).
std::string task_tooltip(Direction direction, const ChainEntry& entry);

// The ring of a task that is not done: its column's colour when the column is known and its
// colour is "#" and six hexadecimal digits; nothing means the muted foreground colour.
std::optional<QColor> ring_color(const relations::LinkedTask& task, const std::vector<sdk::Column>& columns);

}  // namespace chain
