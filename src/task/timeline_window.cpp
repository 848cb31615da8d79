/*
 * Computes which stretches of a time-ordered entry list stay visible, as a union of inclusive time
 * spans, and widens that union as hidden entries are revealed. Positions are worked out first,
 * around marked threads and new entries, then turned into instants, so the input must already be
 * sorted by time. The resulting window is converted to the reading module's ranges, either to fold
 * the outside entries into gaps or to serve as that module's range callback. A reveal appends a
 * span to the window; the entries have to be folded again for it to show.
 */
#include "task/timeline_window.h"

#include <algorithm>

namespace timeline_window {

bool TimeBounds::contains(const sdk::Instant& instant) const {
    return (!from || instant >= *from) && (!to || instant <= *to);
}

// Spans may overlap or stand in any order, since one match is enough; with no spans at all nothing
// is visible.
bool TimelineWindow::contains(const sdk::Instant& instant) const {
    return std::any_of(bounds.begin(), bounds.end(), [&](const TimeBounds& b) { return b.contains(instant); });
}

bool is_anchor(const Ids& marked_comment_ids, const TimelineItem& entry) {
    if (marked_comment_ids.empty()) return false;
    const auto* thread = entry.as<TimelineItem::Thread>();
    if (!thread) return false;
    if (marked_comment_ids.contains(thread->root.id)) return true;
    return std::any_of(thread->entries.begin(), thread->entries.end(), [&](const timeline::ThreadEntry& e) {
        // Null for an agent run, so a run inside a thread cannot make it an anchor.
        const auto* reply = e.reply();
        return reply && marked_comment_ids.contains(reply->id);
    });
}

std::vector<std::size_t> anchor_indices(const std::vector<TimelineItem>& entries, const Ids& marked_comment_ids) {
    std::vector<std::size_t> anchors;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (is_anchor(marked_comment_ids, entries[i])) anchors.push_back(i);
    return anchors;
}

// The range must already be clamped to the list, since its ends are used as indices. With 30
// entries, {0, 13} gives no lower bound and the instant of entry 13 as the upper one; {27, 29}
// starts at entry 27 and stays open above.
TimeBounds bound_of_range(const PositionRange& range, const std::vector<TimelineItem>& entries, std::ptrdiff_t last) {
    TimeBounds bounds;
    if (range.first > 0) bounds.from = entries[static_cast<std::size_t>(range.first)].timestamp();
    if (range.second < last) bounds.to = entries[static_cast<std::size_t>(range.second)].timestamp();
    return bounds;
}

std::vector<TimeBounds> range_bounds(const std::vector<PositionRange>& merged, const std::vector<TimelineItem>& entries) {
    // Signed, so an empty list gives -1 instead of wrapping round.
    const auto last = static_cast<std::ptrdiff_t>(entries.size()) - 1;
    std::vector<TimeBounds> bounds;
    bounds.reserve(merged.size());
    for (const auto& range : merged) bounds.push_back(bound_of_range(range, entries, last));
    return bounds;
}

TimelineWindow visible_ranges(const std::vector<TimelineItem>& entries, const Ids& marked_comment_ids,
                              const std::optional<sdk::Instant>& since) {
    const auto n = static_cast<std::ptrdiff_t>(entries.size());
    const auto last = n - 1;
    const auto anchors = anchor_indices(entries, marked_comment_ids);
    TimelineWindow window;
    if (anchors.empty()) {
        if (n <= 20) {
            window.bounds.push_back(TimeBounds{});
        } else {
            // With 22 entries only position 20 can be hidden; it still shows if its instant equals
            // that of a neighbour, as both bounds are inclusive.
            window.bounds.push_back(TimeBounds{std::nullopt, entries[19].timestamp()});
            window.bounds.push_back(TimeBounds{entries.back().timestamp(), std::nullopt});
        }
        return window;
    }

    std::optional<std::ptrdiff_t> first_new;
    if (since && n > 0) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            // Strictly later: an entry exactly at `since` counts as already seen.
            if (entries[static_cast<std::size_t>(i)].timestamp() > *since) {
                first_new = i;
                break;
            }
        }
    }
    std::vector<PositionRange> ranges;
    for (const auto a : anchors) ranges.emplace_back(static_cast<std::ptrdiff_t>(a) - 3, static_cast<std::ptrdiff_t>(a) + 3);
    // This range reaches the last entry, so after merging the final window has no upper bound and
    // later arrivals stay visible.
    ranges.emplace_back(first_new.value_or(last) - 3, last);
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<PositionRange> merged;
    for (const auto& range : ranges) {
        // Anchors 10 and 19 give {7, 13} and {16, 22}: 16 <= 13 + 3, so they join and positions 14
        // and 15 show too. An anchor at 20 would start at 17 and leave 14 to 16 hidden.
        if (!merged.empty() && range.first <= merged.back().second + 3) {
            // The maximum matters because a range that starts later can end earlier, as when an
            // anchor lies within the range of new entries.
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    // A range may reach beyond the timeline on either side; its bound there stays open.
    for (auto& range : merged) {
        range.first = std::max<std::ptrdiff_t>(range.first, 0);
        range.second = std::min(range.second, last);
    }
    window.bounds = range_bounds(merged, entries);

    const auto first_anchor = static_cast<std::ptrdiff_t>(anchors.front());
    // The earlier of the two, so the view starts at the topmost entry needing attention: first
    // anchor 10 and first new entry 5 give 5.
    const auto focus = first_new ? std::min(first_anchor, *first_new) : first_anchor;
    window.focus_key = entries[static_cast<std::size_t>(focus)].key();
    window.is_default = false;
    return window;
}

std::vector<TimelineItem> apply(std::vector<TimelineItem> entries, const TimelineWindow& window) {
    return reading::collapse_hidden<ReadingTraits>(std::move(entries), to_reading(window));
}

RevealEnd reveal_end(const std::vector<TimelineItem>& shown, std::size_t gap_position,
                     const std::optional<std::string>& focus_key) {
    if (!focus_key) return RevealEnd::First;
    // Searches only below the gap. A focus entry above it, or one not among the shown entries,
    // leaves the answer at First.
    for (std::size_t i = gap_position + 1; i < shown.size(); ++i)
        if (shown[i].key() == *focus_key) return RevealEnd::Last;
    return RevealEnd::First;
}

void reveal(TimelineWindow& window, const TimelineItem& gap, RevealEnd end) {
    const auto* hidden = gap.as<TimelineItem::Gap>();
    if (!hidden || hidden->instants.empty()) return;
    const auto& instants = hidden->instants;
    const auto count = std::min(reveal_count, instants.size());
    // For 50 hidden instants, First takes positions 0 to 19 and Last takes 30 to 49; a gap shorter
    // than `reveal_count` is taken whole.
    const auto first = end == RevealEnd::First ? instants.begin() : instants.end() - static_cast<std::ptrdiff_t>(count);
    // Points at the last revealed instant, not past it, because the bound is inclusive; the check
    // for an empty gap above keeps this valid.
    const auto last = first + static_cast<std::ptrdiff_t>(count) - 1;
    window.bounds.push_back(TimeBounds{*first, *last});
}

bool ReadingTraits::holds_comment(const Entry& entry, const std::string& comment_id) {
    const auto* thread = entry.as<TimelineItem::Thread>();
    if (!thread) return false;
    if (thread->root.id == comment_id) return true;
    return std::any_of(thread->entries.begin(), thread->entries.end(), [&](const timeline::ThreadEntry& e) {
        const auto* reply = e.reply();
        return reply && reply->id == comment_id;
    });
}

ReadingTraits::Entry ReadingTraits::gap(std::string key, std::vector<sdk::Instant> times) {
    return TimelineItem{TimelineItem::Gap{std::move(key), std::move(times)}};
}

reading::VisibleRanges to_reading(const TimelineWindow& window) {
    reading::VisibleRanges ranges;
    ranges.windows.reserve(window.bounds.size());
    for (const auto& bounds : window.bounds) ranges.windows.push_back(reading::TimeWindow{bounds.from, bounds.to});
    ranges.key = window.focus_key;
    ranges.flag = window.is_default;
    return ranges;
}

reading::VisibleRangesOf<TimelineItem> reading_ranges() {
    // Captures nothing, so the returned function can be kept and called at any later time.
    return [](const std::vector<TimelineItem>& entries, const reading::Ids& unread,
              const std::optional<sdk::Instant>& read_until) {
        return to_reading(visible_ranges(entries, unread, read_until));
    };
}

}  // namespace timeline_window
