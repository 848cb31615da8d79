#pragma once

// The board's priority dial: which task it turns, where it stands, the value shown and the value
// last handed to the board. The dial's angles and lit dots are the shared dial maths; this is the
// board's state around them.

#include <optional>
#include <string>

#include "board/drag.h"

namespace priority_dial {

struct PriorityDial {
    std::string task_id;
    drag::Point centre;
    long long value = 0;
    long long committed = 0;
    bool dragging = false;
};

// A centre kept 82 × scale inside the window on both axes (at 82 × scale when the window is too
// small for that).
drag::Point clamp_centre(drag::Point point, float window_width, float window_height, float scale);

// Where the card menu anchors the dial on a card.
drag::Point anchor_on_card(const drag::Bounds& card, float scale);

struct Commit {
    bool send = false;    // hand `value` to the board
    bool close = false;   // the dial goes (a commit of 0)
};

class DialState {
public:
    const std::optional<PriorityDial>& dial() const { return dial_; }

    void open(std::string task_id, drag::Point centre, long long priority);
    void close() { dial_.reset(); }

    // A press on the dial at the value under the pointer; true when the value changed.
    bool press(long long value);
    // A move while pressed; true when the value changed.
    bool move(long long value);
    // The release after a press: commits the shown value.
    Commit release();
    // Hands `value` to the board unless it is the committed one; 0 closes the dial.
    Commit commit(long long value);

    // The board refused a change: an open dial of that task shows the board's value again and
    // counts it as committed, so trying the same value again is sent.
    void priority_failed(const std::string& task_id, long long board_priority);

private:
    std::optional<PriorityDial> dial_;
};

}  // namespace priority_dial
