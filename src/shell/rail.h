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

// The rail as the task panel's operations read it and drive it: the app's Rail at one instant
// (RailAt), or a stand-in in tests.
class PanelRail {
public:
    virtual ~PanelRail() = default;
    virtual float width_now() const = 0;  // animated width, before the scale factor
    virtual bool expanded() const = 0;    // the user's preference
    virtual bool folded() const = 0;      // collapsed for the panel
    virtual void animate_to_collapsed() = 0;
    virtual void animate_to_expanded() = 0;
};

// The task panel's side of the rail cooperation, kept by the task overlay. The panel's left
// edge is measured from the rail's right edge as it animates: docked at max(A - width, 0) in an
// area A = W - the rail's width, full width at 0, plus the shift, which glides it whenever its
// base jumps.
struct OverlayState {
    std::optional<float> saved_width;  // the docked width while in the wide mode
    animation::Transition shift;       // added to the edge, animating towards 0
    std::optional<animation::Instant> closing_at;
    float width = 0;                   // the docked width, whole pixels once resized
    bool full = false;                 // the panel reaches the rail (stuck to it)
};

class Rail final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("app-wide, Rail::global()")
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(double label_opacity READ label_opacity NOTIFY changed)
    Q_PROPERTY(bool animating READ animating NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)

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

    // The task panel's operations on its overlay state, with the rail as the panel sees it
    // (RailAt) and W the width the overlay's area and the rail share. Each rail change or jump
    // of the panel's base restarts the shift from where the panel stands, over 300 ms (at once in
    // low-vision mode).
    // The wide mode on and off: on saves the width and collapses the rail for the panel.
    static void offset_overlay(PanelRail& rail, OverlayState& overlay, float window_width, float scale,
                               animation::Instant now, bool low_vision);
    // One step of the drag of the panel's left edge to pointer x.
    static void clamp_overlay(PanelRail& rail, OverlayState& overlay, float pointer_x, float window_width, float scale,
                              animation::Instant now, bool low_vision);
    // The panel goes: stamps its end once and ends a collapse for it.
    static void mark_overlay_start(PanelRail& rail, OverlayState& overlay, animation::Instant now);

Q_SIGNALS:
    void changed();

private:
    // Open as the user sees it: expanded and not collapsed for the task panel.
    bool visibly_expanded() const { return expanded_ && !auto_collapsed_; }
    void animate_width_to(float target, animation::Instant now);
    void stamp_change(animation::Instant now);
    void notify();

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

// The app's rail at one instant, as the task panel's operations drive it.
class RailAt final : public PanelRail {
public:
    RailAt(Rail& rail, animation::Instant now) : rail_(rail), now_(now) {}
    float width_now() const override { return rail_.width_at(now_); }
    bool expanded() const override { return rail_.expanded(); }
    bool folded() const override { return rail_.auto_collapsed(); }
    void animate_to_collapsed() override { rail_.animate_to_collapsed(); }
    void animate_to_expanded() override { rail_.animate_to_expanded(); }

private:
    Rail& rail_;
    animation::Instant now_;
};

}  // namespace shell
