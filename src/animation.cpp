#include "animation.h"

#include <algorithm>

#include "appearance.h"

namespace animation {

namespace {
// One coordinate of the curve at parameter t, the end points being 0 and 1.
double coordinate(double p1, double p2, double t) {
    const double u = 1.0 - t;
    return 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t;
}
}  // namespace

float bezier_y_at_x(const CubicBezier& curve, float x) {
    // x(t) rises monotonically for control x values inside 0..1, so bisection finds the one t.
    double low = 0.0;
    double high = 1.0;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2.0;
        if (coordinate(curve.x1, curve.x2, middle) < x) low = middle;
        else high = middle;
    }
    const double t = (low + high) / 2.0;
    return static_cast<float>(coordinate(curve.y1, curve.y2, t));
}

float eased_progress(Instant start, Duration duration, const CubicBezier& curve, Instant now, bool low_vision) {
    if (low_vision) return 1.0f;
    float fraction;
    if (now < start) fraction = 0.0f;
    else if (duration <= Duration::zero()) fraction = 1.0f;
    else {
        const double elapsed = std::chrono::duration<double>(now - start).count();
        const double total = std::chrono::duration<double>(duration).count();
        fraction = static_cast<float>(std::min(elapsed / total, 1.0));
    }
    // The curve's ends are exact; bisection would only come close to them.
    if (fraction <= 0.0f) return 0.0f;
    if (fraction >= 1.0f) return 1.0f;
    return bezier_y_at_x(curve, fraction);
}

float eased_progress(Instant start, Duration duration, const CubicBezier& curve, Instant now) {
    return eased_progress(start, duration, curve, now, ui::low_vision());
}

float Transition::value_at(Instant now, bool low_vision) const {
    return from + (to - from) * eased_progress(start, duration, curve, now, low_vision);
}

float Transition::value_at(Instant now) const { return value_at(now, ui::low_vision()); }

bool Transition::running_at(Instant now) const { return now - start < duration && from != to; }

}  // namespace animation
