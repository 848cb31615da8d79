/*
 * Paints four bars whose positions and heights all scale with the bar width; heights and colours
 * come from priority_dial::bars, and a setter repaints and signals only on a real change.
 */
#include "board/card/priority_bars.h"

#include <QPainter>

#include "board/card/painted_item.h"
#include "board/card/priority_dial.h"

namespace board {

PriorityBars::PriorityBars(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    resize_to_bars();
}

void PriorityBars::set_lit(int lit) {
    if (repaint_on_change(*this, lit_, lit)) Q_EMIT changed();
}

void PriorityBars::set_color(const QColor& color) {
    if (repaint_on_change(*this, color_, color)) Q_EMIT changed();
}

void PriorityBars::set_bar_width(double width) {
    if (!repaint_on_change(*this, bar_width_, width)) return;
    // The width also decides the implicit size, which is updated before the signal so that
    // handlers find both in step.
    resize_to_bars();
    Q_EMIT changed();
}

void PriorityBars::set_bar_radius(double radius) {
    if (repaint_on_change(*this, bar_radius_, radius)) Q_EMIT changed();
}

// At the default width of 2.4 this is 11.52, beside an implicit width of 3 × 1.52 × 2.4 + 2.4 =
// 13.344.
double PriorityBars::tallest() const { return 4.8 * bar_width_; }

void PriorityBars::resize_to_bars() {
    setImplicitWidth(bar_x(3, bar_width_) + bar_width_);
    setImplicitHeight(tallest());
}

void PriorityBars::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const auto bars = priority_dial::bars(color_, lit_, bar_width_, tallest());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& bar = bars[i];
        painter->setBrush(bar.color);
        painter->drawRoundedRect(QRectF(bar_x(int(i), bar_width_), height() - bar.height, bar.width, bar.height),
                                 bar_radius_, bar_radius_);
    }
}

}  // namespace board
