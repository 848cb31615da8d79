#include "board/task_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace task_overlay {

namespace {

float rounded(float v) { return std::round(v); }  // halves away from zero

}  // namespace

TaskOverlay TaskOverlay::open(float stored_width, float scale, Instant now) {
    TaskOverlay overlay;
    overlay.opened_at = now;
    const float minimum = min_width * scale;
    overlay.width = std::isnan(stored_width) ? minimum : std::max(stored_width, minimum);
    overlay.shift = animation::Transition{now, animation::Duration::zero(), fade_curve, 0, 0};
    return overlay;
}

OverlayFrame TaskOverlay::layout(Instant now, float area_width, bool low_vision) const {
    const float s = shift.value_at(now, low_vision);
    float fade = 0;
    float slide = 0;
    if (closing_at) {
        fade = 1 - animation::eased_progress(*closing_at, close_duration, fade_curve, now, low_vision);
        slide = animation::eased_progress(*closing_at, close_duration, close_slide_curve, now, low_vision);
    } else {
        fade = animation::eased_progress(opened_at, open_duration, fade_curve, now, low_vision);
        slide = 1 - animation::eased_progress(opened_at, open_duration, open_slide_curve, now, low_vision);
    }
    const float base = full ? 0 : std::max(area_width - width, 0.0f);
    const float left = base + s;
    const float drawn = std::max(area_width - left, 0.0f);
    return OverlayFrame{fade, left + slide * drawn, drawn};
}

bool TaskOverlay::is_animating(Instant now, bool low_vision) const {
    if (closing_at) return !closed(now, low_vision);
    if (low_vision) return false;
    return now - opened_at < open_duration || shift.running_at(now);
}

bool TaskOverlay::closed(Instant now, bool low_vision) const {
    return closing_at && (low_vision || now - *closing_at >= close_duration);
}

void TaskOverlay::rebase(float v, Instant now, bool low_vision) {
    shift = animation::Transition{now, animation::Duration::zero(), fade_curve, v, v};
    if (std::abs(v) >= std::numeric_limits<float>::epsilon()) {
        const animation::Duration duration = low_vision ? animation::Duration::zero() : animation::Duration(shift_duration);
        shift = animation::Transition{now, duration, fade_curve, v, 0};
    }
}

void TaskOverlay::enter_full(float area, float shift_now, Instant now, bool low_vision) {
    if (full) return;
    full = true;
    rebase(std::max(area - width, 0.0f) + shift_now, now, low_vision);
}

void TaskOverlay::toggle_full(Rail& rail, float reference_width, float scale, Instant now, bool low_vision) {
    const float area = reference_width - rail.width_now() * scale;
    const float s = shift.value_at(now, low_vision);
    const std::optional<float> saved = std::exchange(saved_width, std::nullopt);
    if (saved) {
        rail.animate_to_expanded();
        width = *saved;
        if (full) {
            full = false;
            rebase(s - std::max(area - *saved, 0.0f), now, low_vision);
        }
    } else {
        saved_width = width;
        rail.animate_to_collapsed();
        enter_full(area, s, now, low_vision);
    }
}

void TaskOverlay::resize_to(Rail& rail, float pointer_x, float reference_width, float scale, Instant now,
                            bool low_vision) {
    const float area = reference_width - rail.width_now() * scale;
    const float s = shift.value_at(now, low_vision);
    saved_width.reset();
    const float limit = reference_width - min_width * scale;
    const float x = std::isnan(limit) ? pointer_x : std::min(pointer_x, limit);
    if (rail.folded()) {
        if (x <= 264 * scale) {
            enter_full(area, s, now, low_vision);
            return;
        }
        rail.animate_to_expanded();
    }
    const float r = (rail.folded() || !rail.expanded()) ? 64 * scale : 240 * scale;
    if (rail.expanded() && !rail.folded() && x <= r - 32 * scale) {
        rail.animate_to_collapsed();
        enter_full(area, s, now, low_vision);
        return;
    }
    const bool full_now = r + 40 * scale > x;
    if (full_now != full) {
        const float old_base = full ? 0 : std::max(area - width, 0.0f);
        full = full_now;
        const float new_base = full_now ? 0 : std::max(area - width, 0.0f);
        rebase(old_base + s - new_base, now, low_vision);
    }
    if (!full) width = rounded(reference_width - x);
}

void TaskOverlay::begin_close(Rail& rail, Instant now) {
    if (closing_at) return;
    closing_at = now;
    rail.animate_to_expanded();
}

float TaskOverlay::end_resize(const Rail& rail, float reference_width, float scale) {
    resizing = false;
    const float r = (rail.folded() || !rail.expanded()) ? 64 * scale : 240 * scale;
    return rounded(full ? reference_width - r : width);
}

float scrim_alpha(float fade) { return std::clamp(0.3f * fade, 0.0f, 1.0f); }

}  // namespace task_overlay
