/*
 * Turns the board's columns into the dialog's properties and rows, and passes the user's choices
 * back to the board. open fixes the column's id, name and first target and subscribes to the
 * board; after that each board change and each new target runs update, which rebuilds the view
 * model and the rows before it emits changed. move, cancel_move and remove act only if the latest
 * view model allows them. column_id_ doubles as the open flag: close clears it and drops the
 * subscription.
 */
#include "board/column_delete_dialog.h"

#include <QPointer>

#include <algorithm>

#include "board/model.h"
#include "board/view.h"
#include "i18n.h"
#include "i18n_signal.h"

namespace board {

// Copies the fields into plain values, so the result does not depend on the board's own column
// objects afterwards.
std::optional<std::vector<column_delete::ColumnInfo>> column_infos(const Board& board) {
    const auto columns = board.columns();
    if (!board.loaded() || !columns) return std::nullopt;
    std::vector<column_delete::ColumnInfo> out;
    out.reserve(columns->size());
    for (const auto& column : *columns) {
        column_delete::ColumnInfo info{column->column.id, column->column.name, column->column.tasks_count,
                                       column->tasks.size(), std::nullopt};
        if (const auto& move = column->column.task_move) {
            info.task_move = column_delete::TaskMove{move->target_column_id,
                                                     move->status == sdk::ColumnTaskMoveStatus::Running,
                                                     move->moved_count, move->total_count};
        }
        out.push_back(std::move(info));
    }
    return out;
}

namespace {

const kit::RecordRoles<MoveTarget> move_target_roles = {
    kit::role("column_id", &MoveTarget::column_id),
    kit::role("name", &MoveTarget::name),
};

}  // namespace

ColumnDelete::ColumnDelete(QObject* parent) : QObject(parent), others_(move_target_roles, this) {
    // The callbacks hold a guarded pointer: should one run after this object is destroyed, it
    // reads null and the callback does nothing.
    QPointer<ColumnDelete> self(this);
    target_menu_ = new dropdown::MenuBuilder(
        [self](kit::PopupMenu& menu) {
            if (!self) return;
            for (const MoveTarget& other : self->others_.records()) {
                kit::MenuAction row;
                row.label = QString::fromStdString(other.name);
                // The id is copied into the action because update replaces the rows, so a
                // reference to the record could dangle by the time the row is chosen.
                row.on_activate = [self, id = QString::fromStdString(other.column_id)] {
                    if (self) self->choose_target(id);
                };
                menu.add_action(std::move(row));
            }
        },
        this);
    // Every text is made at its reading: an open dialog has them read again.
    i18n::on_language_changed(this, [this] {
        if (column_id_) Q_EMIT changed();
    });
}

QString ColumnDelete::title() const {
    return QString::fromStdString(i18n::translate_with("board.column_delete_title", {{"column", column_name_}}));
}

BoardView* ColumnDelete::view() const { return view_; }

void ColumnDelete::set_view(BoardView* view) {
    if (view_ == view) return;
    view_ = view;
    set_board(view ? &view->board() : nullptr);
    Q_EMIT view_changed();
}

void ColumnDelete::set_board(Board* board) {
    // Closing comes first, since the open column, its target and the subscription all belong to
    // the old board.
    close();
    board_ = board;
}

ColumnDelete::State ColumnDelete::state() const {
    // The two enums are matched by name, not by number, so the order of either can change without
    // altering the result.
    switch (view_model_.state) {
    case column_delete::State::Gone: return State::Gone;
    case column_delete::State::Last: return State::Last;
    case column_delete::State::Move: return State::Move;
    case column_delete::State::Empty: return State::Empty;
    }
    return State::Gone;
}

QString ColumnDelete::hint() const {
    return QString::fromStdString(i18n::translate_plural("board.column_move_hint", view_model_.count));
}

QString ColumnDelete::target_label() const {
    if (view_model_.target_name) return QString::fromStdString(*view_model_.target_name);
    return QString::fromStdString(i18n::translate("board.column_move_to"));
}

QString ColumnDelete::progress_text() const {
    return QString::fromStdString(i18n::translate_with(
        "board.column_move_progress",
        {{"moved", std::to_string(view_model_.moved)}, {"total", std::to_string(view_model_.total)}}));
}

bool ColumnDelete::open(const QString& column_id) {
    if (!board_) return false;
    const auto infos = column_infos(*board_);
    const std::string id = column_id.toStdString();
    if (!infos) return false;
    const auto found = std::find_if(infos->begin(), infos->end(), [&](const auto& info) { return info.id == id; });
    if (found == infos->end()) return false;
    // Runs only after all the checks, so a failed open leaves an already open dialog as it was. It
    // also drops the earlier subscription; without that, reopening would run update twice for one
    // board change.
    close();
    column_id_ = id;
    target_ = column_delete::initial_target(infos, id);
    column_name_ = found->name;
    observation_ = connect(board_, &Board::changed, this, &ColumnDelete::update);
    update();
    return true;
}

void ColumnDelete::update() {
    if (!column_id_) return;
    // A column that disappears while the dialog is open yields Gone, but column_id_ stays set: the
    // dialog remains open to say so until close is called.
    view_model_ = column_delete::view(board_ ? column_infos(*board_) : std::nullopt, *column_id_, target_);
    std::vector<MoveTarget> rows;
    rows.reserve(view_model_.others.size());
    for (const auto& other : view_model_.others) rows.push_back({other.id, other.name});
    // The rows are replaced before the signal, so a handler that reads them together with the
    // properties finds both from the same snapshot.
    others_.replace(std::move(rows));
    Q_EMIT changed();
}

void ColumnDelete::choose_target(const QString& column_id) {
    if (!column_id_) return;
    target_ = column_id.toStdString();
    // The label and move_enabled both depend on the target, so they are recomputed at once,
    // without waiting for a board change.
    update();
}

void ColumnDelete::move() {
    if (!column_id_ || !board_ || !view_model_.move_enabled || !target_) return;
    // Nothing changes here locally and the dialog stays open: the running state and the progress
    // come back through Board::changed and update.
    board_->move_column_tasks(*column_id_, *target_);
}

void ColumnDelete::cancel_move() {
    if (!column_id_ || !board_ || !view_model_.running) return;
    board_->cancel_column_tasks_move(*column_id_);
}

void ColumnDelete::remove() {
    if (!column_id_ || !board_ || !view_model_.delete_enabled) return;
    // close resets column_id_, so the id is copied out first. Closing before the deletion also
    // ends the subscription, so the dialog does not turn to Gone because of its own request.
    const std::string id = *column_id_;
    close();
    board_->delete_column(id);
}

void ColumnDelete::close() {
    // Disconnecting an empty or already dropped connection does nothing, so this can run before
    // the open check.
    QObject::disconnect(observation_);
    if (!column_id_) return;
    column_id_.reset();
    target_.reset();
    // column_name_ is not cleared, so a title read after closing still carries the name.
    view_model_ = {};
    others_.replace({});
    Q_EMIT changed();
}

}  // namespace board
