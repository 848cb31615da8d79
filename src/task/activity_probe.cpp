#include "task/activity_probe.h"

#include <QQuickWindow>

#include <algorithm>

namespace activity {

QSizeF visible_part(const QRectF& box, const QRectF& clip) {
    const qreal width = std::min(box.right(), clip.right()) - std::max(box.left(), clip.left());
    const qreal height = std::min(box.bottom(), clip.bottom()) - std::max(box.top(), clip.top());
    return {std::max<qreal>(0, width), std::max<qreal>(0, height)};
}

bool in_view(double visible_width, double visible_height, double height) {
    return visible_width > 0 && visible_height >= std::min(height / 2, 160.0);
}

ActivityProbe::ActivityProbe(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
}

void ActivityProbe::set_viewport(QQuickItem* viewport) {
    if (viewport_ == viewport) return;
    viewport_ = viewport;
    follow_frames(window());
    Q_EMIT viewport_changed();
}

void ActivityProbe::set_watching(bool watching) {
    if (watching_ == watching) return;
    watching_ = watching;
    follow_frames(window());
    Q_EMIT watching_changed();
}

bool ActivityProbe::measure() const {
    QQuickWindow* shown_in = window();
    QQuickItem* port = viewport_;
    if (!watching_ || !shown_in || !port || port->window() != shown_in) return false;
    if (!isVisible() || !port->isVisible() || width() <= 0 || height() <= 0) return false;
    const QRectF box = mapRectToScene(QRectF(0, 0, width(), height()));
    const QRectF clip = port->mapRectToScene(QRectF(0, 0, port->width(), port->height()))
                            .intersected(QRectF(0, 0, shown_in->width(), shown_in->height()));
    const QSizeF seen = visible_part(box, clip);
    return in_view(seen.width(), seen.height(), box.height());
}

void ActivityProbe::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) follow_frames(data.window);
}

// Measured after each frame's polish pass, when the rows have their places: the window emits
// afterAnimating on this thread once the frame's items are polished, before the scene is
// synchronised. Only while watching: otherwise the probe costs nothing per frame.
void ActivityProbe::follow_frames(QQuickWindow* window) {
    disconnect(frames_);
    frames_ = {};
    if (!watching_ || !window) {
        set_shown(false);
        return;
    }
    frames_ = connect(window, &QQuickWindow::afterAnimating, this, [this] { set_shown(measure()); });
    // A frame to measure in, also when nothing else moves.
    window->update();
}

void ActivityProbe::set_shown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    Q_EMIT shown_changed();
    if (shown_) Q_EMIT entered();
}

}  // namespace activity
