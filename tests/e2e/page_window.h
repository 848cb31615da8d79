#pragma once

// The project pages' end-to-end tests drive one window each: its elements by objectName, and a
// click on an element's centre.

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "support/quick.h"

namespace e2e_page {

inline QQuickItem* find(QQuickWindow* window, const QString& name) {
    return test_support::find_item(window->contentItem(), name);
}

inline bool shown(QQuickWindow* window, const QString& name) {
    auto* item = find(window, name);
    return item && item->isVisible();
}

// Clicks the centre of `item`; false (and no click) when it is missing or hidden.
inline bool click_centre(QQuickWindow* window, QQuickItem* item) {
    if (!item || !item->isVisible()) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// Waits for a frame, then clicks the centre of the element named `name`; false when it is missing
// or hidden.
inline bool click(QQuickWindow* window, const QString& name) {
    if (!test_support::wait_for_frame(window)) return false;
    return click_centre(window, find(window, name));
}

}  // namespace e2e_page
