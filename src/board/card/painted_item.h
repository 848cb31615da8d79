#pragma once

// The setter of a painted item's property: a new value is stored and the item repainted.
//
//   void Bars::set_lit(int lit) { if (repaint_on_change(*this, lit_, lit)) Q_EMIT changed(); }

#include <QQuickPaintedItem>

namespace board {

template <typename T>
bool repaint_on_change(QQuickPaintedItem& item, T& field, const T& value) {
    if (field == value) return false;
    field = value;
    item.update();
    return true;
}

}  // namespace board
