#pragma once

// Helpers of the view tests: finding items by objectName in the visual tree, a private folder
// for the preferences, and a small picture to serve.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>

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

}  // namespace test_support
