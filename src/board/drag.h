#pragma once

// Where the kanban board's pieces ended up at the last layout, the animated gaps that open where a
// dragged card or column would land, the edge auto-scroll and the index rules of both drags.
// Everything here is plain arithmetic over recorded positions and an instant handed in by the
// caller, so the drags never walk the item tree and tests run on a fake clock.
//
// Scroll offsets follow one convention throughout: 0 at the start of the content and negative
// further in. Qt's contentX/contentY are positive; the view converts once (offset = -contentY).

#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "animation.h"

namespace drag {

using animation::Instant;

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Bounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const Bounds&) const = default;
};

// A gap slot: a card gap is (column id, index among the column's tasks without the dragged one);
// a column gap is (empty id, index among the columns without the dragged one).
struct GapKey {
    std::string column_id;
    std::size_t index = 0;
    auto operator<=>(const GapKey&) const = default;
};

// Positions recorded at layout time, in window coordinates.
struct DragGeometry {
    std::vector<std::pair<std::string, Bounds>> columns;  // display order, refilled each layout
    std::unordered_map<std::string, Bounds> list_areas;   // visible area of each card list
    std::unordered_map<std::string, Bounds> cards;        // each laid-out card
    std::unordered_map<std::string, float> list_tops;     // y of each list's first element
    std::map<GapKey, Point> gap_origins;
    Bounds viewport;
    float viewport_left = 0;
    float first_column_x = 0;

    // The page root after layout: its second child is the scrolling board area. `rail_width` is
    // the rail's drawn width (already scaled).
    void record_viewport(std::span<const Bounds> children, float rail_width);

    const Bounds* card(std::string_view task_id) const;
    const Bounds* list_area(std::string_view column_id) const;
    const Bounds* column(std::string_view column_id) const;
    std::optional<float> list_top(std::string_view column_id) const;
    std::optional<Point> gap_origin(const GapKey& key) const;
};

// Gaps opening and closing over 180 ms on an ease-out cubic curve.
class GapAnimations {
public:
    static constexpr auto duration = std::chrono::milliseconds(180);

    // Every gap removed, then `key` open at once at `size`.
    void reset(const GapKey& key, float size, Instant now);
    // `key` heads for `size`, every other gap for 0; a gap whose target is unchanged keeps its
    // running animation, a changed one restarts from its current size. Prunes afterwards.
    void retarget(const GapKey& key, float size, Instant now);
    // Drops closed gaps (target ≤ 0) that have finished or are already at 0.
    void prune(Instant now);
    void clear() { gaps_.clear(); }

    float size_at(const GapKey& key, Instant now) const;
    // A gap ran for less than the duration at `now`.
    bool animating(Instant now) const;
    bool empty() const { return gaps_.empty(); }
    std::size_t count() const { return gaps_.size(); }
    // The column ids of the gaps (empty for a column gap).
    template <class F>
    void for_each_column(F&& f) const {
        for (const auto& [key, gap] : gaps_) f(key.column_id);
    }

private:
    struct Gap {
        Instant start;
        float from = 0;
        float to = 0;
        float size_at(Instant now) const;
    };
    std::map<GapKey, Gap> gaps_;
};

// The margin and step of the edge auto-scroll, in plain pixels (not scaled).
inline constexpr float auto_scroll_margin = 56;
inline constexpr float auto_scroll_step = 14;

// The step a card list scrolls by while a dragged card's ghost spans [top, top + height):
// +14 toward the start near the list's top, -14 near its bottom, else 0.
float vertical_auto_scroll(const Bounds& list_area, float ghost_top, float ghost_height);
// The step the columns row scrolls by with the pointer at `pointer_x`.
float horizontal_auto_scroll(const Bounds& viewport, float pointer_x);

// An offset moved by `delta` and clamped to [-max_offset, 0].
float scroll_by(float offset, float delta, float max_offset);

// The first recorded column whose [x, x + width) holds `x`.
std::optional<std::string> column_at(const DragGeometry& geometry, float x);

// One of the target column's tasks other than the dragged card.
struct OtherCard {
    std::optional<float> height;  // recorded height, none when never laid out
    bool hidden = false;          // hidden by the filters: never a landing place, still counted
};

// Unmeasured cards count this tall in the drop index (plain pixels).
inline constexpr float unmeasured_card_height = 72;

// Where a card whose ghost centre is at `centre_y` lands among `others` (an index that counts
// hidden cards too): before the first shown card whose middle lies below the centre; a centre on
// a middle lands after that card.
std::size_t card_drop_index(std::span<const OtherCard> others, float list_top, float centre_y, float scale);

// Where a column whose ghost centre is at `centre_x` lands among `n` other columns, on slots
// 300 × scale wide and 12 × scale apart from `first_column_x`, whatever the real widths.
std::size_t column_slot_index(std::size_t n, float first_column_x, float centre_x, float scale);

// The column a card is dragged over and the one it just left, each with the instant it became
// current; the column draws the current one fading in over 160 ms and the previous fading out.
struct DropHighlight {
    static constexpr auto fade = std::chrono::milliseconds(160);
    struct Mark {
        std::string column_id;
        Instant since;
    };
    std::optional<Mark> current;
    std::optional<Mark> previous;

    // `column_id` becomes current; the current one becomes previous, keeping its instant.
    void move_to(std::string column_id, Instant now);
    // The current one becomes previous; none is current.
    void retire();
    // Removes the previous mark once its fade has run out. True when it did.
    bool expire(Instant now);
    // The strength of the highlight of `column_id` in [0, 1].
    float progress(std::string_view column_id, bool card_dragging, Instant now) const;
};

// The fraction 0..1 of `duration` that has passed since `start` (0 when `start` is later).
float elapsed_fraction(Instant start, animation::Duration duration, Instant now);
// 1 - (1 - t)^3
float ease_out_cubic(float t);

}  // namespace drag
