/*
 * Works out, from recorded bounds and the caller's instant, where a dragged card or column lands,
 * how large each gap is, how far an edge scroll goes and how strong a column's highlight is. A gap
 * stores only its start and its two sizes; the size at an instant is computed on demand, which
 * lets a retarget go on from the size shown.
 */
#include "board/drag.h"

#include <algorithm>
#include <cmath>

namespace drag {

float elapsed_fraction(Instant start, animation::Duration duration, Instant now) {
    // A duration of zero or less counts as finished, which also keeps a zero divisor out of the
    // division below.
    if (duration.count() <= 0) return 1.0f;
    if (now <= start) return 0.0f;
    const double t = std::chrono::duration<double>(now - start) / std::chrono::duration<double>(duration);
    return static_cast<float>(std::min(t, 1.0));
}

float ease_out_cubic(float t) {
    const float inverse = 1.0f - t;
    return 1.0f - inverse * inverse * inverse;
}

void DragGeometry::record_viewport(std::span<const Bounds> children, float rail_width) {
    // With fewer than two children the viewport recorded before stays in place.
    if (children.size() < 2) return;
    viewport = children[1];
    viewport_left = viewport.x - rail_width;
}

const Bounds* DragGeometry::card(std::string_view task_id) const {
    const auto found = cards.find(std::string(task_id));
    return found == cards.end() ? nullptr : &found->second;
}

const Bounds* DragGeometry::list_area(std::string_view column_id) const {
    const auto found = list_areas.find(std::string(column_id));
    return found == list_areas.end() ? nullptr : &found->second;
}

const Bounds* DragGeometry::column(std::string_view column_id) const {
    for (const auto& [id, bounds] : columns) {
        if (id == column_id) return &bounds;
    }
    return nullptr;
}

std::optional<float> DragGeometry::list_top(std::string_view column_id) const {
    const auto found = list_tops.find(std::string(column_id));
    if (found == list_tops.end()) return std::nullopt;
    return found->second;
}

std::optional<Point> DragGeometry::gap_origin(const GapKey& key) const {
    const auto found = gap_origins.find(key);
    if (found == gap_origins.end()) return std::nullopt;
    return found->second;
}

float GapAnimations::Gap::size_at(Instant now) const {
    const float p = elapsed_fraction(start, duration, now);
    // Returning the target itself avoids a rounding remainder, so a closed gap ends at exactly 0.
    if (p >= 1.0f) return to;
    return from + (to - from) * ease_out_cubic(p);
}

void GapAnimations::reset(const GapKey& key, float size, Instant now) {
    gaps_.clear();
    // Both sizes are equal, so the gap is open at once, yet animating() reports true for the next
    // 180 ms.
    gaps_[key] = Gap{now, size, size};
}

void GapAnimations::retarget(const GapKey& key, float size, Instant now) {
    for (auto& [gap_key, gap] : gaps_) {
        const float target = gap_key == key ? size : 0.0f;
        // A target that is not a number never equals anything: such a gap restarts too.
        if (gap.to == target) continue;
        // A gap heading from 0 to 100 is at 87.5 after 90 ms; when another key takes over, it
        // closes from 87.5 without a jump.
        gap = Gap{now, gap.size_at(now), target};
    }
    if (!gaps_.contains(key)) gaps_[key] = Gap{now, 0.0f, size};
    prune(now);
}

void GapAnimations::prune(Instant now) {
    std::erase_if(gaps_, [now](const auto& entry) {
        const Gap& gap = entry.second;
        // An open gap is kept however old it is, since its size is still asked for.
        if (gap.to > 0.0f) return false;
        return now - gap.start >= duration || gap.size_at(now) <= 0.0f;
    });
}

float GapAnimations::size_at(const GapKey& key, Instant now) const {
    const auto found = gaps_.find(key);
    return found == gaps_.end() ? 0.0f : found->second.size_at(now);
}

bool GapAnimations::animating(Instant now) const {
    return std::any_of(gaps_.begin(), gaps_.end(),
                       [now](const auto& entry) { return now - entry.second.start < duration; });
}

float vertical_auto_scroll(const Bounds& list_area, float ghost_top, float ghost_height) {
    // The top edge is tested first, so a ghost that reaches into both margins scrolls toward the
    // start.
    if (ghost_top < list_area.y + auto_scroll_margin) return auto_scroll_step;
    if (ghost_top + ghost_height > list_area.y + list_area.height - auto_scroll_margin) return -auto_scroll_step;
    return 0;
}

float horizontal_auto_scroll(const Bounds& viewport, float pointer_x) {
    if (pointer_x < viewport.x + auto_scroll_margin) return auto_scroll_step;
    if (pointer_x > viewport.x + viewport.width - auto_scroll_margin) return -auto_scroll_step;
    return 0;
}

float scroll_by(float offset, float delta, float max_offset) {
    if (delta == 0) return offset;
    // An offset of -100 moved by 14 gives -86. The inner max keeps the lower bound from rising
    // above 0, which clamp requires.
    return std::clamp(offset + delta, -std::max(max_offset, 0.0f), 0.0f);
}

std::optional<std::string> column_at(const DragGeometry& geometry, float x) {
    for (const auto& [id, bounds] : geometry.columns) {
        if (x >= bounds.x && x < bounds.x + bounds.width) return id;
    }
    return std::nullopt;
}

std::size_t card_drop_index(std::span<const OtherCard> others, float list_top, float centre_y, float scale) {
    float top = list_top;
    for (std::size_t i = 0; i < others.size(); ++i) {
        // A hidden card takes up no height but keeps its index: when the first card is hidden, the
        // topmost landing place is 1.
        if (others[i].hidden) continue;
        const float height = others[i].height.value_or(unmeasured_card_height);
        // With the list top at 100, scale 1 and two cards 72 tall, the middles are at 136 and 216:
        // a centre of 150 gives 1, and 216 gives 2.
        if (centre_y < top + height / 2) return i;
        top += height + 8 * scale;
    }
    return others.size();
}

std::size_t column_slot_index(std::size_t n, float first_column_x, float centre_x, float scale) {
    float left = first_column_x;
    for (std::size_t i = 0; i < n; ++i) {
        // At scale 1 from x 0 the slot middles are at 150, 462 and 774, so a centre of 200 gives
        // 1.
        if (centre_x < left + 150 * scale) return i;
        left += 300 * scale + 12 * scale;
    }
    return n;
}

void DropHighlight::move_to(std::string column_id, Instant now) {
    // A previous mark that is still fading is replaced here, so at most two columns are
    // highlighted.
    previous = std::move(current);
    current = Mark{std::move(column_id), now};
}

void DropHighlight::retire() {
    previous = std::move(current);
    current.reset();
}

bool DropHighlight::expire(Instant now) {
    if (!previous || now - previous->since < fade) return false;
    previous.reset();
    return true;
}

float DropHighlight::progress(std::string_view column_id, bool card_dragging, Instant now) const {
    if (current && card_dragging && current->column_id == column_id) {
        return elapsed_fraction(current->since, fade, now);
    }
    if (previous && previous->column_id == column_id) {
        if (previous->since > now) return 1.0f;
        return 1.0f - elapsed_fraction(previous->since, fade, now);
    }
    return 0.0f;
}

}  // namespace drag
