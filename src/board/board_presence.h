#pragma once

// The board's side of presence: every 2 s the task open over the board and whether the user is
// away (the window is not the active one, or no input for 180 s) go to the board, which
// announces only changes; and the people present as the cards show them.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "animation.h"
#include "board/presence_view.h"

class QTimer;

namespace board {

class BoardView;

class BoardPresence final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the board view")

public:
    explicit BoardPresence(BoardView& view);

    // Sends the board what it shows of the user now (the timer does so every 2 s).
    void report();
    animation::Instant last_input() const { return last_input_; }
    // The people present on the board, gathered again at each refresh.
    const std::vector<presence::PresentPerson>& people() const { return people_; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BoardView& view_;
    animation::Instant last_input_;
    QTimer* timer_ = nullptr;
    std::vector<presence::PresentPerson> people_;
};

}  // namespace board
