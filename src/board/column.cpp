/*
 * Works out where the slots of a column's card list sit and which need an item, plus the progress
 * and strength values that animate it. The layout is one downward pass that adds each height to a
 * running y even when a card is culled, so culling never shifts what follows. Time and scale come
 * in as arguments and nothing is kept between calls.
 */
#include "board/column.h"

#include <algorithm>
#include <limits>

namespace column {

Layout layout(const LayoutInput& input) {
    const float scale = input.scale;
    const float overscan = 300 * scale;
    const float height = input.list_height.value_or(1200.0f);
    // The offset is negative further down: at -500 with height 800 and scale 1 the window runs
    // from 200 to 1600.
    float top = -input.scroll_offset - overscan;
    float bottom = height - input.scroll_offset + overscan;
    if (input.viewport.width > 0 && input.column_bounds) {
        const drag::Bounds& c = *input.column_bounds;
        const drag::Bounds& v = input.viewport;
        if (c.x + c.width < v.x - overscan || c.x > v.x + v.width + overscan) {
            // This inverted window culls every card of a column out of sight sideways, while gaps
            // and the content height are still worked out.
            top = std::numeric_limits<float>::max();
            bottom = std::numeric_limits<float>::lowest();
        }
    }

    Layout out;
    float y = top_padding;
    const std::size_t count = input.shown.size();
    // The extra round at count lets a gap open below the last card.
    for (std::size_t i = 0; i <= count; ++i) {
        const float gap = input.gap_size ? input.gap_size(i) : 0.0f;
        // The drag target gets its gap item even at size 0.
        if (gap > 0 || input.drag_target == i) {
            const float size = std::max(gap, 0.0f);
            out.items.push_back({Slot::Kind::Gap, i, y, size});
            y += size;
        }
        if (i == count) break;
        const SlotTask& task = input.shown[i];
        if (task.hidden) continue;
        float h = task.height.value_or(96 * scale);
        float gap_below = 8 * scale;
        if (task.arrival) {
            h = arrival_height(h, *task.arrival, scale);
            gap_below *= *task.arrival;
        }
        if (y + h < top || y > bottom) {
            ++out.culled;
        } else {
            out.items.push_back({Slot::Kind::Card, i, y, h});
        }
        y += h + gap_below;
    }
    out.content_height = y;
    return out;
}

bool wants_more(float content_y, float content_height, float view_height, float scale) {
    const float remaining = content_height - view_height - content_y;
    return remaining < 240 * scale;
}

bool is_fresh(std::optional<animation::Instant> arrived, animation::Instant now) {
    if (!arrived) return false;
    if (*arrived > now) return true;
    return now - *arrived < std::chrono::milliseconds(400);
}

std::optional<float> arrival_progress(std::optional<animation::Instant> arrived, animation::Instant now) {
    if (!is_fresh(arrived, now)) return std::nullopt;
    if (*arrived > now) return 0.0f;
    const float t = std::chrono::duration<float>(now - *arrived) / std::chrono::duration<float>(arrival_duration);
    // Past 280 ms the ratio exceeds 1, as 350 ms gives 1.25, and the clamp holds it at 1 until the
    // task stops being fresh.
    return std::clamp(t, 0.0f, 1.0f);
}

float arrival_height(float card_height, float t, float scale) {
    return std::min(card_height, arrival_max_height * std::clamp(t, 0.0f, 1.0f) * scale);
}

float done_hint_strength(bool is_done, bool card_dragging, bool from_elsewhere, bool targets_here, float highlight) {
    if (!is_done || !card_dragging || !from_elsewhere || !targets_here || !(highlight > 0)) return 0.0f;
    return std::min(highlight, 1.0f);
}

float empty_text_strength(bool card_dragging, float first_gap, float drag_card_height, float scale) {
    if (!card_dragging) return 1.0f;
    const float full = drag_card_height + 8 * scale;
    if (!(full > 0)) return 1.0f;
    // With a card 92 high at scale 1, a gap of 25 gives 1 - 25 / 100 = 0.75.
    return 1.0f - std::clamp(first_gap / full, 0.0f, 1.0f);
}

bool is_pending(std::string_view task_id) { return task_id.starts_with(pending_prefix); }

}  // namespace column
