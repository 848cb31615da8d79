/*
 * Computes the rail's width and label opacity for a given instant from a few stored values: where
 * the width animation started, its two ends, and when the visible state last changed. The three
 * state changers restart those animations as needed and end in notify, which samples the clock
 * into the instant the QML properties read. The static overlay operations move the task panel
 * through PanelRail instead. They sample the area and the shift before touching the rail or the
 * base, because the new shift has to start from the position before the change.
 */
#include "shell/rail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
// Equals label_hold + label_fade_in (150 + 200 ms), so frames keep coming until the slowest label
// fade has ended. Change it together with them.
constexpr auto change_frames = 350ms;
}  // namespace

Rail::Rail(bool expanded, Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), expanded_(expanded) {
    const auto now = services_.clock();
    started_ = now;
    from_width_ = to_width_ = expanded ? expanded_width : collapsed_width;
    // Far enough in the past (more than change_frames) that a new rail shows settled labels and
    // does not report itself as animating.
    changed_at_ = now - 800ms;
    now_ = now;
}

Rail& Rail::global() {
    static Rail* rail = [] {
        Services services;
        services.low_vision = [] { return ui::low_vision(); };
        services.scale = [] { return kit::Theme::instance().scale(); };
        // The lambda given to prefs captures nothing; the new value reaches it as the number 1 or
        // 0.
        services.save_expanded = [](bool value) {
            prefs::update([](prefs::Prefs& p, std::uint32_t v) { p.is_rail_expanded = v != 0; }, value ? 1 : 0);
        };
        return new Rail(prefs::current().is_rail_expanded, std::move(services));
    }();
    return *rail;
}

float Rail::width_at(animation::Instant now) const {
    // Before the first animation both ends are equal, so the progress does not matter. Halfway
    // through a collapse the width is 240 + (64 - 240) * 0.5 = 152.
    const float progress = animation::eased_progress(started_, duration_, curve, now, services_.low_vision());
    return from_width_ + (to_width_ - from_width_) * progress;
}

