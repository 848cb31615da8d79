#pragma once

// The state of the board's two drags from the press to the applied drop: the card or column
// held, the drop highlight, the animated gaps, and the 0.2 s settle of the ghost into its slot
// (or back to its own slot when released outside the board). The board view owns one session,
// feeds it pointer moves and its frame clock, and applies the drop it hands back.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/drag.h"

namespace settle {

using drag::Instant;

struct Size {
    float width = 0;
    float height = 0;
};

struct CardDrag {
    std::string task_id;
    drag::GapKey source;  // column id, index among all the column's tasks (hidden ones too)
    drag::GapKey target;  // index among the target column's tasks without this one
    Size size;
    drag::Point grab;     // pointer offset inside the card at the press
    drag::Point pointer;  // last pointer position, window coordinates
};

struct ColumnDrag {
    std::string column_id;
    std::size_t source = 0;
    std::size_t target = 0;  // among the columns without this one
    Size size;
    drag::Point grab;
    drag::Point pointer;
};

// What a finished settle hands to the board: a move only where the slot changed.
struct Drop {
    std::optional<CardDrag> card;
    std::optional<ColumnDrag> column;
    bool moves_card() const { return card && card->target != card->source; }
    bool moves_column() const { return column && column->target != column->source; }
};

// The target column's tasks in order, by id, or none when the board is not loaded or does not
// hold the column.
using ColumnTasks = std::function<std::optional<std::vector<std::string>>(std::string_view column_id)>;
using IsHidden = std::function<bool(std::string_view task_id)>;

// The sum of the column gaps at slot indexes below `index`; `gaps` gives the open size of the
// gap at a slot index.
float gaps_before(std::size_t index, const std::function<float(std::size_t)>& gaps);

// Where the column gap at `index` begins: the row lays the columns out without the held one in
// 300 × scale slots 12 × scale apart from `first_column_x`, and every gap before this one pushes
// it further right. `top` is the row's top.
drag::Point column_gap_origin(float first_column_x, float top, std::size_t index, float scale,
                              const std::function<float(std::size_t)>& gaps);

// The outcome of one frame's passes.
struct Frame {
    bool cancelled = false;           // a drag was released outside the board: it flies back
    float columns_scroll_step = 0;    // horizontal auto-scroll of the columns row
    float list_scroll_step = 0;       // vertical auto-scroll of the target column's card list
    std::optional<Drop> finished;     // the settle ended: apply this drop
    bool highlight_expired = false;
    bool wants_frame = false;         // a drag exists or an animation runs
};

class DragSession {
public:
    static constexpr auto settle_duration = std::chrono::milliseconds(200);

    const std::optional<CardDrag>& card() const { return card_; }
    const std::optional<ColumnDrag>& column() const { return column_; }
    bool dragging() const { return card_ || column_; }
    bool settling() const { return settle_start_.has_value(); }
    const drag::GapAnimations& gaps() const { return gaps_; }
    const drag::DropHighlight& highlight() const { return highlight_; }

    // Ends a settle that still runs at once: the drop to apply, or nothing. A new drag calls it
    // first, so that what it grabs is found where that drop leaves it.
    std::optional<Drop> finish_settle() { return take_settled(); }

    // A card drag begins with its slot open at full size at once. A drag begun while a drop is
    // still settling first finishes that drop: it is handed back to be applied.
    std::optional<Drop> start_card(CardDrag drag, float scale, Instant now);
    std::optional<Drop> start_column(ColumnDrag drag, float scale, Instant now);

    // A pointer move during a card drag. Returns whether the view should redraw.
    bool update_card(drag::Point pointer, const drag::DragGeometry& geometry, const ColumnTasks& tasks,
                     const IsHidden& hidden, float scale, Instant now);
    // A pointer move during a column drag over `column_count` board columns.
    bool update_column(drag::Point pointer, std::size_t column_count, const drag::DragGeometry& geometry,
                       float scale, Instant now);

    // Released over the board: the ghost settles into the target slot.
    void drop(Instant now);
    // Released elsewhere or the grab was taken away: the target turns back to the source and the
    // ghost settles there.
    void cancel(float scale, Instant now);
    // What the drag held left the board: the session ends at once, with no settle, no gap and
    // no drop to apply.
    void abandon();

    // The frame passes in their order: a drag whose pointer is no longer held flies back, edge
    // auto-scroll, the end of the settle, the expiry of the previous highlight. `pointer_held`
    // says whether the drag's press still lasts; `other_reasons` adds the view's own reasons for
    // another frame (overlay, relatives reveal).
    Frame frame(Instant now, bool pointer_held, const drag::DragGeometry& geometry, float scale,
                bool other_reasons = false);

    // The ghost's top-left corner during the settle: from where it was released toward the
    // origin of its target gap (or staying put when a card's gap was never laid out). A column's
    // gap is not an item of the row: its origin is worked out from the row's slots.
    std::optional<drag::Point> settle_position(const drag::DragGeometry& geometry, Instant now) const;
    // The ghost's top-left corner while held.
    std::optional<drag::Point> ghost_position() const;

private:
    std::optional<Drop> take_settled();
    void start_settle(Instant now);

    std::optional<CardDrag> card_;
    std::optional<ColumnDrag> column_;
    std::optional<Instant> settle_start_;
    drag::Point settle_origin_;
    float column_top_ = 0;  // the held column's top when it was grabbed
    float column_scale_ = 1;
    drag::GapAnimations gaps_;
    drag::DropHighlight highlight_;
};

}  // namespace settle
