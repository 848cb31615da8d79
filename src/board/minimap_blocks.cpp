#include "board/minimap_blocks.h"

#include <QPainter>
#include <QRegularExpression>

namespace board {

namespace {

QColor with_alpha(QColor color, float factor) {
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

}  // namespace

MinimapBlocks::MinimapBlocks(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

template <typename T>
void MinimapBlocks::assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
    Q_EMIT changed();
}

void MinimapBlocks::set_blocks(const QVariantList& blocks) { assign(blocks_, blocks); }
void MinimapBlocks::set_scale(double scale) { assign(scale_, scale); }
void MinimapBlocks::set_stripe_color(const QColor& color) { assign(stripe_color_, color); }
void MinimapBlocks::set_fallback_color(const QColor& color) { assign(fallback_color_, color); }

void MinimapBlocks::paint(QPainter* painter) {
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const double top = 6 * scale_;
    const double block_height = height() - 12 * scale_;
    const QColor stripe = with_alpha(stripe_color_, 0.22f);
    for (const QVariant& entry : blocks_) {
        const QVariantMap block = entry.toMap();
        const double left = block.value(QStringLiteral("left")).toDouble();
        const double width = block.value(QStringLiteral("width")).toDouble();
        const QString text = block.value(QStringLiteral("color")).toString();
        const QColor base = hex.match(text).hasMatch() ? QColor(text) : fallback_color_;
        painter->setBrush(with_alpha(base, 0.12f));
        painter->drawRoundedRect(QRectF(left, top, width, block_height), 3, 3);
        painter->setBrush(stripe);
        const qint64 stripes = block.value(QStringLiteral("stripes")).toLongLong();
        for (qint64 i = 0; i < stripes; ++i) {
            painter->drawRoundedRect(QRectF(left + 2, top + 3 + double(i) * 6, width - 4, 4), 1, 1);
        }
    }
}

}  // namespace board
