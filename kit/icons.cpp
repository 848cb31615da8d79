/*
 * Turns an icon name and a colour into an image address and, when the engine asks for that
 * address, back into a recoloured picture of an embedded SVG. icon_url writes the id and
 * parse_icon_id reads it back, so their formats must change together. requestImage looks the
 * parsed request up in a cache and on a miss lets render_icon draw it. The mutex guards the cache
 * alone; drawing runs outside it.
 */
#include "kit/icons.h"

#include <QFile>
#include <QMutexLocker>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QUrl>

namespace kit {
namespace {

// Both the registration and icon_url use this name; if they differed, the engine would not find
// the provider.
constexpr const char* provider_name = "icon";
// The size the Lucide set is drawn for.
constexpr int natural_size = 24;
// Enough for a few hundred icons at the sizes views show them.
constexpr qsizetype cache_bytes = 16 * 1024 * 1024;

// Alpha comes last here, while QColor's own parser reads eight digits with alpha first.
// "#FF000080" gives red 255 and alpha 128.
std::optional<QColor> read_rgba(QStringView text) {
    if (!text.startsWith(u'#') || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    bool ok = false;
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    if (text.size() == 7) return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    return QColor((value >> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

QString hex_rgba(const QColor& color) {
    const QRgb rgba = color.rgba();
    return QStringLiteral("#%1%2%3%4")
        .arg(qRed(rgba), 2, 16, QLatin1Char('0'))
        .arg(qGreen(rgba), 2, 16, QLatin1Char('0'))
        .arg(qBlue(rgba), 2, 16, QLatin1Char('0'))
        .arg(qAlpha(rgba), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A new QImage has uninitialised pixels, so the fill is needed before anything is blended onto it.
QImage transparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// The engine takes ownership of the provider it is given.
void install_image_providers(QQmlEngine& engine) {
    if (!engine.imageProvider(QLatin1String(provider_name)))
        engine.addImageProvider(QLatin1String(provider_name), new IconProvider);
}

std::optional<QString> icon_name(const QString& text) {
    QString name = text;
    if (name.startsWith(QLatin1String("icons/"))) name = name.mid(6);
    if (name.endsWith(QLatin1String(".svg"))) name.chop(4);
    // Checked after stripping: "icons/.svg" is not empty, but nothing is left of it.
    if (name.isEmpty() || name.startsWith(u'/') || name.endsWith(u'/')) return std::nullopt;
    // Only names inside the icon folder (the provider logos sit in a subfolder of it).
    for (const QString& segment : name.split(u'/'))
        if (segment.isEmpty() || segment == QLatin1String("..") || segment == QLatin1String("."))
            return std::nullopt;
    // A dot inside a segment passes, as in "a.b"; segments that are just "." or ".." were refused
    // above.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'/' || c == u'.')) return std::nullopt;
    return name;
}

// The colour's "#" must be encoded, or the URL would end in a fragment there. One arg call fills
// all three places together: with chained calls the "%2B" of an encoded "+" would be taken for
// place %2.
QString icon_url(const QString& name, const QColor& color) {
    return QStringLiteral("image://%1/%2?color=%3")
        .arg(QLatin1String(provider_name), QString::fromLatin1(QUrl::toPercentEncoding(name, "/")),
             QString::fromLatin1(QUrl::toPercentEncoding(hex_rgba(color))));
}

IconRequest parse_icon_id(const QString& id) {
    IconRequest request{id, QColor(0, 0, 0)};
    const qsizetype question = id.indexOf(u'?');
    if (question < 0) {
        request.name = QUrl::fromPercentEncoding(id.toUtf8());
        return request;
    }
    request.name = QUrl::fromPercentEncoding(id.left(question).toUtf8());
    // Split first and decoded afterwards, so an encoded "&" stays inside its value. With several
    // readable colours the last one wins.
    for (const QString& pair : id.mid(question + 1).split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0 || pair.left(equals) != QLatin1String("color")) continue;
        const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        if (const auto color = read_rgba(value)) request.color = *color;
    }
    return request;
}

QImage render_icon(const QString& name, const QColor& color, QSize size) {
    const auto checked = icon_name(name);
    QSvgRenderer renderer;
    const bool loaded = checked && QFile::exists(QStringLiteral(":/vuro/icons/%1.svg").arg(*checked)) &&
                        renderer.load(QStringLiteral(":/vuro/icons/%1.svg").arg(*checked));
    // An unknown icon still needs a size here, because its transparent image is made from the same
    // calculation.
    QSize natural = loaded ? renderer.defaultSize() : QSize();
    if (natural.isEmpty()) natural = QSize(natural_size, natural_size);
    if (size.width() <= 0 && size.height() <= 0)
        size = natural;
    else if (size.width() <= 0)
        size.setWidth(qMax(1, size.height() * natural.width() / natural.height()));
    else if (size.height() <= 0)
        size.setHeight(qMax(1, size.width() * natural.height() / natural.width()));

    QImage image = transparent(size);
    if (!loaded) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn centred at its aspect ratio inside the requested box.
    QSizeF drawn = QSizeF(natural).scaled(QSizeF(size), Qt::KeepAspectRatio);
    // A 24x24 icon in a 48x30 box is drawn 30x30, starting at x = 9, y = 0.
    const QRectF box(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
    renderer.render(&painter, box);
    // Whatever colours the SVG uses, its coverage becomes the icon's colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the colour by the alpha already drawn, so a half-covered pixel in a
    // half-transparent colour ends at a quarter alpha.
    painter.fillRect(image.rect(), color);
    return image;
}

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {
    cache_.setMaxCost(cache_bytes);
}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    const IconRequest request = parse_icon_id(id);
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(request.name)
                            .arg(requested_size.width())
                            .arg(requested_size.height())
                            .arg(request.color.rgba());
    {
        // Looking up also reorders the cache, and another thread's insert may delete the cached
        // image, so the copy is taken before the lock is released.
        QMutexLocker lock(&mutex_);
        if (const QImage* cached = cache_.object(key)) {
            if (size) *size = cached->size();
            return *cached;
        }
    }
    // Two threads missing the same key may both render it; the later insert replaces the earlier
    // one.
    QImage image = render_icon(request.name, request.color, requested_size);
    if (size) *size = image.size();
    {
        QMutexLocker lock(&mutex_);
        // The cache owns the new QImage and may delete it at once if it costs too much, so the
        // caller gets a separate handle. The cost is in bytes, the unit of cache_bytes.
        cache_.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    }
    return image;
}

Icons* Icons::create(QQmlEngine*, QJSEngine*) { return new Icons; }

QString Icons::url(const QString& name, const QColor& color) const {
    return icon_url(name, color);
}

}  // namespace kit
