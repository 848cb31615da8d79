#pragma once

// The card list of one kanban column laid out without items: slot positions from the measured
// card heights (an estimate until a card was laid out), the spacing and the animated gaps, and
// which slots are close enough to the visible part to get a card item. Everything else is empty
// space in the list's content height, so a long column costs items only for what can be seen.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/drag.h"

namespace column {

// One task of the column as the list shows it (the dragged card is already left out).
struct SlotTask {
    std::string id;
    bool hidden = false;               // filtered out: takes no space, keeps its index
    std::optional<float> height;       // recorded card height
    // A task that has just arrived: the progress 0..1 of its arrival, over which the slot grows
    // to its height (cut at 180 × scale) and the gap below it to 8 × scale.
    std::optional<float> arrival;
};

struct LayoutInput {
    std::span<const SlotTask> shown;
    std::optional<float> list_height;           // the list's recorded visible height
    float scroll_offset = 0;                    // 0 at the top, negative further down
    std::optional<drag::Bounds> column_bounds;  // the column as last laid out in the row
    drag::Bounds viewport;                      // the board's horizontally scrolling area
    float scale = 1;
    // The animated gap at a slot index (0..shown.size()).
    std::function<float(std::size_t)> gap_size;
    // The running card drag's target index in this column, if it targets this column.
    std::optional<std::size_t> drag_target;
};

struct Slot {
    enum class Kind { Gap, Card };
    Kind kind = Kind::Card;
    std::size_t index = 0;  // slot index (gap) or index into shown (card)
    float y = 0;            // top inside the list content
    float height = 0;
};

struct Layout {
    std::vector<Slot> items;       // gaps and the cards to instantiate, top to bottom
    float content_height = 0;      // the list content's full height, bottom padding excluded
    std::size_t culled = 0;        // cards left as empty space
};

// The list's top padding (a quarter rem, not scaled).
inline constexpr float top_padding = 4;

Layout layout(const LayoutInput& input);

// Less than 240 × scale of content remains below the visible part. Offsets as Qt gives them:
// content_y ≥ 0 grows downwards.
bool wants_more(float content_y, float content_height, float view_height, float scale);

// A task arrived less than 400 ms ago (or its stamp lies ahead of now).
bool is_fresh(std::optional<animation::Instant> arrived, animation::Instant now);

// The progress 0..1 of a fresh task's arrival: linear over 280 ms, then 1 while it stays fresh;
// none once it is not fresh (or never arrived). A stamp ahead of now is at 0.
inline constexpr auto arrival_duration = std::chrono::milliseconds(280);
inline constexpr float arrival_max_height = 180;
std::optional<float> arrival_progress(std::optional<animation::Instant> arrived, animation::Instant now);
// The drawn height of a slot arriving at progress t: its card's height, at most 180 × t × scale.
float arrival_height(float card_height, float t, float scale);

// The strength 0..1 of the done hint over a column: the drop highlight's, while a card taken
// from another column targets this done column; 0 otherwise.
float done_hint_strength(bool is_done, bool card_dragging, bool from_elsewhere, bool targets_here, float highlight);

// The strength 0..1 of the empty-column text while a card drag may be opening the first gap.
float empty_text_strength(bool card_dragging, float first_gap, float drag_card_height, float scale);

// Ids of cards still being created on the server begin with this.
inline constexpr std::string_view pending_prefix = "pending:";
bool is_pending(std::string_view task_id);

}  // namespace column
