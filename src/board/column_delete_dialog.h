#pragma once

// The column delete dialog's view-model: it follows the board and redraws on every change, so
// the move of the column's tasks shows its progress while the server runs it and Delete turns
// on once the column is empty. It keeps only the column's id and the chosen target.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/column_delete.h"
#include "board/state.h"
#include "dropdown.h"
#include "kit/record_list_model.h"

namespace board {
class Board;
class BoardView;

// The board's columns as the dialog reads them; none while the board is not loaded.
std::optional<std::vector<column_delete::ColumnInfo>> column_infos(const Board& board);

// A column that may receive the tasks, as a row of the dialog's list.
struct MoveTarget {
    std::string column_id;
    std::string name;
    bool operator==(const MoveTarget&) const = default;
};

class ColumnDelete : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    Q_PROPERTY(bool open READ is_open NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(board::ColumnDelete::State state READ state NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // Rows {column_id, name} of the columns that may receive the tasks, in board order.
    Q_PROPERTY(kit::RecordListModelBase* others READ others_model CONSTANT)
    Q_PROPERTY(QString target_label READ target_label NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool move_enabled READ move_enabled NOTIFY changed)
    Q_PROPERTY(bool delete_enabled READ delete_enabled NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progress_text READ progress_text NOTIFY changed)

public:
    // What the dialog shows: the column is gone, it is the last one, its tasks are to be moved
    // first, or it is empty and may go.
    enum class State : std::uint8_t { Gone, Last, Move, Empty };
    Q_ENUM(State)

    explicit ColumnDelete(QObject* parent = nullptr);

    BoardView* view() const;
    void set_view(BoardView* view);
    void set_board(Board* board);

    bool is_open() const { return column_id_.has_value(); }
    QString title() const;
    State state() const;
    QString hint() const;
    kit::RecordListModelBase* others_model() { return &others_; }
    const kit::RecordListModel<MoveTarget, &MoveTarget::column_id>& others() const { return others_; }
    // The menu of those columns, made once; choosing one makes it the target.
    Q_INVOKABLE dropdown::MenuBuilder* target_menu() { return target_menu_; }
    QString target_label() const;
    bool running() const { return view_model_.running; }
    bool move_enabled() const { return view_model_.move_enabled; }
    bool delete_enabled() const { return view_model_.delete_enabled; }
    double progress() const { return view_model_.progress; }
    QString progress_text() const;
    const std::optional<std::string>& target() const { return target_; }

    // Opens the dialog for the column as the board holds it now; false (nothing opened) when
    // the board is not loaded or no longer holds the column.
    Q_INVOKABLE bool open(const QString& column_id);
    Q_INVOKABLE void choose_target(const QString& column_id);
    Q_INVOKABLE void move();
    Q_INVOKABLE void cancel_move();
    // Deletes the column and closes the dialog; nothing while Delete is disabled.
    Q_INVOKABLE void remove();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void view_changed();
    void changed();

private:
    void update();

    QPointer<BoardView> view_;
    QPointer<Board> board_;
    QMetaObject::Connection observation_;
    std::optional<std::string> column_id_;
    std::optional<std::string> target_;
    std::string column_name_;  // as the dialog opened
    column_delete::View view_model_;
    kit::RecordListModel<MoveTarget, &MoveTarget::column_id> others_;
    dropdown::MenuBuilder* target_menu_;
};

}  // namespace board
