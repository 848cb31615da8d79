#pragma once

// The visible part of a task's timeline: inclusive time bounds placed about the entries that need
// the user's attention (the threads of marked comments and the entries that are new), with the
// key of the entry to scroll to. Instants rather than positions, so the window stays valid while
// entries arrive: a last element without an upper bound also shows everything added later.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sdk/instant.h"
#include "task/reading.h"
#include "task/timeline.h"

namespace timeline_window {

using timeline::TimelineItem;

// An absent bound is open; both ends are inclusive.
struct TimeBounds {
    std::optional<sdk::Instant> from;
    std::optional<sdk::Instant> to;
    bool contains(const sdk::Instant& instant) const;
    bool operator==(const TimeBounds&) const = default;
};

struct TimelineWindow {
    std::vector<TimeBounds> bounds;
    std::optional<std::string> focus_key;  // the entry the view scrolls to
    bool is_default = true;                // made without any anchor

    // Inside at least one element of `bounds`.
    bool contains(const sdk::Instant& instant) const;
};

using Ids = std::set<std::string>;
// A range of positions, both ends inclusive; the ends may lie outside the timeline.
using PositionRange = std::pair<std::ptrdiff_t, std::ptrdiff_t>;

// A thread whose root or one of whose replies is a marked comment.
bool is_anchor(const Ids& marked_comment_ids, const TimelineItem& entry);
std::vector<std::size_t> anchor_indices(const std::vector<TimelineItem>& entries, const Ids& marked_comment_ids);

// `from`: the instant at `start` when start > 0; `to`: the instant at `end` when end < last.
TimeBounds bound_of_range(const PositionRange& range, const std::vector<TimelineItem>& entries, std::ptrdiff_t last);
std::vector<TimeBounds> range_bounds(const std::vector<PositionRange>& merged, const std::vector<TimelineItem>& entries);

// Without anchors: everything up to 20 entries, else the first 20, the last and anything later.
// With anchors: three entries either side of each anchor and from three before the first new
// entry (after `since`, or the last) to the end, windows less than three entries apart merged.
TimelineWindow visible_ranges(const std::vector<TimelineItem>& entries, const Ids& marked_comment_ids,
                              const std::optional<sdk::Instant>& since);

// The entries inside the window as they are; every run of entries outside it becomes one gap
// keyed "gap:" and the key of its first entry, holding their instants.
std::vector<TimelineItem> apply(std::vector<TimelineItem> entries, const TimelineWindow& window);

// How many hidden entries one reveal of a gap shows.
inline constexpr std::size_t reveal_count = 20;

// Which end of a gap a reveal shows: the last entries of a gap above the focus entry (revealed
// upwards by a click), the first entries of any other gap (revealed as it comes into view).
enum class RevealEnd { First, Last };
RevealEnd reveal_end(const std::vector<TimelineItem>& shown, std::size_t gap_position,
                     const std::optional<std::string>& focus_key);

// Widens the window by the first or last `reveal_count` instants of the gap: one more element
// from the first to the last of them. Nothing changes for an entry that is not a gap.
void reveal(TimelineWindow& window, const TimelineItem& gap, RevealEnd end);

// The reading marks' view of the timeline: reading::read_marks<ReadingTraits> keeps the window
// that `reading_ranges` computes and folds the entries outside it into gaps.
struct ReadingTraits {
    using Entry = TimelineItem;
    static std::string key(const Entry& entry) { return entry.key(); }
    static sdk::Instant time(const Entry& entry) { return entry.timestamp(); }
    // The thread's root or one of its replies.
    static bool holds_comment(const Entry& entry, const std::string& comment_id);
    static Entry gap(std::string key, std::vector<sdk::Instant> times);
};

reading::VisibleRanges to_reading(const TimelineWindow& window);
// visible_ranges with the unread comments as the marked ones and the read mark as `since`.
reading::VisibleRangesOf<TimelineItem> reading_ranges();

}  // namespace timeline_window
