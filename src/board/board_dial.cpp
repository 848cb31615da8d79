/*
 * Adds the bookkeeping of commits to the shared dial: open sets the shown and the committed value
 * alike, press and move work on the shown one alone, and commit compares with the committed one
 * before it asks for a send.
 */
#include "board/board_dial.h"

namespace board_dial {

QPointF anchor_on_card(const drag::Bounds& card, float scale) {
    return {card.x + 28.0 * scale, card.y + 20.0 * scale};
}

void BoardDial::open(std::string task_id, QPointF centre, std::int64_t priority) {
    dial_ = priority_dial::DialState{centre, priority, false};
    task_id_ = std::move(task_id);
    committed_ = priority;
}

bool BoardDial::press(QPointF pointer) {
    const std::int64_t before = dial_ ? dial_->value : 0;
    return priority_dial::press(dial_, pointer) && dial_->value != before;
}

bool BoardDial::move(QPointF pointer) { return priority_dial::move(dial_, pointer, true); }

Commit BoardDial::release() {
    if (!dial_ || !dial_->dragging) return {};
    return commit(dial_->value);
}

Commit BoardDial::commit(std::int64_t value) {
    if (!dial_) return {};
    dial_->dragging = false;
    dial_->value = value;
    // Opened at 3, a release at 3 sends nothing; one at 5 sends once.
    if (value == committed_) return {};
    committed_ = value;
    const Commit out{true, value == 0};
    // committed_ keeps the 0 after the dial is gone, so it can still be read.
    if (out.close) dial_.reset();
    return out;
}

}  // namespace board_dial
