/*
 * Moves three signal connections from one board view to the next, so a view's signals become
 * toasts only while it is the one set here.
 */
#include "board/notices.h"

#include "board/view.h"
#include "i18n.h"
#include "view_failure.h"
#include "view_notice.h"

namespace board {

BoardNotices::BoardNotices(QObject* parent) : QObject(parent) {}

BoardView* BoardNotices::view() const { return view_; }

void BoardNotices::set_view(BoardView* view) {
    if (view_ == view) return;
    // An earlier view that is still alive would otherwise keep raising toasts beside the new
    // one's. On the first call the handles are empty and these do nothing.
    disconnect(deleted_);
    disconnect(notice_);
    disconnect(failure_);
    view_ = view;
    if (view) {
        deleted_ = connect(view, &BoardView::tasks_deleted, this, [this](const QString& text, const QString& batch) {
            // A success either way; the undo rides it only when the user may revert history.
            if (batch.isEmpty()) {
                view_notice::show_text(view_notice::Kind::Success, text);
                return;
            }
            // The undo stays with the view that deleted the tasks, even if another is set before
            // the click; once that view is destroyed the pointer is null and the click does
            // nothing.
            QPointer<BoardView> target = view_;
            view_notice::show_text(view_notice::Kind::Success, text,
                                   {.label = QString::fromStdString(i18n::translate("board.undo")),
                                    .run =
                                        [target, batch] {
                                            if (target) target->restore_deleted(batch);
                                        },
                                    .id = QStringLiteral("undo-delete")});
        });
        notice_ = connect(view, &BoardView::notice, this, [](const QString& text, bool error) {
            view_notice::show_text(error ? view_notice::Kind::Error : view_notice::Kind::Info, text);
        });
        failure_ = connect(view, &BoardView::failure_notice, this, [](const QString& key) {
            view_failure::show(view_failure::Toast::text(key.toStdString()));
        });
    }
    // Comes last, so a handler reading view() gets the new value, which may be null.
    Q_EMIT view_changed();
}

}  // namespace board
