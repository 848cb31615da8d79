#include "shell/rail.h"

#include <cmath>
#include <limits>

#include "appearance.h"
#include "kit/theme.h"
#include "prefs.h"

namespace shell {

using namespace std::chrono_literals;

namespace {
constexpr animation::CubicBezier fade_in_curve{0.0f, 0.0f, 0.0f, 1.0f};
constexpr animation::CubicBezier fade_out_curve{0.3f, 0.0f, 1.0f, 1.0f};
constexpr auto width_duration = 300ms;
constexpr auto label_hold = 150ms;
constexpr auto label_fade_in = 200ms;
constexpr auto label_fade_out = 100ms;
constexpr auto change_frames = 350ms;
}  // namespace

Rail::Rail(bool expanded, Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), expanded_(expanded) {
    const auto now = services_.clock();
    started_ = now;
    from_width_ = to_width_ = expanded ? expanded_width : collapsed_width;
    changed_at_ = now - 800ms;
    now_ = now;
}

Rail& Rail::global() {
    static Rail* rail = [] {
        Services services;
        services.low_vision = [] { return ui::low_vision(); };
        services.scale = [] { return kit::Theme::instance().scale(); };
        services.save_expanded = [](bool value) {
            prefs::update([](prefs::Prefs& p, std::uint32_t v) { p.is_rail_expanded = v != 0; }, value ? 1 : 0);
        };
        return new Rail(prefs::current().is_rail_expanded, std::move(services));
    }();
    return *rail;
}

float Rail::width_at(animation::Instant now) const {
    const float progress = animation::eased_progress(started_, duration_, curve, now, services_.low_vision());
    return from_width_ + (to_width_ - from_width_) * progress;
}

float Rail::label_opacity_at(animation::Instant now) const {
    const bool low_vision = services_.low_vision();
    if (visibly_expanded()) {
        if (now < changed_at_ + label_hold) return 0.0f;
        return animation::eased_progress(changed_at_ + label_hold, label_fade_in, fade_in_curve, now, low_vision);
    }
    return 1.0f - animation::eased_progress(changed_at_, label_fade_out, fade_out_curve, now, low_vision);
}

bool Rail::is_animating(animation::Instant now) const {
    const bool moving = now - started_ < duration_ && from_width_ != to_width_;
    return moving || now < changed_at_ || now - changed_at_ < change_frames;
}

void Rail::animate_width_to(float target, animation::Instant now) {
    if (std::fabs(target - to_width_) < std::numeric_limits<float>::epsilon()) return;
    from_width_ = width_at(now);
    to_width_ = target;
    started_ = now;
    duration_ = services_.low_vision() ? animation::Duration::zero() : animation::Duration(width_duration);
}

void Rail::stamp_change(animation::Instant now) { changed_at_ = now; }

void Rail::notify() {
    now_ = services_.clock();
    Q_EMIT changed();
}

void Rail::set_expanded(bool expanded) {
    const bool was_visible = visibly_expanded();
    expanded_ = expanded;
    auto_collapsed_ = false;
    services_.save_expanded(expanded);
    if (visibly_expanded() != was_visible) {
        const auto now = services_.clock();
        animate_width_to(expanded ? expanded_width : collapsed_width, now);
        stamp_change(now);
    }
    notify();
}

void Rail::animate_to_collapsed() {
    if (expanded_) {
        const bool was = auto_collapsed_;
        auto_collapsed_ = true;
        if (!was) {
            const auto now = services_.clock();
            animate_width_to(collapsed_width, now);
            stamp_change(now);
        }
    }
    notify();
}

void Rail::animate_to_expanded() {
    const bool was = std::exchange(auto_collapsed_, false);
    if (expanded_ && was) {
        const auto now = services_.clock();
        animate_width_to(expanded_width, now);
        stamp_change(now);
    }
    notify();
}

void Rail::follow_drag(double x) {
    const double s = services_.scale();
    if (x > 168 * s && !visibly_expanded()) {
        set_expanded(true);
    } else if (x < 136 * s && visibly_expanded()) {
        set_expanded(false);
    }
}

void Rail::tick() { notify(); }

double Rail::overlay_edge(const OverlayState& overlay, int window_width) const {
    if (overlay.stuck_to_rail) return (visibly_expanded() ? expanded_width : collapsed_width) * services_.scale();
    return window_width - overlay.panel_width;
}

void Rail::restart_offset(OverlayState& overlay, double edge_before, int window_width) {
    const auto now = services_.clock();
    const double edge_after = overlay_edge(overlay, window_width);
    const float shown = overlay.offset.value_at(now, services_.low_vision());
    overlay.offset = animation::Transition{now, services_.low_vision() ? animation::Duration::zero() : animation::Duration(width_duration),
                                           curve, shown + static_cast<float>(edge_before - edge_after), 0.0f};
}

void Rail::offset_overlay(OverlayState& overlay, int window_width) {
    const double before = overlay_edge(overlay, window_width);
    if (overlay.saved_width) {
        overlay.panel_width = *std::exchange(overlay.saved_width, std::nullopt);
        animate_to_expanded();
        overlay.stuck_to_rail = false;
    } else {
        overlay.saved_width = overlay.panel_width;
        animate_to_collapsed();
        overlay.stuck_to_rail = true;
    }
    restart_offset(overlay, before, window_width);
}

void Rail::clamp_overlay(OverlayState& overlay, double pointer_x, int window_width) {
    const double s = services_.scale();
    const double before = overlay_edge(overlay, window_width);
    const bool was_stuck = overlay.stuck_to_rail;
    const bool was_visible = visibly_expanded();
    overlay.saved_width.reset();
    const double edge = std::min(pointer_x, window_width - 420 * s);
    bool done = false;
    if (auto_collapsed_) {
        if (edge <= 264 * s) {
            overlay.stuck_to_rail = true;
            done = true;
        } else {
            animate_to_expanded();
        }
    }
    if (!done) {
        const double rail = (visibly_expanded() ? expanded_width : collapsed_width) * s;
        if (visibly_expanded() && edge <= rail - 32 * s) {
            animate_to_collapsed();
            overlay.stuck_to_rail = true;
        } else {
            overlay.stuck_to_rail = edge < rail + 40 * s;
        }
        if (!overlay.stuck_to_rail) overlay.panel_width = static_cast<int>(std::lround(window_width - edge));
    }
    if (overlay.stuck_to_rail != was_stuck || visibly_expanded() != was_visible) restart_offset(overlay, before, window_width);
}

void Rail::mark_overlay_start(OverlayState& overlay) {
    if (overlay.end_instant) return;
    overlay.end_instant = services_.clock();
    animate_to_expanded();
}

}  // namespace shell
