/*
 * Turns a flat list of indirect relations into the rows drawn behind one neighbour task. ViaIndex
 * groups the list by the task each entry runs through, collect walks those groups into a chain,
 * rows cuts the chain and puts a toggle on top, and mark_lines then sets the connector flags by
 * looking at adjacent rows. Counts, states and summaries take the chain itself rather than the
 * rows, and ask Columns which tasks are done. ViaIndex and Columns hold pointers into the vectors
 * they were built from, so those must stay alive and unchanged while either is in use.
 */
#include "task/chain.h"

#include <algorithm>

#include "color.h"
#include "i18n.h"

namespace chain {

namespace {

// Accepts null, so mark_lines can pass the missing neighbour of the first or last row. Toggle and
// More rows have no entry and give false.
bool is_deep_task(const ChainRow* row) { return row && row->entry() && row->entry()->depth == 2; }

}  // namespace

ViaIndex::ViaIndex(const std::vector<relations::LinkedTask>& source) {
    // Entries without a via_id are left out, as no walk could reach them. Each group keeps the
    // source order, which decides the order of the walk.
    for (const auto& entry : source)
        if (entry.via_id) by_via_[*entry.via_id].push_back(&entry);
}

std::vector<ChainEntry> ViaIndex::collect(std::string_view neighbour, Direction direction) const {
    // The neighbour counts as visited from the start, so a loop back to it does not list it in its
    // own chain.
    std::vector<std::string_view> visited{neighbour};
    std::vector<ChainEntry> out;
    walk(neighbour, 1, visited, out);
    // The whole walk is reversed, not each branch. With A and C behind the neighbour and B behind
    // A, the walk gives A, B, C and an Earlier chain C, B, A, so deeper tasks stand above the task
    // they hang from.
    if (direction == Direction::Earlier) std::reverse(out.begin(), out.end());
    return out;
}

void ViaIndex::walk(std::string_view from, unsigned depth, std::vector<std::string_view>& visited,
                    std::vector<ChainEntry>& out) const {
    auto found = by_via_.find(std::string(from));
    if (found == by_via_.end()) return;
    for (const auto* entry : found->second) {
        // A task reachable by two paths keeps the place and depth of the path walked first, even
        // if a later one is shorter.
        if (std::find(visited.begin(), visited.end(), std::string_view(entry->id)) != visited.end()) continue;
        visited.push_back(entry->id);
        // The stored depth stops at 2 while the recursion counts on: a task four steps away is
        // stored as 2.
        out.push_back(ChainEntry{*entry, std::min(depth, 2u)});
        walk(entry->id, depth + 1, visited, out);
    }
}

Columns::Columns(const std::vector<sdk::Column>& columns) {
    // emplace keeps the first column if an id occurs twice.
    for (const auto& column : columns) by_id_.emplace(column.id, &column);
}

const sdk::Column* Columns::find(const relations::LinkedTask& task) const {
    if (!task.column_id) return nullptr;
    auto found = by_id_.find(*task.column_id);
    return found == by_id_.end() ? nullptr : found->second;
}

bool Columns::is_done(const relations::LinkedTask& task) const {
    const auto* column = find(task);
    return column && column->is_done;
}

QColor Columns::colour(const relations::LinkedTask& task) const {
    const auto* column = find(task);
    if (!column || !column->color) return {};
    return color::parse_hex(*column->color).value_or(QColor());
}

bool ChainRow::indented() const {
    if (std::holds_alternative<More>(kind)) return true;
    return entry() && entry()->depth == 2;
}

std::vector<ChainEntry> collect(std::string_view neighbour, const std::vector<relations::LinkedTask>& source,
                                Direction direction) {
    return ViaIndex(source).collect(neighbour, direction);
}

std::vector<ChainRow> rows(const std::vector<ChainEntry>& chain, Direction direction, bool is_open, bool is_full) {
    // A closed block is the toggle alone. mark_lines gives a lone toggle these same flags, so
    // passing the result through it changes nothing.
    if (!is_open) {
        ChainRow toggle{Toggle{}};
        toggle.line_above = direction == Direction::Later;
        toggle.line_below = direction == Direction::Earlier;
        return {toggle};
    }
    const auto n = chain.size();
    // A chain of 6 is shown whole, 7 hides 3 and 10 hides 6, so a More row stands for at least 3
    // tasks.
    const std::size_t hidden = (!is_full && n >= 7) ? n - 4 : 0;
    std::vector<ChainRow> out{ChainRow{Toggle{}}};
    auto first = chain.begin();
    auto last = chain.end();
    if (direction == Direction::Earlier) {
        // Earlier chains are reversed, so the tasks found last are at the front: they are skipped
        // there and More follows the toggle. A Later chain is cut at its tail and More comes last.
        first += static_cast<std::ptrdiff_t>(hidden);
        if (hidden > 0) out.push_back(ChainRow{More{hidden}});
    } else {
        last -= static_cast<std::ptrdiff_t>(hidden);
    }
    for (auto it = first; it != last; ++it) out.push_back(ChainRow{*it});
    if (direction == Direction::Later && hidden > 0) out.push_back(ChainRow{More{hidden}});
    return out;
}

std::vector<ChainRow> mark_lines(std::vector<ChainRow> rows, Direction direction) {
    const auto count = rows.size();
    const bool earlier = direction == Direction::Earlier;
    for (std::size_t t = 0; t < count; ++t) {
        auto& row = rows[t];
        const ChainRow* above = t > 0 ? &rows[t - 1] : nullptr;
        const ChainRow* below = t + 1 < count ? &rows[t + 1] : nullptr;
        // The main line of an Earlier block starts at its first row and leaves downwards; that of
        // a Later block enters from above and ends at the last row.
        row.line_above = earlier ? t != 0 : true;
        row.line_below = earlier ? true : t + 1 < count;
        row.inner_above = row.inner_below = row.elbow = false;
        if (const auto* entry = row.entry()) {
            if (entry->depth == 1) {
                // Deeper tasks lie above their depth-1 task in an Earlier block and below it in a
                // Later one. Later rows of depth 1, 2, 1 give the first an elbow and the last
                // none.
                row.elbow = is_deep_task(earlier ? above : below);
            } else if (earlier) {
                row.inner_below = true;
                // A More row above continues the indented line, matching the inner_below it gets
                // when a deep task follows it.
                row.inner_above = is_deep_task(above) || (above && std::holds_alternative<More>(above->kind));
            } else {
                row.inner_above = true;
                row.inner_below = is_deep_task(below);
            }
        } else if (std::holds_alternative<More>(row.kind)) {
            row.inner_below = is_deep_task(below);
        }
    }
    return rows;
}

bool is_done(const relations::LinkedTask& task, const std::vector<sdk::Column>& columns) {
    return Columns(columns).is_done(task);
}

std::size_t unfinished(const std::vector<ChainEntry>& chain, const Columns& columns) {
    // A shortcut with the same result: with no columns is_done is false for each task, so the
    // count would be the whole chain.
    if (columns.empty()) return chain.size();
    return static_cast<std::size_t>(std::count_if(
        chain.begin(), chain.end(), [&](const ChainEntry& entry) { return !columns.is_done(entry.task); }));
}

std::size_t unfinished(const std::vector<ChainEntry>& chain, const std::vector<sdk::Column>& columns) {
    return unfinished(chain, Columns(columns));
}

ChainState state(const std::vector<ChainEntry>& chain, Direction direction, const Columns& columns) {
    if (direction == Direction::Later) return ChainState::Later;
    return unfinished(chain, columns) == 0 ? ChainState::AllDone : ChainState::Unfinished;
}

ChainState state(const std::vector<ChainEntry>& chain, Direction direction, const std::vector<sdk::Column>& columns) {
    return state(chain, direction, Columns(columns));
}

Summary summary(const std::vector<ChainEntry>& chain, Direction direction, const Columns& columns) {
    // Tested before the direction, so an empty chain gives kind 2 on both sides, where state would
    // answer Later or AllDone.
    if (chain.empty()) return Summary{2, 0};
    if (direction == Direction::Later) return Summary{0, 2};
    return Summary{1, unfinished(chain, columns) == 0 ? 0 : 1};
}

Summary summary(std::string_view neighbour, Direction direction, const relations::TaskRelations& relations,
                const std::vector<sdk::Column>& columns) {
    const auto& source = direction == Direction::Earlier ? relations.indirect_waits_for() : relations.indirect_blocks();
    return summary(collect(neighbour, source, direction), direction, Columns(columns));
}

std::string toggle_text(Direction direction, bool is_open, std::size_t length, std::size_t unfinished) {
    const std::vector<std::pair<std::string, std::string>> n{{"n", std::to_string(length)}};
    if (direction == Direction::Later)
        return is_open ? i18n::translate_with("task.chain_later_open", n) : i18n::translate_with("task.chain_later_closed", n);
    auto text = is_open ? i18n::translate_with("task.chain_earlier_open", n)
                        : i18n::translate_with("task.chain_earlier_closed", n);
    if (unfinished > 0)
        text += " · " + i18n::translate_plural("task.chain_unfinished", static_cast<std::int64_t>(unfinished));
    return text;
}

std::string more_text(Direction direction, std::size_t hidden) {
    const std::vector<std::pair<std::string, std::string>> n{{"n", std::to_string(hidden)}};
    return direction == Direction::Earlier ? i18n::translate_with("task.chain_more_earlier", n)
                                           : i18n::translate_with("task.chain_more_later", n);
}

std::string task_tooltip(Direction direction, const ChainEntry& entry) {
    const std::vector<std::pair<std::string, std::string>> title{{"title", entry.task.via_title.value_or("")}};
    return direction == Direction::Earlier ? i18n::translate_with("task.chain_waited_by", title)
                                           : i18n::translate_with("task.chain_waits_for", title);
}

std::optional<QColor> ring_color(const relations::LinkedTask& task, const std::vector<sdk::Column>& columns) {
    const auto colour = Columns(columns).colour(task);
    // Covers an unknown column, a column without a colour and a colour that does not parse, since
    // colour returns an invalid QColor for all three.
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

}  // namespace chain
