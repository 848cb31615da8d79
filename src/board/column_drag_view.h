#pragma once

// How a column drag looks and follows the pointer: the held column has left the row (the view
// drops it from its columns), the others stand apart around an animated gap as wide as the held
// column where it would land, and the ghost under the pointer is a picture of the held column
// (its header and its first 12 shown cards). The pointer is followed at the window, not by the
// header that began the drag: that header leaves with its column.

#include <QDate>
#include <QObject>
#include <QQuickItem>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "animation.h"
#include "board/card/card.h"
#include "kit/record_list_model.h"

namespace board {
class BoardView;

namespace column_look {

// How far the column at `shown` (its index among the columns without the held one, as the row
// lays them out) is pushed right: by every gap at or before its own slot. `gaps` gives the open
// size of the gap at a slot index.
float offset(std::size_t shown, const std::function<float(std::size_t)>& gaps);

// The held column's cards: at most the first 12.
inline constexpr std::size_t frame_cards = 12;

// One card of the held column's picture.
struct FrameCard {
    std::string id;  // the task's
    CardView card;
    bool operator==(const FrameCard&) const = default;
};

}  // namespace column_look

class ColumnDragView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    // The board page: a release over it drops, elsewhere the column flies back.
    Q_PROPERTY(QQuickItem* page READ page WRITE set_page NOTIFY view_changed)
    // The held column's id; empty without a column drag.
    Q_PROPERTY(QString held_id READ held_id NOTIFY frame_changed)
    // Changes on every frame of a column drag: bindings of the offsets read it.
    Q_PROPERTY(int revision READ revision NOTIFY revision_changed)
    // The held column's picture: {name, color, description, is_done, count}; empty without a
    // column drag.
    Q_PROPERTY(QVariantMap frame READ frame NOTIFY frame_changed)
    // Its first cards, rows {task_id, card_data}; none without a column drag.
    Q_PROPERTY(kit::RecordListModelBase* frame_cards READ frame_cards CONSTANT)

public:
    explicit ColumnDragView(QObject* parent = nullptr);

    BoardView* view() const;
    void set_view(BoardView* view);
    QQuickItem* page() const { return page_; }
    void set_page(QQuickItem* page);
    // The clock the gaps run on (the board's; steady by default).
    void set_clock(std::function<animation::Instant()> clock) { clock_ = std::move(clock); }
    void set_today(std::function<QDate()> today) { today_ = std::move(today); }

    QString held_id() const;
    int revision() const { return revision_; }
    QVariantMap frame() const { return frame_; }
    kit::RecordListModelBase* frame_cards() { return &frame_cards_; }
    const kit::RecordListModel<column_look::FrameCard>& frame_card_model() const { return frame_cards_; }

    // The sideways shift of a column of the row, in pixels; 0 without a column drag.
    Q_INVOKABLE double offset(const QString& column_id) const;

Q_SIGNALS:
    void view_changed();
    void frame_changed();
    void revision_changed();

protected:
    // While a column is held: pointer moves and the release in the page's window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_drag_changed();

    QPointer<BoardView> view_;
    QPointer<QQuickItem> page_;
    bool following_ = false;
    std::function<animation::Instant()> clock_;
    std::function<QDate()> today_;
    QVariantMap frame_;
    kit::RecordListModel<column_look::FrameCard> frame_cards_;
    int revision_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace board
