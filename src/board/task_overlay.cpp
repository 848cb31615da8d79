/*
 * Computes where the task panel stands at a given instant and how far its scrim has faded in.
 * Nothing is ticked here: the state holds start times, and layout(), is_animating() and closed()
 * derive their answers from the instant passed in. Changes that also move the rail go through the
 * rail's own functions, which receive this overlay.
 */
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
    // std::max(NaN, minimum) would return the NaN, since comparisons with it are false, so that
    // value is caught first.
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
    // Area 1000, width 420, no shift: the panel rests at 580. With the closing slide at 0.5 it
    // stands at 580 + 0.5 × 420 = 790, its drawn width unchanged.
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

void TaskOverlay::toggle_full(Rail& rail, float reference_width, float scale, Instant now, bool low_vision) {
    shell::Rail::offset_overlay(rail, *this, reference_width, scale, now, low_vision);
}

void TaskOverlay::resize_to(Rail& rail, float pointer_x, float reference_width, float scale, Instant now,
                            bool low_vision) {
    shell::Rail::clamp_overlay(rail, *this, pointer_x, reference_width, scale, now, low_vision);
}

void TaskOverlay::begin_close(Rail& rail, Instant now) { shell::Rail::mark_overlay_start(rail, *this, now); }

float TaskOverlay::end_resize(const Rail& rail, float reference_width, float scale) {
    resizing = false;
    // At scale 1 a reference of 1440 leaves 1200 beside an expanded, unfolded rail and 1376
    // otherwise; a panel that is not full stores its own width.
    const float r = (rail.folded() || !rail.expanded()) ? 64 * scale : 240 * scale;
    return rounded(full ? reference_width - r : width);
}

float scrim_alpha(float fade) { return std::clamp(0.3f * fade, 0.0f, 1.0f); }

}  // namespace task_overlay
