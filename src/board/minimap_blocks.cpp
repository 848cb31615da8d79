#include "board/minimap_blocks.h"

#include <QPainter>

#include "board/card/painted_item.h"
#include "color.h"
#include "kit/theme.h"

namespace board {

MinimapBlocks::MinimapBlocks(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void MinimapBlocks::set_blocks(const QVariantList& blocks) {
    if (repaint_on_change(*this, blocks_, blocks)) Q_EMIT changed();
}
void MinimapBlocks::set_scale(double scale) {
    if (repaint_on_change(*this, scale_, scale)) Q_EMIT changed();
}
void MinimapBlocks::set_stripe_color(const QColor& color) {
    if (repaint_on_change(*this, stripe_color_, color)) Q_EMIT changed();
}
void MinimapBlocks::set_fallback_color(const QColor& color) {
    if (repaint_on_change(*this, fallback_color_, color)) Q_EMIT changed();
}

void MinimapBlocks::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const double top = 6 * scale_;
    const double block_height = height() - 12 * scale_;
    const QColor stripe = kit::with_opacity(stripe_color_, 0.22);
    for (const QVariant& entry : blocks_) {
        const QVariantMap block = entry.toMap();
        const double left = block.value(QStringLiteral("left")).toDouble();
        const double width = block.value(QStringLiteral("width")).toDouble();
        const auto base = color::parse_hex(block.value(QStringLiteral("color")).toString().toStdString());
        painter->setBrush(kit::with_opacity(base.value_or(fallback_color_), 0.12));
        painter->drawRoundedRect(QRectF(left, top, width, block_height), 3, 3);
        painter->setBrush(stripe);
        const qint64 stripes = block.value(QStringLiteral("stripes")).toLongLong();
        for (qint64 i = 0; i < stripes; ++i) {
            painter->drawRoundedRect(QRectF(left + 2, top + 3 + double(i) * 6, width - 4, 4), 1, 1);
        }
    }
}

}  // namespace board
