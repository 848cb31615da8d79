#pragma once

// The priority dial's arithmetic and badge colours for QML, as the singleton PriorityDial:
//
//   color: PriorityDial.foreground(root.value, Theme.dark)
//   onPressed: (p) => owner.press_dial(p)      owners keep the state (task/priority_dial.h)

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace board {

class PriorityDialTools final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PriorityDial)
    QML_SINGLETON
    Q_PROPERTY(int tick_count READ tick_count CONSTANT)

public:
    explicit PriorityDialTools(QObject* parent = nullptr) : QObject(parent) {}
    int tick_count() const;
    Q_INVOKABLE qint64 value_at(QPointF center, QPointF pointer) const;
    Q_INVOKABLE int bucket(qint64 value) const;
    Q_INVOKABLE QColor foreground(qint64 value, bool dark) const;
    Q_INVOKABLE QColor background(qint64 value, bool dark) const;
    Q_INVOKABLE int lit_ticks(qint64 value) const;
    Q_INVOKABLE double angle_of(qint64 value) const;
};

}  // namespace board