float Rail::label_opacity_at(animation::Instant now) const {
    const bool low_vision = services_.low_vision();
    if (visibly_expanded()) {
        // While the rail opens, the labels stay hidden for the first 150 ms and then fade in until
        // 350 ms; on closing they fade out at once.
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
    // Compares with the target, not the current width, so asking again for the same end does not
    // restart a running animation.
    if (std::fabs(target - to_width_) < std::numeric_limits<float>::epsilon()) return;
    // Must come before the three assignments below, since width_at reads all of them. A collapse
    // reversed at 152 therefore starts again from 152.
    from_width_ = width_at(now);
    to_width_ = target;
    started_ = now;
    duration_ = services_.low_vision() ? animation::Duration::zero() : animation::Duration(width_duration);
}

void Rail::stamp_change(animation::Instant now) { changed_at_ = now; }

void Rail::notify() {
    // The property getters evaluate at now_, so it has to be fresh before the signal makes the
    // bindings read them.
    now_ = services_.clock();
    Q_EMIT changed();
}

void Rail::set_expanded(bool expanded) {
    const bool was_visible = visibly_expanded();
    expanded_ = expanded;
    auto_collapsed_ = false;
    services_.save_expanded(expanded);
    // With the collapse flag cleared, the visible state equals the new choice. Choosing collapsed
    // while the panel already holds the rail folded changes nothing visible, so only the
    // preference is saved.
    if (visibly_expanded() != was_visible) {
        const auto now = services_.clock();
        animate_width_to(expanded ? expanded_width : collapsed_width, now);
        stamp_change(now);
    }
    notify();
}

void Rail::animate_to_collapsed() {
    // A rail the user collapsed is not flagged, so the end of the panel's collapse will not open
    // it against the user's choice.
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
    // The gap between 136 and 168, centred on the middle width 152, keeps the rail from flipping
    // back and forth under a trembling pointer. At scale 1.5 it opens beyond 252 and closes below
    // 204.
    if (x > 168 * s && !visibly_expanded()) {
        set_expanded(true);
    } else if (x < 136 * s && visibly_expanded()) {
        set_expanded(false);
    }
}

void Rail::tick() { notify(); }

namespace {

constexpr auto shift_duration = 300ms;

// The panel's base jumps by -v: the shift takes v now and glides to 0, so the panel starts where
// it stands.
void rebase(OverlayState& overlay, float v, animation::Instant now, bool low_vision) {
    overlay.shift = animation::Transition{now, animation::Duration::zero(), Rail::curve, v, v};
    if (std::abs(v) >= std::numeric_limits<float>::epsilon()) {
        const animation::Duration duration = low_vision ? animation::Duration::zero() : animation::Duration(shift_duration);
        overlay.shift = animation::Transition{now, duration, Rail::curve, v, 0};
    }
}

// Full width from the docked base max(area - width, 0); the width stays for the way back.
void enter_full(OverlayState& overlay, float area, float shift_now, animation::Instant now, bool low_vision) {
    if (overlay.full) return;
    overlay.full = true;
    // With an area of 1000 and a width of 400 the base falls from 600 to 0, so the shift starts at
    // 600 and the panel does not jump.
    rebase(overlay, std::max(area - overlay.width, 0.0f) + shift_now, now, low_vision);
}

}  // namespace

void Rail::offset_overlay(PanelRail& rail, OverlayState& overlay, float window_width, float scale, animation::Instant now,
                          bool low_vision) {
    const float area = window_width - rail.width_now() * scale;
    const float shift = overlay.shift.value_at(now, low_vision);
    // Taking the saved width also clears it, so its presence is the wide mode's on/off state.
    if (const std::optional<float> saved = std::exchange(overlay.saved_width, std::nullopt)) {
        rail.animate_to_expanded();
        overlay.width = *saved;
        if (overlay.full) {
            overlay.full = false;
            rebase(overlay, shift - std::max(area - *saved, 0.0f), now, low_vision);
        }
    } else {
        overlay.saved_width = overlay.width;
        rail.animate_to_collapsed();
        enter_full(overlay, area, shift, now, low_vision);
    }
}

void Rail::clamp_overlay(PanelRail& rail, OverlayState& overlay, float pointer_x, float window_width, float scale,
                         animation::Instant now, bool low_vision) {
    const float area = window_width - rail.width_now() * scale;
    const float shift = overlay.shift.value_at(now, low_vision);
    overlay.saved_width.reset();
    // The panel keeps 420 of width at least.
    const float limit = window_width - 420 * scale;
    // In a window 1000 wide at scale 1, a pointer at 700 is held at 580.
    const float edge = std::isnan(limit) ? pointer_x : std::min(pointer_x, limit);
    if (rail.folded()) {
        // A folded rail reopens only beyond 264, while an open one folds at 208 (240 - 32); the
        // distance between them prevents flicker during a drag.
        if (edge <= 264 * scale) {
            enter_full(overlay, area, shift, now, low_vision);
            return;
        }
        rail.animate_to_expanded();
    }
    // The rail's width in its visible state.
    const float visible = (rail.folded() || !rail.expanded()) ? collapsed_width * scale : expanded_width * scale;
    if (rail.expanded() && !rail.folded() && edge <= visible - 32 * scale) {
        rail.animate_to_collapsed();
        enter_full(overlay, area, shift, now, low_vision);
        return;
    }
    // Within 40 of the rail the panel sticks to it.
    const bool full_now = visible + 40 * scale > edge;
    if (full_now != overlay.full) {
        const float old_base = overlay.full ? 0 : std::max(area - overlay.width, 0.0f);
        overlay.full = full_now;
        const float new_base = full_now ? 0 : std::max(area - overlay.width, 0.0f);
        rebase(overlay, old_base + shift - new_base, now, low_vision);
    }
    if (!overlay.full) overlay.width = std::round(window_width - edge);  // halves away from zero
}

void Rail::mark_overlay_start(PanelRail& rail, OverlayState& overlay, animation::Instant now) {
    // The first call wins: a repeated one neither moves the stamp nor touches the rail.
    if (overlay.closing_at) return;
    overlay.closing_at = now;
    rail.animate_to_expanded();
}

}  // namespace shell
