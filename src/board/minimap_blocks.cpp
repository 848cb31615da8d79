/*
 * Draws all rows of an item model as blocks with stripes in one paint pass, and asks for a repaint
 * when the model or a colour or scale changes. set_blocks ties the model's signals to update(),
 * and paint reads the rows afresh each time, so no row data is cached that could go stale.
 */
#include "board/minimap_blocks.h"

#include <QPainter>
#include <QPainterPath>

#include "board/card/painted_item.h"
#include "color.h"
#include "kit/theme.h"

namespace board {

MinimapBlocks::MinimapBlocks(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void MinimapBlocks::set_blocks(QAbstractItemModel* blocks) {
    if (blocks_ == blocks) return;
    // Without this, a former model that lives on would keep repainting the item.
    for (const auto& connection : watching_) disconnect(connection);
    watching_.clear();
    blocks_ = blocks;
    if (blocks) {
        const auto repaint = [this] { update(); };
        watching_ = {connect(blocks, &QAbstractItemModel::dataChanged, this, repaint),
                     connect(blocks, &QAbstractItemModel::rowsInserted, this, repaint),
                     connect(blocks, &QAbstractItemModel::rowsRemoved, this, repaint),
                     connect(blocks, &QAbstractItemModel::rowsMoved, this, repaint),
                     connect(blocks, &QAbstractItemModel::modelReset, this, repaint),
                     connect(blocks, &QAbstractItemModel::layoutChanged, this, repaint)};
    }
    update();
    Q_EMIT changed();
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
    // Leaves 6 px of room, scaled, above and below: an item 72 high at scale 1 gets blocks 60
    // high, starting at y = 6.
    const double block_height = height() - 12 * scale_;
    const QColor stripe = kit::with_opacity(stripe_color_, 0.22);
    const double border = 2;
    // The QPointer also turns null by itself when the model is destroyed without set_blocks being
    // called.
    if (!blocks_) return;
    const QHash<int, QByteArray> names = blocks_->roleNames();
    // QHash::key searches by value, so the roles are looked up once per paint instead of once per
    // row. A name the model lacks gives -1.
    const int left_role = names.key("left", -1);
    const int width_role = names.key("width", -1);
    const int stripes_role = names.key("stripes", -1);
    const int color_role = names.key("color", -1);
    for (int row = 0; row < blocks_->rowCount(); ++row) {
        const QModelIndex block = blocks_->index(row, 0);
        const double left = blocks_->data(block, left_role).toDouble();
        const double width = blocks_->data(block, width_role).toDouble();
        const auto base = color::parse_hex(blocks_->data(block, color_role).toString().toStdString());
        const QColor colour = base.value_or(fallback_color_);
        // A rounded block of the column's colour at 12 %, with a 2 px top border in the colour
        // itself: both cut by the block's corners.
        const QRectF box(left, top, width, block_height);
        QPainterPath shape;
        shape.addRoundedRect(box, 3, 3);
        // The clip belongs to this block alone. Without the matching restore the next block's clip
        // would be intersected with it, and separate blocks would leave nothing to draw in.
        painter->save();
        painter->setClipPath(shape, Qt::IntersectClip);
        painter->fillRect(box, kit::with_opacity(colour, 0.12));
        painter->fillRect(QRectF(left, top, width, border), colour);
        painter->restore();
        // Stripes inside the border and the block's 3 px (top) and 2 px (sides) of room.
        painter->setBrush(stripe);
        const qint64 stripes = blocks_->data(block, stripes_role).toLongLong();
        for (qint64 i = 0; i < stripes; ++i) {
            // At scale 1 the stripes start at y = 11, 17, 23 and so on, each 4 px high with a 2 px
            // gap; a ninth ends at 63, still inside a block that ends at 66.
            painter->drawRoundedRect(QRectF(left + 2, top + border + 3 + double(i) * 6, width - 4, 4), 1, 1);
        }
    }
}

}  // namespace board
