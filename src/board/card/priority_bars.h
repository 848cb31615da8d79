#pragma once

// The four rising bars of a priority badge, as one item: `lit` of them in `color`, the others in
// `color` at 28 % of its alpha. One item instead of four rectangles keeps the many badges of a
// board cheap to make and to draw.
//
//   PriorityBars { lit: badge.lit; color: badge.foreground; bar_width: 2.4 * s; bar_radius: s }

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace board {

class PriorityBars : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int lit READ lit WRITE set_lit NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY changed)
    Q_PROPERTY(double bar_width READ bar_width WRITE set_bar_width NOTIFY changed)
    Q_PROPERTY(double bar_radius READ bar_radius WRITE set_bar_radius NOTIFY changed)

public:
    explicit PriorityBars(QQuickItem* parent = nullptr);

    int lit() const { return lit_; }
    void set_lit(int lit);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    double bar_width() const { return bar_width_; }
    void set_bar_width(double width);
    double bar_radius() const { return bar_radius_; }
    void set_bar_radius(double radius);

    void paint(QPainter* painter) override;

    // The x of bar i (0 to 3): 0.52 bar widths apart. Their heights and colours are the
    // priority dial's (priority_dial::bars), standing on the bottom edge.
    static double bar_x(int i, double bar_width) { return i * 1.52 * bar_width; }

Q_SIGNALS:
    void changed();

private:
    double tallest() const;
    void resize_to_bars();

    int lit_ = 0;
    QColor color_;
    double bar_width_ = 2.4;
    double bar_radius_ = 1;
};

}  // namespace board
