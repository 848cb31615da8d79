#pragma once

// The geometry and timing of the panel that shows a task over the board: sliding in and out,
// the scrim's fade, resizing by its left edge, and full width together with the rail. The
// panel itself and the rail are the caller's. The steps that move the rail with the panel are
// the rail's task-panel operations (shell/rail.h); the rail is reached through their small
// interface so that the arithmetic runs on a fake clock in tests.

#include <optional>

#include "animation.h"
#include "shell/rail.h"

namespace task_overlay {

using animation::Instant;

inline constexpr animation::CubicBezier fade_curve{0.2f, 0.0f, 0.0f, 1.0f};
inline constexpr animation::CubicBezier open_slide_curve{0.05f, 0.7f, 0.1f, 1.0f};
inline constexpr animation::CubicBezier close_slide_curve{0.3f, 0.0f, 0.8f, 0.15f};
inline constexpr auto open_duration = std::chrono::milliseconds(380);
inline constexpr auto close_duration = std::chrono::milliseconds(200);
inline constexpr auto shift_duration = std::chrono::milliseconds(300);
inline constexpr float min_width = 420;  // × scale

// The navigation rail as the overlay drives it.
using Rail = shell::PanelRail;

struct OverlayFrame {
    float fade = 0;   // 0..1
    float x = 0;      // the panel's left edge from the area's left edge
    float width = 0;  // the panel's drawn width
};

// The rail's share of the state (width, full, saved_width, shift, closing_at) is
// shell::OverlayState.
struct TaskOverlay : shell::OverlayState {
    Instant opened_at;
    bool resizing = false;

    // A new overlay, docked at the stored width (never below the minimum).
    static TaskOverlay open(float stored_width, float scale, Instant now);

    // In low-vision mode every animation is at its end at once: the panel stands in place from
    // its opening, and a closing one is gone at once.
    OverlayFrame layout(Instant now, float area_width, bool low_vision = false) const;
    bool is_animating(Instant now, bool low_vision = false) const;
    // The closing animation has run out: the overlay can go.
    bool closed(Instant now, bool low_vision = false) const;

    // The rail's operations on this overlay: Rail::offset_overlay, Rail::clamp_overlay and
    // Rail::mark_overlay_start.
    void toggle_full(Rail& rail, float reference_width, float scale, Instant now, bool low_vision = false);
    void resize_to(Rail& rail, float pointer_x, float reference_width, float scale, Instant now,
                   bool low_vision = false);
    void begin_close(Rail& rail, Instant now);
    // Ends a resize: the width to store, whole pixels (the content width when it ended full).
    float end_resize(const Rail& rail, float reference_width, float scale);
};

// The scrim's opacity for a fade value.
float scrim_alpha(float fade);

}  // namespace task_overlay
