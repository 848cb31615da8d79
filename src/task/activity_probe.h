#pragma once

// The visibility probe of the activity's entries: laid over an entry at its full size, it
// measures on every frame that its window draws how much of the entry lies inside the viewport
// (the area the user sees of the activity: the panel's scroll, within the window) and tells once,
// by `entered`, when the entry comes into view. It measures the layout as that frame shows it
// (after the frame's polish pass), so an entry counts however it came into view: scrolled to,
// moved up by rows above it that shrank or went, uncovered by a taller window, or standing in
// view as the view opens.
//
//   ActivityProbe {
//       anchors.fill: parent
//       viewport: scroll
//       watching: comment.unseen   // measured only while set
//       onEntered: activity.mark_comment_read(comment.id)
//   }

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace activity {

// The width and height of the part of `box` that lies inside `clip` (both in one coordinate
// system); 0 where they do not meet.
QSizeF visible_part(const QRectF& box, const QRectF& clip);

// In view: a visible width above 0 and a visible height of at least the smaller of half the
// entry's height and 160 (logical pixels, not multiplied by the UI scale).
bool in_view(double visible_width, double visible_height, double height);

class ActivityProbe : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The area the user sees; the probe measures against it, within its window.
    Q_PROPERTY(QQuickItem* viewport READ viewport WRITE set_viewport NOTIFY viewport_changed)
    // Measures while set; cleared, the probe forgets that it was in view.
    Q_PROPERTY(bool watching READ watching WRITE set_watching NOTIFY watching_changed)
    // In view at the last frame measured.
    Q_PROPERTY(bool shown READ shown NOTIFY shown_changed)

public:
    explicit ActivityProbe(QQuickItem* parent = nullptr);

    QQuickItem* viewport() const { return viewport_; }
    void set_viewport(QQuickItem* viewport);
    bool watching() const { return watching_; }
    void set_watching(bool watching);
    bool shown() const { return shown_; }

    // Whether the probe is in view in the layout as it stands (watching, shown in its window,
    // with a size, and inside the viewport by the rule of `in_view`).
    bool measure() const;

Q_SIGNALS:
    void viewport_changed();
    void watching_changed();
    void shown_changed();
    // The probe came into view (shown went from false to true).
    void entered();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void follow_frames(QQuickWindow* window);
    void set_shown(bool shown);

    QPointer<QQuickItem> viewport_;
    QMetaObject::Connection frames_;
    bool watching_ = false;
    bool shown_ = false;
};

}  // namespace activity
