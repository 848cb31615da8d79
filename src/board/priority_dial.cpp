/*
 * Keeps the state of an open priority dial and decides when a turned value has to go to the board.
 * Pressing and moving change only the shown value; release() and commit() compare it with the
 * committed one and return a Commit for the caller to act on, as nothing is sent from here.
 */
#include "board/priority_dial.h"

#include <algorithm>

namespace priority_dial {

drag::Point clamp_centre(drag::Point point, float window_width, float window_height, float scale) {
    const float m = 82 * scale;
    // At scale 1 an extent of 100 gives an upper bound of max(82, 18) = 82, so both bounds meet
    // and every point lands on 82.
    auto clamp = [m](float v, float extent) { return std::min(std::max(v, m), std::max(m, extent - m)); };
    return {clamp(point.x, window_width), clamp(point.y, window_height)};
}

drag::Point anchor_on_card(const drag::Bounds& card, float scale) {
    return {card.x + 28 * scale, card.y + 20 * scale};
}

void DialState::open(std::string task_id, drag::Point centre, long long priority) {
    dial_ = PriorityDial{std::move(task_id), centre, priority, priority, false};
}

bool DialState::press(long long value) {
    if (!dial_) return false;
    dial_->dragging = true;
    if (value == dial_->value) return false;
    dial_->value = value;
    return true;
}

bool DialState::move(long long value) {
    if (!dial_ || !dial_->dragging || value == dial_->value) return false;
    dial_->value = value;
    return true;
}

Commit DialState::release() {
    if (!dial_ || !dial_->dragging) return {};
    return commit(dial_->value);
}

Commit DialState::commit(long long value) {
    if (!dial_) return {};
    dial_->dragging = false;
    dial_->value = value;
    // Turning from 3 to 5 and back to 3 before the release sends nothing.
    if (value == dial_->committed) return {};
    dial_->committed = value;
    Commit out{true, value == 0};
    if (out.close) dial_.reset();
    return out;
}

void DialState::priority_failed(const std::string& task_id, long long board_priority) {
    if (!dial_ || dial_->task_id != task_id) return;
    dial_->value = board_priority;
    dial_->committed = board_priority;
}

}  // namespace priority_dial
