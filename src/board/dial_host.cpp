/*
 * Puts the priority dial over the board and turns its gestures into priority changes. Opening
 * reads the task's priority from the board's columns; press and move feed window points to the
 * dial; release and commit ask the dial whether there is a change to send and pass it to the
 * board.
 */
#include "board/dial_host.h"

#include "board/board_layout.h"
#include "board/task_create.h"
#include "board/view.h"

namespace board {

DialHost::DialHost(BoardView& view) : QObject(&view), view_(view) {}

QVariantMap DialHost::info() const {
    const auto& d = dial_.dial();
    if (!d) return {};
    return {{"task_id", QString::fromStdString(dial_.task_id())}, {"x", d->center.x()}, {"y", d->center.y()},
            {"value", qint64(d->value)}, {"committed", qint64(dial_.committed())}, {"dragging", d->dragging}};
}

void DialHost::open_at(const QString& task_id, double x, double y) {
    Board& board = view_.board();
    const auto columns = board.columns();
    // Each early return here leaves the dial as it was and emits nothing.
    if (!board.loaded() || !columns) return;
    const std::string id = task_id.toStdString();
    if (task_create::is_placeholder(id)) return;  // not on the server yet: no priority to change
    const sdk::Task* task = task_at(*columns, find_task(*columns, id));
    if (!task) return;
    const BoardLayout& layout = view_.layout();
    const QPointF centre = priority_dial::clamp_center(
        QPointF(x, y), QSizeF(layout.window_width(), layout.window_height()), view_.scale());
    dial_.open(id, centre, task->priority);
    Q_EMIT changed();
}

void DialHost::open_on_card(const QString& task_id) {
    const drag::Bounds* bounds = view_.layout().geometry().card(task_id.toStdString());
    if (!bounds) return;
    const QPointF at = board_dial::anchor_on_card(*bounds, view_.scale());
    open_at(task_id, at.x(), at.y());
}

void DialHost::press(double x, double y) {
    dial_.press(QPointF(x, y));
    Q_EMIT changed();
}

void DialHost::move(double x, double y) {
    // Only a move that the dial reports back emits the signal, so other pointer moves cause no new
    // read of info.
    if (dial_.move(QPointF(x, y))) Q_EMIT changed();
}

void DialHost::release() {
    // The id is taken before the dial handles the release, so the change still names the task if
    // that call closes the dial.
    const std::string task = dial_.task_id();
    const auto commit = dial_.release();
    if (commit.send) view_.board().change_priority(task, dial_.committed());
    Q_EMIT changed();
}

void DialHost::commit(int value) {
    const std::string task = dial_.task_id();
    const auto commit = dial_.commit(value);
    if (commit.send) view_.board().change_priority(task, value);
    Q_EMIT changed();
}

void DialHost::close() {
    dial_.close();
    Q_EMIT changed();
}

}  // namespace board
