#pragma once

// The rail: the navigation column at the window's left edge, 240 wide when expanded and 64
// when collapsed (times the interface scale), animating between the two. One app-wide `Rail`
// holds the user's choice (the preference is_rail_expanded), a collapse for the task panel that
// leaves the preference alone, the width animation and the instant the visible state last
// changed (the labels fade from it).
//
//   auto& rail = shell::Rail::global();
//   rail.set_expanded(false);               // saves the preference, animates
//   float w = rail.width_at(now);           // logical pixels, before scaling
//   if (rail.is_animating(now)) ...         // keep asking for frames
//
// The view drives it with a FrameAnimation while `animating` holds, calling tick().

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "animation.h"

namespace shell {

// The task panel's side of the rail cooperation: the task overlay keeps this record.
struct OverlayState {
    int panel_width = 0;              // whole pixels
    std::optional<int> saved_width;   // the width before the wide mode, while wide
    bool stuck_to_rail = false;       // the panel's left edge sits on the rail
    std::optional<animation::Instant> end_instant;
    animation::Transition offset;     // the panel's horizontal offset, animating towards 0
};

class Rail final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("app-wide, Rail::global()")
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(double label_opacity READ label_opacity NOTIFY changed)
    Q_PROPERTY(bool animating READ animating NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool visibly_expanded READ visibly_expanded NOTIFY changed)

public:
    static constexpr float expanded_width = 240;
    static constexpr float collapsed_width = 64;
    static constexpr animation::CubicBezier curve{0.2f, 0.0f, 0.0f, 1.0f};

    struct Services {
        std::function<animation::Instant()> clock = [] { return animation::Clock::now(); };
        std::function<bool()> low_vision = [] { return false; };
        std::function<double()> scale = [] { return 1.0; };
        std::function<void(bool)> save_expanded = [](bool) {};
    };

    Rail(bool expanded, Services services, QObject* parent = nullptr);

    // The app-wide rail, made on first use from the preferences.
    static Rail& global();

    // The eased width in logical pixels (not scaled).
    float width_at(animation::Instant now) const;
    float label_opacity_at(animation::Instant now) const;
    bool is_animating(animation::Instant now) const;

    double width() const { return width_at(now_); }
    double label_opacity() const { return label_opacity_at(now_); }
    bool animating() const { return is_animating(now_); }
    bool expanded() const { return expanded_; }
    bool auto_collapsed() const { return auto_collapsed_; }
    bool visibly_expanded() const { return expanded_ && !auto_collapsed_; }
    float target_width() const { return to_width_; }

    // The user's choice: saves the preference and animates when the visible state changes.
    Q_INVOKABLE void set_expanded(bool expanded);
    // Collapse for the task panel, and its end.
    void animate_to_collapsed();
    void animate_to_expanded();
    // The rail handle's drag at window x (logical pixels of the window, scaled).
    Q_INVOKABLE void follow_drag(double x);
    // Reads the clock again and notifies (the view's frame callback).
    Q_INVOKABLE void tick();

    // The task panel's operations on its overlay state.
    void offset_overlay(OverlayState& overlay, int window_width);
    void clamp_overlay(OverlayState& overlay, double pointer_x, int window_width);
    void mark_overlay_start(OverlayState& overlay);

Q_SIGNALS:
    void changed();

private:
    void animate_width_to(float target, animation::Instant now);
    void stamp_change(animation::Instant now);
    void notify();
    // The panel's left edge as laid out now (stuck: on the rail's visible width).
    double overlay_edge(const OverlayState& overlay, int window_width) const;
    void restart_offset(OverlayState& overlay, double edge_before, int window_width);

    Services services_;
    animation::Instant started_;
    animation::Duration duration_{};
    float from_width_;
    float to_width_;
    animation::Instant changed_at_;
    bool expanded_;
    bool auto_collapsed_ = false;
    animation::Instant now_;
};

}  // namespace shell
