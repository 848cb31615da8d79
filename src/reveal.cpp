#include "reveal.h"

#include <QQuickWindow>
#include <QTimer>

#include <cmath>

#include "report.h"

namespace reveal {

Reveal::Reveal(QQuickItem* parent) : QQuickItem(parent) {
    setClip(true);
    setFlag(ItemHasContents, false);
}

void Reveal::componentComplete() {
    QQuickItem::componentComplete();
    // The measurement is the reveal's own state; without a name nothing tells two apart.
    if (objectName().isEmpty()) report::panic("a reveal has an id");
    follow_parent_width();
    polish();
}

void Reveal::set_child(QQuickItem* child) {
    if (child_ == child) return;
    if (child_) {
        disconnect(child_height_);
        child_->setParentItem(nullptr);
    }
    child_ = child;
    if (child_) {
        child_->setParentItem(this);
        child_->setPosition({0, 0});
        child_height_ = connect(child_, &QQuickItem::implicitHeightChanged, this, [this] { polish(); });
    }
    polish();
    Q_EMIT child_changed();
}

void Reveal::set_progress(double progress) {
    const auto value = static_cast<float>(progress);
    if (value == progress_) return;
    progress_ = value;
    polish();
    Q_EMIT progress_changed();
}

void Reveal::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemParentHasChanged) follow_parent_width();
    if (change == ItemSceneChange && data.window) polish();
}

void Reveal::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.width() != old_geometry.width()) polish();
}

// The whole width that the parent offers; an explicit width or anchors still win.
void Reveal::follow_parent_width() {
    disconnect(parent_width_);
    QQuickItem* parent = parentItem();
    if (!parent) return;
    setImplicitWidth(parent->width());
    parent_width_ = connect(parent, &QQuickItem::widthChanged, this, [this] {
        if (parentItem()) setImplicitWidth(parentItem()->width());
    });
}

void Reveal::ask_next_frame() {
    if (next_frame_asked_) return;
    next_frame_asked_ = true;
    // Queued, so that it lands after this frame's polish pass and starts the next frame.
    QTimer::singleShot(0, this, [this] {
        next_frame_asked_ = false;
        laid_out_ = measured_;
        polish();
        if (window()) window()->update();
    });
}

void Reveal::updatePolish() {
    // This frame's height comes from the measurement of an earlier frame.
    setImplicitHeight(laid_out_ ? *laid_out_ * progress_ : 0.0);
    if (!child_) return;

    // The child laid out on its own at the reveal's width gives its natural height there.
    child_->setPosition({0, 0});
    child_->setWidth(width());
    const auto natural = static_cast<float>(child_->implicitHeight());
    // NaN compares unequal to everything, so it always counts as a change.
    if (!measured_ || !(*measured_ == natural)) {
        measured_ = natural;
        Q_EMIT measured_changed();
        ask_next_frame();
    }
}

}  // namespace reveal
