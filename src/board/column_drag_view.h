#pragma once

// How a column drag looks on the kanban row: the held column leaves the row, the others close up
// around an animated gap as wide as the held column where it would land, and the ghost under the
// pointer is a picture of the held column (its header and its first 12 shown cards). The row
// keeps its children in board order; each column is shifted sideways by `offset`, so the
// columns' own items (and their pointer grabs) stay where they are.

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "animation.h"

namespace board {
class BoardView;

namespace column_look {

// How far the column at board position `position` is drawn from where the row lays it out,
// during a drag of the column at `source`: the columns after the source close up by one slot,
// and every gap at or before the column's own slot (among the columns without the held one)
// pushes it right. Slots are `slot` wide (the column's width and the row's spacing); `gaps`
// gives the open size of the gap at a slot index.
float offset(std::size_t position, std::size_t source, float slot, const std::function<float(std::size_t)>& gaps);

// The held column's cards: at most the first 12.
inline constexpr std::size_t frame_cards = 12;

}  // namespace column_look

class ColumnDragView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    // The held column's id; empty without a column drag.
    Q_PROPERTY(QString held_id READ held_id NOTIFY frame_changed)
    // Changes on every frame of a column drag: bindings of the offsets read it.
    Q_PROPERTY(int revision READ revision NOTIFY revision_changed)
    // The held column's picture: {name, color, is_done, count, cards: [task_card]}; empty
    // without a column drag.
    Q_PROPERTY(QVariantMap frame READ frame NOTIFY frame_changed)

public:
    explicit ColumnDragView(QObject* parent = nullptr);

    BoardView* view() const;
    void set_view(BoardView* view);
    // The clock the gaps run on (the board's; steady by default).
    void set_clock(std::function<animation::Instant()> clock) { clock_ = std::move(clock); }
    void set_today(std::function<QDate()> today) { today_ = std::move(today); }

    QString held_id() const;
    int revision() const { return revision_; }
    QVariantMap frame() const { return frame_; }

    // The sideways shift of a column of the row, in pixels; 0 without a column drag.
    Q_INVOKABLE double offset(const QString& column_id) const;

Q_SIGNALS:
    void view_changed();
    void frame_changed();
    void revision_changed();

private:
    void on_drag_changed();

    QPointer<BoardView> view_;
    std::function<animation::Instant()> clock_;
    std::function<QDate()> today_;
    QVariantMap frame_;
    int revision_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace board
