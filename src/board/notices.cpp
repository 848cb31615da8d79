#include "board/notices.h"

#include "board/view.h"
#include "i18n.h"
#include "kit/layers.h"

namespace board {

BoardNotices::BoardNotices(QObject* parent) : QObject(parent) {}

BoardView* BoardNotices::view() const { return view_; }

void BoardNotices::set_view(BoardView* view) {
    if (view_ == view) return;
    disconnect(deleted_);
    disconnect(notice_);
    view_ = view;
    if (view) {
        deleted_ = connect(view, &BoardView::tasks_deleted, this, [this](const QString& text, const QString& batch) {
            // A success either way; the undo rides it only when the user may revert history.
            auto& toasts = kit::Toasts::instance();
            if (batch.isEmpty()) {
                toasts.show(kit::Toasts::Kind::Success, text);
                return;
            }
            QPointer<BoardView> target = view_;
            toasts.show(kit::Toasts::Kind::Success, text, QString::fromStdString(i18n::translate("board.undo")),
                        [target, batch] {
                            if (target) target->restore_deleted(batch);
                        },
                        QStringLiteral("undo-delete"));
        });
        notice_ = connect(view, &BoardView::notice, this, [](const QString& text, bool error) {
            kit::Toasts::instance().show(error ? kit::Toasts::Kind::Error : kit::Toasts::Kind::Info, text);
        });
    }
    Q_EMIT view_changed();
}

}  // namespace board
