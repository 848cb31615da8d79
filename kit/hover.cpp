#include "kit/hover.h"

#include <QEvent>
#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>

namespace kit {

QPointF place_below(const QRectF& target, const QSizeF& size, const QSizeF& window, qreal gap,
                    qreal margin, bool centred) {
    qreal x = centred ? target.center().x() - size.width() / 2 : target.left();
    qreal y = target.bottom() + gap;
    const qreal above = target.top() - gap - size.height();
    if (y + size.height() > window.height() - margin && above >= margin) y = above;
    // Pushed back inside; a floating element larger than the window keeps its top-left corner
    // at the margin, so its start stays readable.
    x = std::max(margin, std::min(x, window.width() - margin - size.width()));
    y = std::max(margin, std::min(y, window.height() - margin - size.height()));
    return {x, y};
}

HoverIntent::HoverIntent(QObject* parent)
    : QObject(parent), clock_([] { return std::chrono::steady_clock::now(); }) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HoverIntent::tick);
}

HoverIntent::~HoverIntent() {
    if (window_) window_->removeEventFilter(this);
}

void HoverIntent::set_open_delay(int ms) {
    ms = std::max(0, ms);
    if (ms == open_delay_) return;
    open_delay_ = ms;
    Q_EMIT changed();
}

void HoverIntent::set_close_delay(int ms) {
    ms = std::max(0, ms);
    if (ms == close_delay_) return;
    close_delay_ = ms;
    Q_EMIT changed();
}

void HoverIntent::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    Q_EMIT changed();
    update();
}

void HoverIntent::set_close_on_press(bool on) {
    if (on == close_on_press_) return;
    close_on_press_ = on;
    Q_EMIT changed();
}

void HoverIntent::set_target(QQuickItem* item) {
    if (item == target_) return;
    disconnect(target_window_connection_);
    disconnect(target_visible_connection_);
    target_ = item;
    if (item) {
        target_window_connection_ =
            connect(item, &QQuickItem::windowChanged, this, [this] { watch_window(); });
        // A target hidden under a resting pointer gets no further pointer events.
        target_visible_connection_ = connect(item, &QQuickItem::visibleChanged, this, [this] {
            if (target_ && !target_->isVisible()) set_target_hovered(false);
        });
    }
    watch_window();
    set_target_hovered(false);
    Q_EMIT changed();
}

void HoverIntent::set_card(QQuickItem* item) {
    if (item == card_) return;
    card_ = item;
    set_card_hovered(false);
    Q_EMIT changed();
}

void HoverIntent::watch_window() {
    QWindow* window = target_ ? target_->window() : nullptr;
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

namespace {

bool contains_point(const QQuickItem* item, const QPointF& scene_position) {
    return item->contains(item->mapFromScene(scene_position));
}

// The window's popup layer (a child of its root item, above the page): popups, menus, dialogs
// and the dim layer of a modal dialog are its children. Found by class name to stay off
// private headers.
QQuickItem* popup_layer(QQuickWindow* window) {
    QQuickItem* root = window->contentItem();
    if (!root) return nullptr;
    for (QQuickItem* child : root->childItems())
        if (child->inherits("QQuickOverlay")) return child;
    return nullptr;
}

// Whether a popup (or a modal dialog's dim layer) above `item` covers the point: the pointer is
// then over that popup, not over the item under it.
bool covered(QQuickItem* item, const QPointF& scene_position) {
    QQuickItem* layer = popup_layer(item->window());
    if (!layer) return false;
    // The item's own popup in the layer, if it sits in one.
    QQuickItem* own = item;
    while (own && own->parentItem() != layer) own = own->parentItem();
    const QList<QQuickItem*> popups = layer->childItems();
    const qsizetype own_index = own ? popups.indexOf(own) : -1;
    for (qsizetype index = 0; index < popups.size(); ++index) {
        QQuickItem* popup = popups[index];
        if (popup == own || !popup->isVisible() || !contains_point(popup, scene_position)) continue;
        if (own_index < 0) return true;  // the page lies under every popup
        const bool above = popup->z() > own->z() || (popup->z() == own->z() && index > own_index);
        if (above) return true;
    }
    return false;
}

}  // namespace

bool HoverIntent::item_contains(QQuickItem* item, const QPointF& scene_position) {
    if (!item || !item->window() || !item->isVisible() || !contains_point(item, scene_position)) return false;
    // A part scrolled out of a clipping ancestor (a scroll area) is not on screen to be pointed at.
    for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem())
        if (ancestor->clip() && !contains_point(ancestor, scene_position)) return false;
    return !covered(item, scene_position);
}

