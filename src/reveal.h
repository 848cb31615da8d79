#pragma once

// A block that unfolds from the top down: the reveal measures its child's natural height at its
// own width and takes that height × progress, clipping the child. A caller that animates the
// progress from 0 to 1 unfolds a block without knowing its height.
//
//   Reveal {
//       objectName: "task-description-bar"   // required: the program stops without one
//       progress: bar.opening
//       Column { ... }                        // the child
//   }
//
// The measurement made while laying out one frame is used by the next: a new reveal has no
// height in its first frame, and a child whose natural height changes (text re-wrapping at a
// new width, content added) is measured again and shown at its new height one frame later.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace reveal {

class Reveal : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* child READ child WRITE set_child NOTIFY child_changed)
    Q_PROPERTY(double progress READ progress WRITE set_progress NOTIFY progress_changed)
    Q_PROPERTY(bool measured READ measured NOTIFY measured_changed)
    Q_PROPERTY(double measured_height READ measured_height NOTIFY measured_changed)
    Q_CLASSINFO("DefaultProperty", "child")

public:
    // Not measured yet (empty), or the child's natural height in logical pixels.
    using Measured = std::optional<float>;

    explicit Reveal(QQuickItem* parent = nullptr);

    QQuickItem* child() const { return child_; }
    void set_child(QQuickItem* child);
    double progress() const { return progress_; }
    void set_progress(double progress);

    // Not measured yet, or the child's natural height at the reveal's width.
    bool measured() const { return measured_.has_value(); }
    double measured_height() const { return measured_.value_or(0.0f); }

Q_SIGNALS:
    void child_changed();
    void progress_changed();
    void measured_changed();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    void follow_parent_width();
    void ask_next_frame();

    QPointer<QQuickItem> child_;
    QMetaObject::Connection child_height_;
    QMetaObject::Connection parent_width_;
    float progress_ = 0;
    // The latest measurement, and the one this frame's height is laid out with.
    Measured measured_;
    Measured laid_out_;
    bool next_frame_asked_ = false;
};

}  // namespace reveal
