/*
 * Works out card marks, hidden-relative counts, scroll positions and header text from the values
 * passed in, keeping no state of its own.
 */
#include "board/relatives_view.h"

#include <algorithm>

#include "i18n.h"

namespace relatives_view {

Mark Marks::mark(std::string_view id) const {
    if (!active) return Mark::Off;
    if (relatives.contains(std::string(id))) return Mark::Relative;
    // When the parent is sought, the focused task is itself the child, and the other way round.
    if (id == task_id) return parent ? Mark::SourceChild : Mark::SourceParent;
    return Mark::Outside;
}

HiddenRelatives hidden(std::span<const CardSpan> cards, const drag::Bounds& area, int unloaded) {
    HiddenRelatives out;
    for (const CardSpan& card : cards) {
        // With the area at y 100, a card whose bottom is at 108 counts as above; at 109 it does
        // not.
        if (card.top + card.height <= area.y + 8) {
            ++out.above;
            // Overwritten by each later card, so column order leaves the nearest one; below, the
            // first is kept.
            out.above_target = card.id;
        } else if (card.top >= area.y + area.height - 8) {
            ++out.below;
            if (!out.below_target) out.below_target = card.id;
        }
    }
    // These raise the count but have no card to scroll to.
    out.below += std::max(unloaded, 0);
    return out;
}

float centre_on(float content_y, float card_top, float card_height, const drag::Bounds& area, float max_y) {
    const float delta = (card_top + card_height / 2) - (area.y + area.height / 2);
    // The upper bound is raised to 0 because clamp needs it no lower than the lower one.
    return std::clamp(content_y + delta, 0.0f, std::max(max_y, 0.0f));
}

float third_from_top(float content_y, float card_top, const drag::Bounds& area, float max_y) {
    return std::clamp(content_y + (card_top - area.y) - area.height / 3, 0.0f, std::max(max_y, 0.0f));
}

float reveal_column(float content_x, float column_x, float column_width, const drag::Bounds& visible, float max_x) {
    float next = content_x;
    if (column_x < visible.x) {
        next = content_x - (visible.x - column_x);
    } else if (column_x + column_width > visible.x + visible.width) {
        next = content_x + (column_x + column_width - visible.x - visible.width);
    }
    return std::clamp(next, 0.0f, std::max(max_x, 0.0f));
}

std::string header_text(bool parent, bool loading, const std::string& title, std::size_t count) {
    // The parent text is the same during loading.
    if (parent) return i18n::translate_with("board.relatives_parent", {{"title", title}});
    if (loading) return i18n::translate_with("board.relatives_loading", {{"title", title}});
    return i18n::translate_with("board.relatives_children", {{"title", title}, {"n", std::to_string(count)}});
}

}  // namespace relatives_view
