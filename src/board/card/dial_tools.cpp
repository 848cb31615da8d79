#include "board/card/dial_tools.h"

#include "task/priority_dial.h"

namespace board {

int PriorityDialTools::tick_count() const { return priority_dial::tick_count; }

qint64 PriorityDialTools::value_at(QPointF center, QPointF pointer) const {
    return priority_dial::value_at(center, pointer);
}

int PriorityDialTools::bucket(qint64 value) const { return priority_dial::bucket(value); }

QColor PriorityDialTools::foreground(qint64 value, bool dark) const {
    return priority_dial::badge_colors(value, dark).foreground;
}

QColor PriorityDialTools::background(qint64 value, bool dark) const {
    return priority_dial::badge_colors(value, dark).background;
}

int PriorityDialTools::lit_ticks(qint64 value) const { return priority_dial::lit_ticks(value); }

double PriorityDialTools::angle_of(qint64 value) const { return priority_dial::angle_of(value); }

}  // namespace board
