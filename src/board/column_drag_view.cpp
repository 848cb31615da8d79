/*
 * Presents a running column drag to QML and feeds the pointer back into it. The drag itself lives
 * in the BoardView's session, which this object only reads. BoardDrag::changed starts or stops the
 * application event filter and rebuilds the held column's picture, while ghost_changed just raises
 * the revision so that bindings ask for their offsets again. Moves and the release caught by the
 * filter go to the view's drag.
 */
#include "board/column_drag_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

#include "board/card/card.h"
#include "board/filters.h"
#include "board/settle.h"
#include "board/view.h"

namespace board {

namespace column_look {

float offset(std::size_t shown, const std::function<float(std::size_t)>& gaps) {
    // The added 1 takes in the gap at the column's own slot: a column shown at index 2 is pushed
    // by the gaps at 0, 1 and 2.
    return settle::gaps_before(shown + 1, gaps);
}

}  // namespace column_look

namespace {

const kit::RecordRoles<column_look::FrameCard> frame_card_roles = {
    kit::role("task_id", &column_look::FrameCard::id),
    {"card_data", [](const column_look::FrameCard& row) { return QVariant::fromValue(row.card); },
     [](const column_look::FrameCard& a, const column_look::FrameCard& b) { return a.card == b.card; }},
};

}  // namespace

ColumnDragView::ColumnDragView(QObject* parent)
    : QObject(parent),
      clock_([] { return animation::Clock::now(); }),
      today_([] { return QDate::currentDate(); }),
      frame_cards_(frame_card_roles, this) {}

BoardView* ColumnDragView::view() const { return view_; }

void ColumnDragView::set_view(BoardView* view) {
    if (view_ == view) return;
    // This object outlives the switch, so the old view's drag would go on driving it if its
    // connections stayed.
    for (auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    view_ = view;
    if (view) {
        connections_.push_back(connect(&view->drag(), &BoardDrag::changed, this, &ColumnDragView::on_drag_changed));
        connections_.push_back(connect(&view->drag(), &BoardDrag::ghost_changed, this, [this] {
            ++revision_;
            Q_EMIT revision_changed();
        }));
    }
    // Called by hand because no signal marks the switch: the new view may already hold a column,
    // and a filter or picture left from the old one has to go.
    on_drag_changed();
    Q_EMIT view_changed();
}

QString ColumnDragView::held_id() const {
    if (!view_ || !view_->session().column()) return {};
    return QString::fromStdString(view_->session().column()->column_id);
}

double ColumnDragView::offset(const QString& column_id) const {
    if (!view_) return 0;
    const auto& drag = view_->session().column();
    const auto columns = view_->board().columns();
    if (!drag || !columns) return 0;
    const int position = column_index(*columns, column_id.toStdString());
    // The held column has no place in the row and gets no shift. The negative test must come
    // first, as the index is converted to an unsigned type.
    if (position < 0 || std::size_t(position) == drag->source) return 0;
    // Closes up the indexes over the held column: with source 2, positions 0 and 1 stay, 3 becomes
    // 2 and 4 becomes 3.
    const std::size_t shown = std::size_t(position) < drag->source ? std::size_t(position) : std::size_t(position) - 1;
    const auto& gaps = view_->session().gaps();
    // The clock is read once, so all the gaps in one sum are measured at the same instant.
    const animation::Instant now = clock_();
    return column_look::offset(shown, [&](std::size_t i) { return gaps.size_at(drag::GapKey{"", i}, now); });
}

void ColumnDragView::set_page(QQuickItem* page) {
    if (page_ == page) return;
    page_ = page;
    Q_EMIT view_changed();
}

bool ColumnDragView::eventFilter(QObject* watched, QEvent* event) {
    const bool move = event->type() == QEvent::MouseMove;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // The filter is on the application and sees the events of every object in it. Only those sent
    // to the page's window itself count; a page outside a window matches nothing.
    if ((!move && !release) || !view_ || !page_ || watched != page_->window()) return false;
    const auto& session = view_->session();
    // Once the column is settling the drop is decided, and the pointer no longer steers it.
    if (!session.column() || session.settling()) return false;
    const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
    if (move) {
        view_->drag().move(at.x(), at.y());
    } else if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // contains works in the page's own coordinates, while the event gives scene coordinates.
        const QPointF local = page_->mapFromScene(at);
        view_->drag().release(page_->contains(local));
    }
    // False for handled events too, so they still reach their usual receiver.
    return false;
}

void ColumnDragView::on_drag_changed() {
    const bool held = view_ && view_->session().column() && !view_->session().settling();
    // following_ records whether the filter is installed, so repeated changes within one drag
    // touch it only when holding begins or ends.
    if (held != following_) {
        following_ = held;
        if (held) qApp->installEventFilter(this);
        else qApp->removeEventFilter(this);
    }
    QVariantMap next;
    std::vector<column_look::FrameCard> cards;
    const auto* filters = view_ ? qobject_cast<filters::FiltersModel*>(view_->filters()) : nullptr;
    if (view_ && view_->session().column() && view_->board().columns()) {
        const auto columns = view_->board().columns();
        const int position = column_index(*columns, view_->session().column()->column_id);
        if (position >= 0) {
            const BoardColumn& held = *(*columns)[std::size_t(position)];
            const auto& project = view_->board().project();
            const bool with_excerpt = project && project->show_task_descriptions.value_or(false);
            qint64 shown = 0;
            for (const auto& task : held.tasks) {
                if (filters && filters->hides(task->id)) continue;
                // Counting goes on after the picture is full: with 30 tasks, 5 of them hidden and
                // no server count, 12 cards are kept and the count is 25.
                ++shown;
                if (cards.size() < column_look::frame_cards) {
                    cards.push_back({task->id, CardView(TaskCard::from_task(*task, held.column.is_done, with_excerpt),
                                                        today_())});
                }
            }
            next = {{"name", QString::fromStdString(held.column.name)},
                    {"color", QString::fromStdString(held.column.color.value_or(""))},
                    {"description", QString::fromStdString(held.column.description.value_or(""))},
                    {"is_done", held.column.is_done},
                    {"count", qint64(held.column.tasks_count.value_or(shown))}};
        }
    }
    // Replaced before the comparison below, since the cards can change while the header fields in
    // the map stay equal.
    frame_cards_.replace(std::move(cards));
    if (next == frame_) return;
    frame_ = std::move(next);
    Q_EMIT frame_changed();
}

}  // namespace board
