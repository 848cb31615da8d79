#pragma once

// The project pages' end-to-end tests drive one window each: its elements by objectName, and a
// click on an element's centre.

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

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

// A settings section's view in a window, in a page that scrolls as the settings page does:
// `type` is the section's QML type ("ServersSection"), its view `type` + "View". Not shown yet;
// nullptr when it does not load.
inline std::unique_ptr<QQuickWindow> section_window(QQmlEngine& engine, const QByteArray& type, QObject* section,
                                                    int width, int height) {
    return test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", width, height,
                                     "    id: window\n    required property " + type + R"( section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            )" + type + R"(View { id: page; width: parent.width; section: window.section }
        }
    })",
                                     {{QStringLiteral("section"), QVariant::fromValue(section)}});
}

}  // namespace e2e_page
