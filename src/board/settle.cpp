/*
 * Runs the drag of a card or a column from pick-up to landing. A start call stores what is
 * dragged, updates move its target, and a drop or cancel begins the settle animation; once that
 * has run its time, frame() hands the finished Drop to the caller. A set settle_start_ marks the
 * animation, during which updates and further drops are refused. A new drag may start meanwhile,
 * and its start call then returns the earlier Drop, which the caller must still process.
 */
#include "board/settle.h"

namespace settle {

// Counts only the gaps before index, so index 0 gives 0.
float gaps_before(std::size_t index, const std::function<float(std::size_t)>& gaps) {
    float sum = 0;
    for (std::size_t i = 0; i < index; ++i) sum += gaps(i);
    return sum;
}

drag::Point column_gap_origin(float first_column_x, float top, std::size_t index, float scale,
                              const std::function<float(std::size_t)>& gaps) {
    // At scale 1 with the first column at 20 and no open gaps, index 2 gives 20 + 2 * 312 = 644.
    return {first_column_x + float(index) * (300 * scale + 12 * scale) + gaps_before(index, gaps), top};
}

std::optional<Drop> DragSession::take_settled() {
    if (!settle_start_) return std::nullopt;
    settle_start_.reset();
    gaps_.clear();
    Drop drop{std::move(card_), std::move(column_)};
    // Moving out of an optional leaves it engaged, so both must be reset or the drag would seem to
    // go on.
    card_.reset();
    column_.reset();
    return drop;
}

std::optional<Drop> DragSession::start_card(CardDrag drag, float scale, Instant now) {
    // Must come before the gaps are set up, since taking a settled drag clears them.
    auto pending = take_settled();
    gaps_.reset(drag.source, drag.size.height + 8 * scale, now);
    drag.target = drag.source;
    card_ = std::move(drag);
    return pending;
}

std::optional<Drop> DragSession::start_column(ColumnDrag drag, float scale, Instant now) {
    auto pending = take_settled();
    // Gaps between columns use a key with an empty column id, and the index is the column's slot.
    gaps_.reset(drag::GapKey{{}, drag.source}, drag.size.width + 12 * scale, now);
    drag.target = drag.source;
    // Kept for settle_position, which is given no scale and needs the height at which the column
    // was picked up.
    column_top_ = drag.pointer.y - drag.grab.y;
    column_scale_ = scale;
    column_ = std::move(drag);
    return pending;
}

bool DragSession::update_card(drag::Point pointer, const drag::DragGeometry& geometry, const ColumnTasks& tasks,
                              const IsHidden& hidden, float scale, Instant now) {
    if (!card_ || settle_start_) return false;
    card_->pointer = pointer;
    // A pointer over no column keeps the card aimed at its current one.
    std::string column_id = drag::column_at(geometry, pointer.x).value_or(card_->target.column_id);
    const auto ids = tasks(column_id);
    if (!ids) return false;

    std::vector<drag::OtherCard> others;
    others.reserve(ids->size());
    for (const auto& id : *ids) {
        // The dragged card is left out, so the index is a position among the other cards.
        if (id == card_->task_id) continue;
        const drag::Bounds* bounds = geometry.card(id);
        others.push_back({bounds ? std::optional<float>(bounds->height) : std::nullopt, hidden && hidden(id)});
    }
    // The card's centre decides, not the pointer: pointer 200, grab 10 and height 60 give 220.
    const float centre = pointer.y - card_->grab.y + card_->size.height / 2;
    const std::size_t index =
        drag::card_drop_index(others, geometry.list_top(column_id).value_or(0.0f), centre, scale);

    if (column_id != card_->target.column_id) {
        highlight_.move_to(column_id, now);
    } else if (index == card_->target.index) {
        // Same column and same slot: the update counts as handled, but the gap animation is not
        // restarted.
        return true;
    }
    drag::GapKey target{std::move(column_id), index};
    gaps_.retarget(target, card_->size.height + 8 * scale, now);
    card_->target = std::move(target);
    return true;
}

bool DragSession::update_column(drag::Point pointer, std::size_t column_count, const drag::DragGeometry& geometry,
                                float scale, Instant now) {
    if (!column_ || settle_start_) return false;
    column_->pointer = pointer;
    // Keeps the unsigned count from wrapping round when there are no columns.
    const std::size_t others = column_count > 0 ? column_count - 1 : 0;
    const float centre = pointer.x - column_->grab.x + column_->size.width / 2;
    const std::size_t index = drag::column_slot_index(others, geometry.first_column_x, centre, scale);
    if (index != column_->target) {
        gaps_.retarget(drag::GapKey{{}, index}, column_->size.width + 12 * scale, now);
        column_->target = index;
    }
    return true;
}

void DragSession::start_settle(Instant now) {
    // Without a card, a column is assumed, so callers check dragging() first.
    if (card_) {
        settle_origin_ = {card_->pointer.x - card_->grab.x, card_->pointer.y - card_->grab.y};
    } else {
        settle_origin_ = {column_->pointer.x - column_->grab.x, column_->pointer.y - column_->grab.y};
    }
    settle_start_ = now;
    highlight_.retire();
}

void DragSession::drop(Instant now) {
    if (!dragging() || settle_start_) return;
    start_settle(now);
}

// Ends the drag at once, with no animation and no Drop to collect.
void DragSession::abandon() {
    card_.reset();
    column_.reset();
    settle_start_.reset();
    gaps_.clear();
}

void DragSession::cancel(float scale, Instant now) {
    if (!dragging() || settle_start_) return;
    if (card_) {
        // The target returns to the source, so the Drop that follows names the starting place.
        card_->target = card_->source;
        gaps_.retarget(card_->source, card_->size.height + 8 * scale, now);
    }
    if (column_) {
        column_->target = column_->source;
        gaps_.retarget(drag::GapKey{{}, column_->source}, column_->size.width + 12 * scale, now);
    }
    start_settle(now);
}

Frame DragSession::frame(Instant now, bool pointer_held, const drag::DragGeometry& geometry, float scale,
                         bool other_reasons) {
    Frame frame;
    // A pointer released without a drop cancels the drag. That starts the settle, so the
    // auto-scroll below is already skipped in this frame.
    if (dragging() && !settle_start_ && !pointer_held) {
        cancel(scale, now);
        frame.cancelled = true;
    }
    if (dragging() && !settle_start_) {
        if (card_) {
            if (const drag::Bounds* area = geometry.list_area(card_->target.column_id)) {
                frame.list_scroll_step = drag::vertical_auto_scroll(*area, card_->pointer.y - card_->grab.y,
                                                                    card_->size.height);
            }
            frame.columns_scroll_step = drag::horizontal_auto_scroll(geometry.viewport, card_->pointer.x);
        } else {
            frame.columns_scroll_step = drag::horizontal_auto_scroll(geometry.viewport, column_->pointer.x);
        }
    }
    if (settle_start_ && drag::elapsed_fraction(*settle_start_, settle_duration, now) >= 1.0f) {
        // Empties the card, column and gaps before wants_frame is worked out from them.
        frame.finished = take_settled();
    }
    frame.highlight_expired = highlight_.expire(now);
    frame.wants_frame = dragging() || gaps_.animating(now) || highlight_.previous.has_value() || other_reasons;
    return frame;
}

std::optional<drag::Point> DragSession::settle_position(const drag::DragGeometry& geometry, Instant now) const {
    if (!settle_start_ || !dragging()) return std::nullopt;
    // If the card's gap has no known position, the target is the origin and the card stays where
    // it is. For a column, the gaps are measured at this moment, so the target follows them as
    // they animate.
    const drag::Point target =
        card_ ? geometry.gap_origin(card_->target).value_or(settle_origin_)
              : column_gap_origin(geometry.first_column_x, column_top_, column_->target, column_scale_,
                                  [&](std::size_t i) { return gaps_.size_at(drag::GapKey{{}, i}, now); });
    const float eased = drag::ease_out_cubic(drag::elapsed_fraction(*settle_start_, settle_duration, now));
    // From 100 to 200 with an eased value of 0.875, the position is 187.5.
    return drag::Point{settle_origin_.x + (target.x - settle_origin_.x) * eased,
                       settle_origin_.y + (target.y - settle_origin_.y) * eased};
}

std::optional<drag::Point> DragSession::ghost_position() const {
    if (card_) return drag::Point{card_->pointer.x - card_->grab.x, card_->pointer.y - card_->grab.y};
    if (column_) return drag::Point{column_->pointer.x - column_->grab.x, column_->pointer.y - column_->grab.y};
    return std::nullopt;
}

}  // namespace settle
