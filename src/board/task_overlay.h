#pragma once

// The geometry and timing of the panel that shows a task over the board: sliding in and out,
// the scrim's fade, resizing by its left edge, and full width together with the rail. The
// panel itself and the rail are the caller's; the rail is reached through a small interface so
// that the arithmetic runs on a fake clock in tests.

#include <optional>

#include "animation.h"

namespace task_overlay {

using animation::Instant;

inline constexpr animation::CubicBezier fade_curve{0.2f, 0.0f, 0.0f, 1.0f};
inline constexpr animation::CubicBezier open_slide_curve{0.05f, 0.7f, 0.1f, 1.0f};
inline constexpr animation::CubicBezier close_slide_curve{0.3f, 0.0f, 0.8f, 0.15f};
inline constexpr auto open_duration = std::chrono::milliseconds(380);
inline constexpr auto close_duration = std::chrono::milliseconds(200);
inline constexpr auto shift_duration = std::chrono::milliseconds(300);
inline constexpr float default_width = 680;
inline constexpr float min_width = 420;  // × scale

// The navigation rail as the overlay drives it.
class Rail {
public:
    virtual ~Rail() = default;
    virtual float width_now() const = 0;  // animated width, before the scale factor
    virtual bool expanded() const = 0;    // the user's preference
    virtual bool folded() const = 0;      // kept narrow by the overlay
    virtual void animate_to_collapsed() = 0;
    virtual void animate_to_expanded() = 0;
};

struct OverlayFrame {
    float fade = 0;   // 0..1
    float x = 0;      // the panel's left edge from the area's left edge
    float width = 0;  // the panel's drawn width
};

struct TaskOverlay {
    std::optional<float> saved_width;  // the docked width while full
    Instant opened_at;
    animation::Transition shift;
    std::optional<Instant> closing_at;
    float width = default_width;
    bool full = false;
    bool resizing = false;

    // A new overlay, docked at the stored width (never below the minimum).
    static TaskOverlay open(float stored_width, float scale, Instant now);

    // In low-vision mode every animation is at its end at once: the panel stands in place from
    // its opening, and a closing one is gone at once.
    OverlayFrame layout(Instant now, float area_width, bool low_vision = false) const;
    bool is_animating(Instant now, bool low_vision = false) const;
    // The closing animation has run out: the overlay can go.
    bool closed(Instant now, bool low_vision = false) const;

    void toggle_full(Rail& rail, float reference_width, float scale, Instant now, bool low_vision = false);
    void resize_to(Rail& rail, float pointer_x, float reference_width, float scale, Instant now,
                   bool low_vision = false);
    void begin_close(Rail& rail, Instant now);
    // Ends a resize: the width to store, whole pixels (the content width when it ended full).
    float end_resize(const Rail& rail, float reference_width, float scale);

private:
    void rebase(float v, Instant now, bool low_vision);
    void enter_full(float area, float shift_now, Instant now, bool low_vision);
};

// The scrim's opacity for a fade value.
float scrim_alpha(float fade);

}  // namespace task_overlay
