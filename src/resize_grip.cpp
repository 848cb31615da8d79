/*
 * Turns two inputs, a drag flag and a hover flag, into one animated value between 0 and 1. A
 * setter that sees a change calls advance(), which runs step() on the shared Grip, caches the
 * result for the QML properties and arms a single-shot timer while the transition runs. The timer
 * calls frame(), which advances again and so rearms it until the transition ends.
 */
#include "resize_grip.h"

#include <cfloat>
#include <cmath>

#include "appearance.h"

namespace resize_grip {

Frame step(Grip& grip, bool active, animation::Instant now, bool low_vision) {
    const float target = active || grip.hovered ? 1.0f : 0.0f;
    auto& transition = grip.transition;
    // Compares with the transition's target, not with the current value, so the calls made while
    // it runs don't restart it.
    if (std::fabs(target - transition.to) >= FLT_EPSILON) {
        // From wherever the value is now, so a quick in-and-out reverses smoothly.
        const float current = transition.value_at(now, low_vision);
        transition = animation::Transition{
            now, low_vision ? animation::Duration::zero() : transition_duration, transition_curve, current, target};
    }
    return {transition.value_at(now, low_vision), transition.running_at(now)};
}

namespace {
// About one frame of a 60 Hz display.
constexpr auto frame_interval = std::chrono::milliseconds(16);
}  // namespace

ResizeGripState::ResizeGripState(QObject* parent)
    : QObject(parent), clock_([] { return animation::Clock::now(); }), low_vision_([] { return ui::low_vision(); }) {
    grip_.transition.start = clock_();
    // Single-shot, since advance() decides after each step whether another one follows.
    frame_timer_.setSingleShot(true);
    frame_timer_.setInterval(frame_interval);
    connect(&frame_timer_, &QTimer::timeout, this, &ResizeGripState::frame);
}

void ResizeGripState::set_active(bool active) {
    if (active_ == active) return;
    active_ = active;
    advance(true);
}

void ResizeGripState::set_hovered(bool hovered) {
    if (grip_.hovered == hovered) return;
    grip_.hovered = hovered;
    advance(true);
}

void ResizeGripState::set_scale(double scale) {
    if (scale_ == scale) return;
    scale_ = scale;
    Q_EMIT changed();
}

void ResizeGripState::set_clock(std::function<animation::Instant()> clock) {
    clock_ = std::move(clock);
    grip_.transition.start = clock_();
}

void ResizeGripState::set_low_vision_source(std::function<bool()> low_vision) { low_vision_ = std::move(low_vision); }

void ResizeGripState::frame() { advance(false); }

void ResizeGripState::advance(bool notify) {
    const auto result = resize_grip::step(grip_, active_, clock_(), low_vision_());
    const bool was_running = running_;
    const bool moved = result.value != value_;
    value_ = result.value;
    running_ = result.running;
    if (running_) {
        frame_timer_.start();
        Q_EMIT frame_requested();
    } else {
        frame_timer_.stop();
    }
    // A setter notifies even when the value has not moved yet, because active and hovered share
    // this signal; a timer frame notifies only when value or running changed.
    if (notify || moved || was_running != running_) Q_EMIT changed();
}

}  // namespace resize_grip
