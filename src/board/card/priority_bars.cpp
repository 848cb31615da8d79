#include "board/card/priority_bars.h"

#include <QPainter>
#include <QPainterPath>

namespace board {

PriorityBars::PriorityBars(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    resize_to_bars();
}

void PriorityBars::set_lit(int lit) {
    if (lit_ == lit) return;
    lit_ = lit;
    update();
    Q_EMIT changed();
}

void PriorityBars::set_color(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
    Q_EMIT changed();
}

void PriorityBars::set_bar_width(double width) {
    if (qFuzzyCompare(bar_width_, width)) return;
    bar_width_ = width;
    resize_to_bars();
    update();
    Q_EMIT changed();
}

void PriorityBars::set_bar_radius(double radius) {
    if (qFuzzyCompare(bar_radius_, radius)) return;
    bar_radius_ = radius;
    update();
    Q_EMIT changed();
}

void PriorityBars::resize_to_bars() {
    setImplicitWidth(bar_x(3, bar_width_) + bar_width_);
    setImplicitHeight(bar_height(3, bar_width_));
}

void PriorityBars::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor unlit = color_;
    unlit.setAlphaF(color_.alphaF() * 0.28f);
    for (int i = 0; i < 4; ++i) {
        const double h = bar_height(i, bar_width_);
        painter->setBrush(i < lit_ ? color_ : unlit);
        painter->drawRoundedRect(QRectF(bar_x(i, bar_width_), height() - h, bar_width_, h), bar_radius_, bar_radius_);
    }
}

}  // namespace board
