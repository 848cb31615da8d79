#pragma once

// Icons of the embedded Lucide set, drawn in one colour at the size they are shown.
//
// The image provider "icon" serves "image://icon/<name>?color=%23RRGGBBAA": the SVG
// ":/vuro/icons/<name>.svg" rendered at the requested size (the QML Image asks for its size ×
// the device pixel ratio, so icons stay sharp) and recoloured: every drawn pixel takes the colour,
// keeping the SVG's own coverage as alpha. Rendered images are cached by name, size and colour.
// An unknown name gives a transparent image of the requested size.
//
// In QML use the Icon component (Icon { name: "trash"; color: label.color }); it asks
// Icons.url() for its source. kit::install_image_providers() must run on every engine that shows
// icons.

#include <QCache>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kit {

// Adds the kit's image providers ("icon") to an engine; an engine that has them already keeps
// its own.
void install_image_providers(QQmlEngine& engine);

// The name of an icon in the set: "trash", also written "icons/trash.svg". Nothing for a name
// that could leave the icon folder or is empty.
std::optional<QString> icon_name(const QString& text);

// The provider address of an icon in a colour ("trash?color=%23FF0000FF" after "image://icon/").
QString icon_url(const QString& name, const QColor& color);

struct IconRequest {
    QString name;
    QColor color;
};
// Reads the id the provider receives (the part after "image://icon/"); a missing or unreadable
// colour is opaque black.
IconRequest parse_icon_id(const QString& id);

// The icon rendered at `size` in `color`; a transparent image when the icon is not in the set.
// An invalid size (or a zero side) takes the SVG's own size, or keeps its aspect ratio.
QImage render_icon(const QString& name, const QColor& color, QSize size);

class IconProvider final : public QQuickImageProvider {
public:
    IconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

private:
    QMutex mutex_;  // the engine may ask from its loader threads
    QCache<QString, QImage> cache_;
};

// The icon addresses for QML, as the singleton Icons: Icons.url("trash", color).
class Icons final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Icons* create(QQmlEngine*, QJSEngine*);
    Q_INVOKABLE QString url(const QString& name, const QColor& color) const;

private:
    Icons() = default;
};

}  // namespace kit
