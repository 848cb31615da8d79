/*
 * Translates between document offsets, where an atom takes 3 bytes, and display offsets, where it
 * takes its label's length. Pointer hits go from a window point to a logical line, then to a
 * display offset, and last through document_offset. Both translations stop at the first span at or
 * past the offset, so the spans must be in ascending order.
 */
#include "rich_text/layout.h"

#include <algorithm>

namespace rich_text {

size_t display_offset(const BlockLayout& layout, size_t o) {
    if (layout.map.placeholder) return 0;
    size_t d = o;
    for (const DisplaySpan& span : layout.map.spans) {
        if (span.atom_offset >= o) break;
        // For an atom at 2 with a 5-byte label, document offset 5 becomes 5 + 5 - 3 = 7.
        d = d + span.display_len - 3;
    }
    const size_t length = layout.text ? layout.text->display_length() : d;
    return std::min(d, length);
}

size_t document_offset(const DisplayMap& map, size_t d) {
    if (map.placeholder) return 0;
    size_t shift = 0;
    for (const DisplaySpan& span : map.spans) {
        if (span.display_start >= d) break;
        const size_t end = span.display_start + span.display_len;
        // With the same atom, display offset 3 snaps to 2 and offset 4 to 5, so no result falls
        // inside the U+FFFC.
        if (d < end) return d - span.display_start < span.display_len / 2 ? span.atom_offset : span.atom_offset + 3;
        shift += span.display_len - 3;
    }
    return d - shift;
}

std::optional<size_t> hit_test_block(const BlockLayout& layout, float x, float y) {
    if (!layout.bounds || !layout.text) return std::nullopt;
    const Rect& bounds = *layout.bounds;
    const TextLayout& text = *layout.text;
    const auto& lines = text.lines();
    size_t d = 0;
    if (!lines.empty()) {
        const float line_height = text.line_height();
        float top = bounds.y;
        size_t start = 0;
        size_t chosen = lines.size() - 1;
        float chosen_top = top;
        size_t chosen_start = 0;
        bool found = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const float height = static_cast<float>(lines[i].wrap_points + 1) * line_height;
            if (!found && top + height > y) {
                chosen = i;
                chosen_top = top;
                chosen_start = start;
                found = true;
            }
            if (!found && i + 1 == lines.size()) {
                chosen_top = top;
                chosen_start = start;
            }
            top += height;
            start += lines[i].length + 1;
        }
        const float height = static_cast<float>(lines[chosen].wrap_points + 1) * line_height;
        // A point above or below the block is pulled into its first or last row.
        const float local_y = std::clamp(y - chosen_top, 0.0f, std::max(0.0f, height - 1));
        d = chosen_start + text.closest_boundary(chosen, x - bounds.x, local_y);
    }
    return document_offset(layout.map, d);
}

}  // namespace rich_text
