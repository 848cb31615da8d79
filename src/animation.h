#pragma once

// Timed transitions of the views: a start on the monotonic clock, a duration and a cubic Bézier
// easing curve. Low-vision mode cuts every transition short.
//
//   animation::Transition t{now, 200ms, animation::ease, 0.0f, 1.0f};
//   float value = t.value_at(clock());   // between from and to, eased
//   if (t.running_at(clock())) request_another_frame();

#include <chrono>

namespace animation {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;

// The curve through (0, 0), (x1, y1), (x2, y2), (1, 1), as CSS writes it.
struct CubicBezier {
    float x1 = 0;
    float y1 = 0;
    float x2 = 1;
    float y2 = 1;
};

inline constexpr CubicBezier linear{0.0f, 0.0f, 1.0f, 1.0f};
// The curve commonly called ease.
inline constexpr CubicBezier ease{0.25f, 0.1f, 0.25f, 1.0f};

// The curve's y at the point whose x is `x` (0..1), found by 24 bisection steps over the
// curve's parameter.
float bezier_y_at_x(const CubicBezier& curve, float x);

// The elapsed fraction of `duration` since `start` (0 before the start, 1 for a zero duration,
// at most 1) mapped through the curve; 1 at once in low-vision mode.
float eased_progress(Instant start, Duration duration, const CubicBezier& curve, Instant now, bool low_vision);
// The same with the process-wide low-vision flag as last applied.
float eased_progress(Instant start, Duration duration, const CubicBezier& curve, Instant now);

// A value moving from `from` to `to`.
struct Transition {
    Instant start{};
    Duration duration{};
    CubicBezier curve{};
    float from = 0;
    float to = 0;

    float value_at(Instant now, bool low_vision) const;
    float value_at(Instant now) const;
    // Less time than the duration has passed since the start and there is somewhere to go.
    bool running_at(Instant now) const;
};

}  // namespace animation
