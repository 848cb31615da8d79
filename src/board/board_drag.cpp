/*
 * Drives the drag of a card or a column, from the grab to the move on the board. A start method
 * looks up the item and its measured bounds and hands them to session_, move() updates the target,
 * release() begins the settling, and land() passes the finished drop to the board. frame()
 * advances scrolling and settling in between, and after_frame() tells QML what changed. session_
 * holds the drag itself and pointer_held_ whether the button is still down. A drop still settling
 * has to land before the next drag reads the columns.
 */
#include "board/board_drag.h"

#include <algorithm>

#include "board/board_composer.h"
#include "board/board_layout.h"
#include "board/filters.h"
#include "board/task_create.h"
#include "board/view.h"

namespace board {

BoardDrag::BoardDrag(BoardView& view) : QObject(&view), view_(view) {}

QString BoardDrag::task_id() const {
    return session_.card() ? QString::fromStdString(session_.card()->task_id) : QString();
}

double BoardDrag::ghost_x() const {
    const auto& geometry = view_.layout().geometry();
    // While settling, the position follows from the time, so each read during the animation may
    // differ; while held it comes from the session's last state. Without a position the result is
    // 0.
    const auto at = session_.settling() ? session_.settle_position(geometry, view_.now()) : session_.ghost_position();
    return at ? double(at->x) : 0.0;
}

double BoardDrag::ghost_y() const {
    const auto& geometry = view_.layout().geometry();
    const auto at = session_.settling() ? session_.settle_position(geometry, view_.now()) : session_.ghost_position();
    return at ? double(at->y) : 0.0;
}

BoardDrag::GhostKind BoardDrag::ghost_kind() const {
    if (!session_.dragging()) return GhostKind::None;
    if (session_.card()) return GhostKind::Card;
    if (session_.column()) return GhostKind::Column;
    return GhostKind::None;
}

QVariantMap BoardDrag::ghost() const {
    if (!session_.dragging()) return {};
    QVariantMap out;
    if (const auto& card = session_.card()) {
        out["task_id"] = QString::fromStdString(card->task_id);
        out["width"] = double(card->size.width);
        out["height"] = double(card->size.height);
        const auto columns = view_.board().columns();
        // With no columns loaded, or the task gone from them, "card" is left out and only the id
        // and size remain.
        if (columns) {
            const TaskPlace place = find_task(*columns, card->task_id);
            if (const sdk::Task* task = task_at(*columns, place)) {
                // Held, the card shows as in its own column; settling, as in the one it lands in.
                const std::string& home = session_.settling() ? card->target.column_id : task->column_id;
                const int column = column_index(*columns, home);
                // column is negative when the home column no longer exists; the card then shows as
                // not done.
                const bool done = column >= 0 && (*columns)[std::size_t(column)]->column.is_done;
                out["card"] = QVariant::fromValue(view_.card_view(*task, done));
            }
        }
    } else if (const auto& column = session_.column()) {
        out["column_id"] = QString::fromStdString(column->column_id);
        out["width"] = double(column->size.width);
        out["height"] = double(column->size.height);
    }
    return out;
}

settle::Frame BoardDrag::frame(animation::Instant now) {
    BoardLayout& layout = view_.layout();
    settle::Frame passes = session_.frame(now, pointer_held_, layout.geometry(), view_.scale());
    layout.scroll_columns_by(passes.columns_scroll_step);
    if (passes.list_scroll_step != 0 && session_.card()) {
        // The list that scrolls is the one the card is over now, not the one it came from.
        const std::string& id = session_.card()->target.column_id;
        if (layout.geometry().list_area(id)) {
            // The drag code counts scroll offsets as negative and the layout counts content
            // positions as positive, hence the sign change both ways: a content position of 120
            // goes in as -120, and a result of -135 scrolls the list to 135.
            const float offset = drag::scroll_by(float(-layout.list_content_y(id)), passes.list_scroll_step,
                                                 layout.list_max_y(id));
            layout.scroll_list_to(id, -offset);
        }
    }
    return passes;
}

// had_drag tells whether a drag was on before the frame. A drag that ended within it still needs
// one last ghost_changed so that the ghost disappears; changed is sent only when the two states
// differ.
void BoardDrag::after_frame(bool had_drag) {
    if (session_.dragging() || had_drag) Q_EMIT ghost_changed();
    if (had_drag != session_.dragging()) Q_EMIT changed();
}

// A drop that moves nothing still has to pass through here, since this clears the board's dragging
// flag.
void BoardDrag::land(const settle::Drop& drop) {
    Board& board = view_.board();
    if (drop.moves_card()) board.move_task(drop.card->task_id, drop.card->target.column_id, drop.card->target.index);
    if (drop.moves_column()) board.move_column(drop.column->column_id, drop.column->target);
    board.set_dragging(false);
    view_.invalidate();
}

void BoardDrag::board_changed() {
    // A drop that is already settling is left to land even when the board changes under it.
    if (!session_.dragging() || session_.settling()) return;
    const auto columns = view_.board().columns();
    bool held = false;
    if (columns) {
        if (const auto& card = session_.card()) {
            const sdk::Task* task = task_at(*columns, find_task(*columns, card->task_id));
            // A held card must still be in the column it was taken from: if an update moves it
            // from column A to B, the drag is abandoned. A new position within A keeps the drag.
            held = task && task->column_id == card->source.column_id;
        } else if (const auto& column = session_.column()) {
            held = column_index(*columns, column->column_id) >= 0;
        }
    }
    if (held) return;
    // An abandoned drag never reaches land(), so the held state and the board's dragging flag are
    // cleared here.
    session_.abandon();
    pointer_held_ = false;
    view_.board().set_dragging(false);
    view_.invalidate();
    Q_EMIT changed();
    Q_EMIT ghost_changed();
}

// Cuts a running settle short and applies its drop at once; does nothing when the session has none
// to finish.
void BoardDrag::land_settling_drop() {
    const auto pending = session_.finish_settle();
    if (!pending) return;
    land(*pending);
    Q_EMIT changed();
    Q_EMIT ghost_changed();
}

bool BoardDrag::start_card_drag(const QString& task_id, double grab_x, double grab_y) {
    Board& board = view_.board();
    if (!board.loaded()) return false;
    // Comes before columns() is read, so that the source index below is taken after the earlier
    // move was handed to the board. The earlier drop stays landed even if this start is then
    // refused.
    land_settling_drop();
    const auto columns = board.columns();
    if (!columns) return false;
    const std::string id = task_id.toStdString();
    if (task_create::is_placeholder(id)) return false;  // not on the server yet: nothing to move
    const TaskPlace place = find_task(*columns, id);
    const sdk::Task* task = task_at(*columns, place);
    if (!task) return false;
    const int column = column_index(*columns, task->column_id);
    if (column < 0) return false;
    const auto& tasks = (*columns)[std::size_t(column)]->tasks;
    const auto at = std::find_if(tasks.begin(), tasks.end(), [&](const TaskPtr& t) { return t->id == id; });
    if (at == tasks.end()) return false;
    // A card without measured bounds cannot be dragged, as the ghost's size and start position
    // come from them.
    const drag::Bounds* bounds = view_.layout().geometry().card(id);
    if (!bounds) return false;
    const drag::GapKey source{task->column_id, std::size_t(at - tasks.begin())};
    // Source and target start out equal. The last pair is the pointer's place on the board, the
    // card's corner plus the grab point within it: a card at x 300 grabbed at 12 gives 312.
    settle::CardDrag drag{id, source, source, {bounds->width, bounds->height}, {float(grab_x), float(grab_y)},
                          {float(grab_x) + bounds->x, float(grab_y) + bounds->y}};
    return started(session_.start_card(std::move(drag), view_.scale(), view_.now()));
}

bool BoardDrag::start_column_drag(const QString& column_id, double grab_x, double grab_y) {
    Board& board = view_.board();
    if (!board.loaded()) return false;
    land_settling_drop();
    const auto columns = board.columns();
    if (!columns) return false;
    const std::string id = column_id.toStdString();
    const int index = column_index(*columns, id);
    if (index < 0) return false;
    const drag::Bounds* bounds = view_.layout().geometry().column(id);
    if (!bounds) return false;
    // As for a card, the target starts at the column's own index and the pointer is the corner
    // plus the grab point.
    settle::ColumnDrag drag{id, std::size_t(index), std::size_t(index), {bounds->width, bounds->height},
                            {float(grab_x), float(grab_y)}, {float(grab_x) + bounds->x, float(grab_y) + bounds->y}};
    return started(session_.start_column(std::move(drag), view_.scale(), view_.now()));
}

bool BoardDrag::started(const std::optional<settle::Drop>& pending) {
    // land() sets the board's dragging flag to false, so it has to run before the flag is set for
    // the new drag; the other way round the new drag would go on unmarked.
    if (pending) land(*pending);
    view_.composer().drop();
    view_.board().set_dragging(true);
    pointer_held_ = true;
    view_.invalidate();
    Q_EMIT changed();
    Q_EMIT ghost_changed();
    return true;
}

void BoardDrag::move(double x, double y) {
    const drag::Point p{float(x), float(y)};
    const auto& geometry = view_.layout().geometry();
    bool redraw = false;
    if (session_.card()) {
        const filters::FiltersModel& filters = view_.filter_model();
        redraw = session_.update_card(
            p, geometry, [this](std::string_view id) { return view_.column_task_ids(id); },
            [&filters](std::string_view id) { return filters.hides(std::string(id)); }, view_.scale(), view_.now());
    } else if (session_.column()) {
        const auto columns = view_.board().columns();
        // Without loaded columns the session is told there are 0 of them.
        redraw = session_.update_column(p, columns ? columns->size() : 0, geometry, view_.scale(), view_.now());
    }
    // A held card's frames lay out what its drag touches: a move asks for one, not for a whole
    // layout of the board.
    if (redraw) {
        view_.schedule_frame();
        Q_EMIT ghost_changed();
    }
}

void BoardDrag::release(bool over_board) {
    if (!session_.dragging()) return;
    // frame() passes this flag to the session, which is how a release outside the board is
    // noticed; the drag stays on until then.
    pointer_held_ = false;
    if (over_board) {
        // Only begins the settling: the board hears of the move when land() runs.
        session_.drop(view_.now());
        // The ghost settling into the gap shows the card as its target column will (in a done
        // column, without its priority); while held it showed the card as it was.
        if (session_.card() && session_.settling()) Q_EMIT changed();
    }
    // Released elsewhere: the next frame finds the press gone and flies the ghost back.
    view_.invalidate();
}

}  // namespace board
