#pragma once

// The minimap's column blocks and their card stripes, drawn as one item: a minimap can hold a
// hundred stripes, and as items each would be laid out, synchronised and painted on every frame
// of a scroll, although only the frame over them moves.
//
//   MinimapBlocks { blocks: view.layout.minimap_blocks; scale: s; stripe_color: ...; fallback_color: ... }

#include <QAbstractItemModel>
#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <vector>
#include <QtQml/qqmlregistration.h>

namespace board {

class MinimapBlocks : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A list model whose rows have the roles left, width, stripes and color; a colour that is
    // not "#RRGGBB" draws in `fallback_color`. Any change of its rows repaints.
    Q_PROPERTY(QAbstractItemModel* blocks READ blocks WRITE set_blocks NOTIFY changed)
    Q_PROPERTY(double scale READ scale WRITE set_scale NOTIFY changed)
    Q_PROPERTY(QColor stripe_color READ stripe_color WRITE set_stripe_color NOTIFY changed)
    Q_PROPERTY(QColor fallback_color READ fallback_color WRITE set_fallback_color NOTIFY changed)

public:
    explicit MinimapBlocks(QQuickItem* parent = nullptr);

    QAbstractItemModel* blocks() const { return blocks_; }
    void set_blocks(QAbstractItemModel* blocks);
    double scale() const { return scale_; }
    void set_scale(double scale);
    QColor stripe_color() const { return stripe_color_; }
    void set_stripe_color(const QColor& color);
    QColor fallback_color() const { return fallback_color_; }
    void set_fallback_color(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QPointer<QAbstractItemModel> blocks_;
    std::vector<QMetaObject::Connection> watching_;
    double scale_ = 1;
    QColor stripe_color_;
    QColor fallback_color_;
};

}  // namespace board
