#pragma once

// The overview of a horizontally overflowing columns row: one block per laid-out column with a
// stripe per visible card (at most nine), and the frame of the part in view. Pressing scrolls
// the row there; dragging keeps scrolling while the button is held. Offsets here are the Parts'
// convention: 0 at the start, negative further in.

#include <cstddef>
#include <optional>
#include <vector>

namespace minimap {

// The columns row's scroll area as laid out.
struct Row {
    float visible_left = 0;   // window x of the visible part
    float visible_width = 0;
    float offset = 0;         // ≤ 0
    float max_offset = 0;     // ≥ 0
};

struct Metrics {
    float width = 0;
    float height = 0;
    float margin = 0;
    float ratio = 0;  // content pixels to minimap pixels
    float left = 0;   // window x of the minimap's left edge
};

// The row overflows by at least a pixel: only then is there a minimap.
bool shown(const Row& row);
Metrics metrics(const Row& row, float scale);

struct Block {
    float left = 0;
    float width = 0;
    std::size_t stripes = 0;
};
// A column laid out at window x `x` with width `width` holding `visible_tasks` visible tasks.
Block block(const Row& row, float scale, float x, float width, std::size_t visible_tasks);

struct FrameRect {
    float left = 0;
    float width = 0;
};
FrameRect frame(const Row& row, float scale);

// The offset that puts the frame's left edge at pointer x less `grab`, clamped to the row.
float scroll_to(const Row& row, float scale, float pointer_x, float grab);
// A press at `pointer_x`: the grab offset inside the frame (the frame's middle when the press
// lies outside it) and the offset to scroll to. None when there is no minimap.
struct Press {
    float grab = 0;
    float offset = 0;
};
std::optional<Press> press(const Row& row, float scale, float pointer_x);

}  // namespace minimap
