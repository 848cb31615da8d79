#pragma once

// The priority dial opened over the board for one task: where it stands, the value it shows,
// and the change it hands the board when the user lets go or clears it.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "board/board_dial.h"

namespace board {

class BoardView;

class DialHost final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the board view")
    // {task_id, x, y, value, committed, dragging}; empty while closed.
    Q_PROPERTY(QVariantMap info READ info NOTIFY changed)
    Q_PROPERTY(bool open READ is_open NOTIFY changed)

public:
    explicit DialHost(BoardView& view);

    const board_dial::BoardDial& state() const { return dial_; }
    QVariantMap info() const;
    bool is_open() const { return dial_.dial().has_value(); }

    // Opens the task's dial around a window point (kept inside the window).
    Q_INVOKABLE void open_at(const QString& task_id, double x, double y);
    // Opens it on the task's card, where the card menu anchors it.
    Q_INVOKABLE void open_on_card(const QString& task_id);
    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void move(double x, double y);
    Q_INVOKABLE void release();
    // A value chosen outright (0 clears the priority and closes the dial).
    Q_INVOKABLE void commit(int value);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    BoardView& view_;
    board_dial::BoardDial dial_;
};

}  // namespace board
