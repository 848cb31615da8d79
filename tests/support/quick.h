#pragma once

// Helpers of the view tests: windows made from QML, finding items by objectName in the visual
// tree, a private folder for the preferences, a small picture to serve, and waiting for the
// next frame.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace test_support {

// The item named `name` at or below `item`, searching the visual tree (loaders and repeaters
// parent their items visually only); nullptr when there is none.
inline QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

// The first item named `name` at or below `item` that is shown: hidden items and all below them
// are passed over (layouts keep hidden twins of some items); nullptr when there is none.
inline QQuickItem* find_shown_item(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_shown_item(child, name)) return found;
    return nullptr;
}

// A window made from QML: the `imports` lines (after QtQuick and QtQuick.Window), then a Window
// of that size holding `body`, its required properties set from `initial`. Not shown yet, so
// that a test can watch its first frame; nullptr when it does not load (the errors are printed).
inline std::unique_ptr<QQuickWindow> make_window(QQmlEngine& engine, const QByteArray& imports, int width, int height,
                                                 const QByteArray& body, const QVariantMap& initial = {}) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Window\n" + imports + "\nWindow { width: " +
                          QByteArray::number(width) + "; height: " + QByteArray::number(height) + "\n" + body + "\n}",
                      QUrl());
    std::unique_ptr<QObject> created(component.createWithInitialProperties(initial));
    auto* window = qobject_cast<QQuickWindow*>(created.get());
    if (!window) {
        qWarning() << component.errors();
        return nullptr;
    }
    created.release();
    return std::unique_ptr<QQuickWindow>(window);
}

// Types `text` into the window's focused item, a key press and release per character.
inline void type_text(QWindow* window, const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Points XDG_CONFIG_HOME at a folder of the test program's own, made once; call it before the
// preferences are first read. The folder, or nothing when it could not be made.
inline const QTemporaryDir* use_private_config() {
    static QTemporaryDir dir;
    if (!dir.isValid()) return nullptr;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    return &dir;
}

// The bytes of a PNG picture filled with one colour.
inline QByteArray png_bytes(QColor colour = Qt::red, int edge = 8) {
    QImage image(edge, edge, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Waits until `window` has put a frame on the screen that was made from the scene as it is at
// this call (its bindings, layouts and polish done); false after `timeout_ms`. A frame already
// being drawn when it is called does not count: only one synchronised after the call does.
inline bool wait_for_frame(QQuickWindow* window, int timeout_ms = 5000) {
    struct Seen {
        std::atomic_bool synchronised{false};
        std::atomic_bool swapped{false};
    };
    auto seen = std::make_shared<Seen>();
    // The render thread emits both; the GUI thread is blocked while the scene is synchronised.
    const auto sync = QObject::connect(window, &QQuickWindow::afterSynchronizing, window,
                                       [seen] { seen->synchronised = true; }, Qt::DirectConnection);
    const auto swap = QObject::connect(window, &QQuickWindow::frameSwapped, window, [seen] {
        if (seen->synchronised) seen->swapped = true;
    }, Qt::DirectConnection);
    window->update();
    const bool shown = QTest::qWaitFor([&] { return seen->swapped.load(); }, timeout_ms);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return shown;
}

}  // namespace test_support