void HoverIntent::pointer_at(const QPointF& scene_position) {
    set_target_hovered(item_contains(target_, scene_position));
    set_card_hovered(open_ && item_contains(card_, scene_position));
}

bool HoverIntent::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
            pointer_at(static_cast<QMouseEvent*>(event)->scenePosition());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
            pointer_at(at);
            if (item_contains(target_, at)) press();
            break;
        }
        case QEvent::Leave:
            set_target_hovered(false);
            set_card_hovered(false);
            break;
        default:
            break;
    }
    return false;  // only watching: the window delivers every event as usual
}

void HoverIntent::set_target_hovered(bool hovered) {
    if (!hovered) held_closed_ = false;
    if (hovered == target_hovered_) return;
    target_hovered_ = hovered;
    Q_EMIT changed();
    update();
}

void HoverIntent::set_card_hovered(bool hovered) {
    if (hovered == card_hovered_) return;
    card_hovered_ = hovered;
    Q_EMIT changed();
    update();
}

void HoverIntent::press() {
    if (!close_on_press_) return;
    close();
}

void HoverIntent::close() {
    held_closed_ = target_hovered_;
    pending_.reset();
    timer_.stop();
    set_open(false);
}

void HoverIntent::set_clock(Clock clock) {
    clock_ = std::move(clock);
    arm_timer();
}

void HoverIntent::update() {
    // The card only keeps an open intent open: a closed card is not on screen to be hovered.
    const bool wanted = enabled_ && !held_closed_ && (target_hovered_ || (open_ && card_hovered_));
    if (wanted == open_) {
        pending_.reset();
        timer_.stop();
        return;
    }
    // A transition already on its way keeps its time: jitter of the pointer does not restart it.
    if (pending_ && pending_->to_open == wanted) return;
    const int delay = !enabled_ ? 0 : (wanted ? open_delay_ : close_delay_);
    if (delay == 0) {
        pending_.reset();
        timer_.stop();
        set_open(wanted);
        return;
    }
    pending_ = Pending{wanted, clock_() + std::chrono::milliseconds(delay)};
    arm_timer();
}

void HoverIntent::arm_timer() {
    if (!pending_) {
        timer_.stop();
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(pending_->due - clock_());
    timer_.start(int(std::max<std::chrono::milliseconds::rep>(0, left.count())));
}

void HoverIntent::tick() {
    if (!pending_) return;
    if (clock_() < pending_->due) {
        arm_timer();
        return;
    }
    const bool to_open = pending_->to_open;
    pending_.reset();
    timer_.stop();
    set_open(to_open);
}

void HoverIntent::set_open(bool open) {
    if (open == open_) return;
    open_ = open;
    if (!open_ && card_hovered_) {
        card_hovered_ = false;
        Q_EMIT changed();
    }
    Q_EMIT open_changed();
    if (open_)
        Q_EMIT opened();
    else
        Q_EMIT closed();
}

QPointF HoverIntent::place(qreal width, qreal height, qreal gap, qreal margin, bool centred) const {
    if (!target_ || !target_->window()) return {};
    const QRectF target = target_->mapRectToScene(QRectF(0, 0, target_->width(), target_->height()));
    const QSizeF window = target_->window()->size();
    const QPointF at = place_below(target, QSizeF(width, height), window, gap, margin, centred);
    return at - target.topLeft();
}

}  // namespace kit
