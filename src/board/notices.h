#pragma once

// Shows the board view's notices as the kit's toasts: a deletion's notice with its Undo (when
// the user may restore), the failures the board reported (through the failure helper) and the
// other notices the view emits. The one place where the board's pages meet the toasts; the
// view-model itself only emits.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace board {

class BoardView;

class BoardNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)

public:
    explicit BoardNotices(QObject* parent = nullptr);
    BoardView* view() const;
    void set_view(BoardView* view);

Q_SIGNALS:
    void view_changed();

private:
    QPointer<BoardView> view_;
    QMetaObject::Connection deleted_;
    QMetaObject::Connection notice_;
    QMetaObject::Connection failure_;
};

}  // namespace board
