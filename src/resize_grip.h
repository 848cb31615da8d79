#pragma once

// The grip of a resizable edge: a small vertical pill that fades in and grows while the pointer
// is over the owner's handle area or while the owner drags the edge. It is only a hint: the
// owner builds the handle (size, cursor, drag, limits) and tells the grip whether a drag runs.
//
//   Item {                                   // the owner's handle container
//       MouseArea { id: drag; ... }
//       ResizeGrip { grip_id: "rail-grip"; active: drag.pressed }
//   }
//
// ResizeGrip.qml fills its container, follows the hover and draws the pill from the
// ResizeGripState below, which asks for frames only while its transition runs.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "animation.h"

namespace resize_grip {

using namespace std::chrono_literals;

inline constexpr animation::Duration transition_duration = 200ms;
inline constexpr animation::CubicBezier transition_curve = animation::ease;
// Pill size in logical pixels before the interface scale.
inline constexpr float pill_width = 4.0f;
inline constexpr float pill_rest_height = 40.0f;
inline constexpr float pill_growth = 16.0f;
inline constexpr float ring_spread = 3.0f;
inline constexpr float ring_alpha = 0.2f;

// The state of one grip.
struct Grip {
    // At rest at 0 from the start.
    animation::Transition transition{{}, animation::Duration::zero(), {0.2f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f};
    bool hovered = false;
};

struct Frame {
    float value = 0;
    // The transition still runs: ask for another frame.
    bool running = false;
};

// Moves the grip towards 1 while the owner is active or the pointer is over the handle, else
// towards 0; a new target starts a new transition from the value at `now`.
Frame step(Grip& grip, bool active, animation::Instant now, bool low_vision);

// Pill height at a value: 40 at rest, 56 fully shown, before the scale.
inline float pill_height(float value) { return pill_rest_height + pill_growth * value; }

// The grip for QML (see ResizeGrip.qml). The owner sets `active`, the hover handler `hovered`,
// the view binds `scale` to the theme; the pill reads value, pill_width and pill_height.
class ResizeGripState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE set_active NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE set_hovered NOTIFY changed)
    Q_PROPERTY(double scale READ scale WRITE set_scale NOTIFY changed)
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(double pill_width READ pill_width NOTIFY changed)
    Q_PROPERTY(double pill_height READ pill_height NOTIFY changed)
    Q_PROPERTY(double ring_spread READ ring_spread NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)

public:
    explicit ResizeGripState(QObject* parent = nullptr);

    bool active() const { return active_; }
    void set_active(bool active);
    bool hovered() const { return grip_.hovered; }
    void set_hovered(bool hovered);
    double scale() const { return scale_; }
    void set_scale(double scale);

    double value() const { return value_; }
    double pill_width() const { return resize_grip::pill_width * scale_; }
    double pill_height() const { return resize_grip::pill_height(value_) * scale_; }
    double ring_spread() const { return resize_grip::ring_spread * scale_; }
    bool running() const { return running_; }

    // Tests drive time themselves.
    void set_clock(std::function<animation::Instant()> clock);
    void set_low_vision_source(std::function<bool()> low_vision);

    // Steps the transition to the clock's current time, as every frame does.
    Q_INVOKABLE void frame();

Q_SIGNALS:
    void changed();
    // Another frame was asked for because the transition still runs.
    void frame_requested();

private:
    void advance(bool notify);

    resize_grip::Grip grip_;
    bool active_ = false;
    double scale_ = 1.0;
    float value_ = 0;
    bool running_ = false;
    std::function<animation::Instant()> clock_;
    std::function<bool()> low_vision_;
    QTimer frame_timer_;
};

}  // namespace resize_grip
