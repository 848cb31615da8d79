/*
 * Converts between window x, the row's scroll offset and minimap pixels, keeping no state. metrics
 * gives the shared ratio and left edge; block and frame multiply by that ratio, while scroll_to
 * divides by it to turn a pointer position back into an offset.
 */
#include "board/minimap.h"

#include <algorithm>

namespace minimap {

bool shown(const Row& row) { return row.max_offset >= 1.0f; }

Metrics metrics(const Row& row, float scale) {
    Metrics m;
    m.width = 168 * scale;
    m.height = 72 * scale;
    m.margin = 20 * scale;
    const float content = row.visible_width + row.max_offset;
    m.ratio = content > 0 ? m.width / content : 0.0f;
    m.left = row.visible_left + row.visible_width - m.margin - m.width;
    return m;
}

Block block(const Row& row, float scale, float x, float width, std::size_t visible_tasks) {
    const Metrics m = metrics(row, scale);
    // The offset is zero or negative, so subtracting it adds back the scrolled distance and the
    // block stays put while its column moves through the window.
    return Block{(x - row.visible_left - row.offset) * m.ratio, width * m.ratio, std::min<std::size_t>(9, visible_tasks)};
}

FrameRect frame(const Row& row, float scale) {
    const Metrics m = metrics(row, scale);
    return FrameRect{-row.offset * m.ratio, row.visible_width * m.ratio};
}

float scroll_to(const Row& row, float scale, float pointer_x, float grab) {
    if (!shown(row)) return row.offset;
    const Metrics m = metrics(row, scale);
    if (!(m.ratio > 0)) return row.offset;
    // With 1000 px visible, max_offset 1000, visible_left 0 and scale 1, the ratio is 0.084 and
    // left is 812: a pointer at 854 with no grab gives s = 500, so the offset is -500.
    const float s = std::max((pointer_x - m.left - grab) / m.ratio, 0.0f);
    return -std::min(s, row.max_offset);
}

std::optional<Press> press(const Row& row, float scale, float pointer_x) {
    if (!shown(row)) return std::nullopt;
    const Metrics m = metrics(row, scale);
    const FrameRect f = frame(row, scale);
    const float local = pointer_x - m.left;
    const float grab = (f.left <= local && local <= f.left + f.width) ? local - f.left : f.width * 0.5f;
    return Press{grab, scroll_to(row, scale, pointer_x, grab)};
}

}  // namespace minimap
