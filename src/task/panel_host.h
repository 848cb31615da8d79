#pragma once

// What a host of the task panel (the board's task overlay) needs: the panel built from the
// board's state, its saved task handed back to the board, and the board's later changes pushed
// into it. Written against the board's accessors so that the task area does not link the board.
//
//   // the overlay opens a task:
//   panel_ = task_panel::open_from_board(session->api(), board(), task_id, {}, this);
//   panel_->set_full_width(full);
//   connect(panel_, &TaskPanel::close_requested, this, &BoardView::close_overlay);
//   connect(panel_, &TaskPanel::full_width_toggled, this, &BoardView::toggle_overlay_full);
//   connect(panel_, &TaskPanel::move_requested, ...);        // the status picker's column
//   connect(panel_, &TaskPanel::delete_requested, ...);      // confirmed: the board deletes it
//   connect(panel_, &TaskPanel::open_task_requested, ...);   // a related task
//   // on every Board::changed():
//   task_panel::push_board_to_panel(panel_, board());
//   // closing: delete the panel (a QPointer keeps the push safe meanwhile)
//   // QML: import Vuro.Task;  TaskPanelView { panel: view.panel }
//
// `Board` is board::Board: loaded(), project(), columns() (a snapshot of columns, each with its
// `column` record and its `tasks`), members() and apply_task(sdk::Task).

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/models/columns.h"
#include "sdk/models/tasks.h"
#include "task/panel.h"

namespace task_panel {

// The column records of a board, in board order (none before the first load).
template <class Board>
std::vector<sdk::Column> board_columns(const Board& board) {
    std::vector<sdk::Column> out;
    const auto snapshot = board.columns();
    if (!snapshot) return out;
    out.reserve(snapshot->size());
    for (const auto& column : *snapshot) out.push_back(column->column);
    return out;
}

// The board's copy of a task, when one of its loaded columns holds it.
template <class Board>
std::optional<sdk::Task> board_task(const Board& board, const std::string& task_id) {
    const auto snapshot = board.columns();
    if (!snapshot) return std::nullopt;
    for (const auto& column : *snapshot)
        for (const auto& task : column->tasks)
            if (task && task->id == task_id) return *task;
    return std::nullopt;
}

// A panel for the task, shown at once from the board's copy when the board holds one; every
// task the panel saves or reloads goes back to the board's card while the board lives.
template <class Board>
TaskPanel* open_from_board(std::shared_ptr<sdk::ApiClient> api, Board& board, const std::string& task_id,
                           task::TaskDetailOptions options = {}, QObject* parent = nullptr) {
    auto* panel = new TaskPanel(std::move(api), board.project().value_or(sdk::Project{}), board_columns(board),
                                task_id, board_task(board, task_id), options, parent);
    panel->take_board_state(board.project().value_or(sdk::Project{}), board_columns(board), board.members());
    QObject::connect(panel, &TaskPanel::task_changed, &board, [board = &board](const sdk::Task& task) {
        board->apply_task(task);
    });
    return panel;
}

// Hands the open panel the board's project, columns and member users; nothing without a panel,
// before the board has loaded, or while it has no project.
template <class Board>
void push_board_to_panel(const QPointer<TaskPanel>& panel, const Board& board) {
    if (!panel || !board.loaded() || !board.project()) return;
    panel->take_board_state(*board.project(), board_columns(board), board.members());
}

}  // namespace task_panel
