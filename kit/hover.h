#pragma once

// When a floating element that follows the pointer (a tooltip, a hover card) opens and closes.
//
// A `HoverIntent` opens `open_delay` ms after the pointer came over its target and stayed there,
// and closes `close_delay` ms after the pointer left both the target and the card. Moving from
// the target into the open card keeps it open; coming back before the close delay has passed
// keeps it open too. A press on the target closes it at once and keeps it closed until the
// pointer has left the target.
//
// In QML the intent watches its target and card itself (pointer moves, presses and the pointer
// leaving the window, read from the target's window, so items under the pointer that take hover
// or presses do not hide them). The pointer is over an item only where the item shows: not
// where a clipping ancestor (a scroll area) cuts it off, nor under a popup, a menu or a modal
// dialog's dim layer above it:
//
//   HoverIntent { id: intent; target: some_item; card: popup_background; open_delay: 500 }
//   T.Popup { visible: intent.open; ... }
//
// Tests drive it without a window through set_target_hovered / set_card_hovered, a manual clock
// (set_clock) and tick().

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class QWindow;

namespace kit {

// Where a floating element of `size` goes beside `target` (both in window coordinates) inside a
// window of `window`: below the target `gap` away, flipped above when it does not fit below but
// does above, then pushed inside the window to keep `margin` from its edges. `centred` centres
// it under the target; otherwise its left edge is the target's.
QPointF place_below(const QRectF& target, const QSizeF& size, const QSizeF& window, qreal gap,
                    qreal margin, bool centred);

class HoverIntent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int open_delay READ open_delay WRITE set_open_delay NOTIFY changed)
    Q_PROPERTY(int close_delay READ close_delay WRITE set_close_delay NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE set_enabled NOTIFY changed)
    Q_PROPERTY(bool close_on_press READ close_on_press WRITE set_close_on_press NOTIFY changed)
    Q_PROPERTY(QQuickItem* target READ target WRITE set_target NOTIFY changed)
    Q_PROPERTY(QQuickItem* card READ card WRITE set_card NOTIFY changed)
    Q_PROPERTY(bool target_hovered READ target_hovered NOTIFY changed)
    Q_PROPERTY(bool card_hovered READ card_hovered NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY open_changed)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit HoverIntent(QObject* parent = nullptr);
    ~HoverIntent() override;

    int open_delay() const { return open_delay_; }
    void set_open_delay(int ms);
    int close_delay() const { return close_delay_; }
    void set_close_delay(int ms);
    // Disabled: closed at once and deaf to the pointer until enabled again.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool close_on_press() const { return close_on_press_; }
    void set_close_on_press(bool on);

    QQuickItem* target() const { return target_; }
    void set_target(QQuickItem* item);
    QQuickItem* card() const { return card_; }
    void set_card(QQuickItem* item);

    bool target_hovered() const { return target_hovered_; }
    bool card_hovered() const { return card_hovered_; }
    bool open() const { return open_; }

    // The pointer came over or left the target or the card.
    Q_INVOKABLE void set_target_hovered(bool hovered);
    Q_INVOKABLE void set_card_hovered(bool hovered);
    // A press on the target (closes when close_on_press).
    Q_INVOKABLE void press();
    // Closes at once, e.g. after an action inside the card; the pointer must come over the
    // target again to reopen it.
    Q_INVOKABLE void close();

    // Where the floating element of this size goes, relative to the target item (see
    // place_below); the origin when there is no target in a window.
    Q_INVOKABLE QPointF place(qreal width, qreal height, qreal gap, qreal margin, bool centred) const;

    // Time source of the delays; tests install a manual clock and call tick().
    void set_clock(Clock clock);
    // Applies a pending open or close whose time has come.
    void tick();

Q_SIGNALS:
    void changed();
    void open_changed();
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        bool to_open;
        std::chrono::steady_clock::time_point due;
    };

    void update();
    void set_open(bool open);
    void arm_timer();
    void watch_window();
    void pointer_at(const QPointF& scene_position);
    static bool item_contains(QQuickItem* item, const QPointF& scene_position);

    int open_delay_ = 300;
    int close_delay_ = 150;
    bool enabled_ = true;
    bool close_on_press_ = true;
    bool target_hovered_ = false;
    bool card_hovered_ = false;
    bool open_ = false;
    // After a press or close(): stays closed until the pointer leaves the target.
    bool held_closed_ = false;
    std::optional<Pending> pending_;
    Clock clock_;
    QTimer timer_;
    QPointer<QQuickItem> target_;
    QPointer<QQuickItem> card_;
    QPointer<QWindow> window_;
    QMetaObject::Connection target_window_connection_;
    QMetaObject::Connection target_visible_connection_;
};

}  // namespace kit
