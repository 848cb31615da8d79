#pragma once

// The board's priority dial: the shared dial (centre, shown value, dragging) plus which task it
// turns and the value last handed to the board, so that only changes are sent.

#include <QPointF>

#include <cstdint>
#include <optional>
#include <string>

#include "board/card/priority_dial.h"
#include "board/drag.h"

namespace board_dial {

// Where the card menu anchors the dial on a card.
QPointF anchor_on_card(const drag::Bounds& card, float scale);

struct Commit {
    bool send = false;   // hand the value to the board
    bool close = false;  // the dial goes (a commit of 0)
};

class BoardDial {
public:
    const std::optional<priority_dial::DialState>& dial() const { return dial_; }
    const std::string& task_id() const { return task_id_; }
    std::int64_t committed() const { return committed_; }

    // Opens at an already clamped centre with the task's priority shown and committed.
    void open(std::string task_id, QPointF centre, std::int64_t priority);
    void close() { dial_.reset(); }
    // A press and a move over the dial; true when the shown value changed.
    bool press(QPointF pointer);
    bool move(QPointF pointer);
    // The release after a press commits the shown value.
    Commit release();
    // Hands `value` to the board unless it is the committed one; 0 closes the dial.
    Commit commit(std::int64_t value);

private:
    std::optional<priority_dial::DialState> dial_;
    std::string task_id_;
    std::int64_t committed_ = 0;
};

}  // namespace board_dial
