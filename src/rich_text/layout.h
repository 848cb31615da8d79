#pragma once

// What the editor view reports of a painted block: its laid-out display text, the map between
// display and document offsets (inline atoms show a label in place of their 3-byte U+FFFC), and
// its bounds in window pixels. The editing actions and pointer handling read it; the view writes
// it on every paint.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace rich_text {

struct Point {
    float x = 0;
    float y = 0;
};

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// One logical line of the display text (the text split at "\n").
struct LayoutLine {
    size_t length = 0;       // bytes, without the "\n"
    size_t wrap_points = 0;  // a line with w wrap points takes w + 1 visual rows
};

// The UI framework's laid-out text of one block, in display offsets.
class TextLayout {
public:
    virtual ~TextLayout() = default;
    virtual const std::vector<LayoutLine>& lines() const = 0;
    virtual float line_height() const = 0;
    virtual size_t display_length() const = 0;
    // Window position (top-left of the character's visual row) of a display offset.
    virtual std::optional<Point> position_for(size_t display_offset) const = 0;
    // The character boundary of line `line` closest to (x, y), both relative to the line's
    // top-left: the row is y / line height, the boundary the one nearest to x in that row.
    // Returned as a byte offset within the line.
    virtual size_t closest_boundary(size_t line, float x, float y) const = 0;
    // The character of line `line` under (x, y) without snapping; none beyond the row's end.
    virtual std::optional<size_t> index_at(size_t line, float x, float y) const = 0;
};

struct DisplaySpan {
    size_t atom_offset = 0;    // document byte offset of the atom's U+FFFC
    size_t display_start = 0;  // byte offset of its label in the display text
    size_t display_len = 0;    // byte length of the label
};

struct DisplayMap {
    std::vector<DisplaySpan> spans;
    bool placeholder = false;  // the block shows the editor's placeholder text
};

struct BlockLayout {
    std::shared_ptr<const TextLayout> text;
    DisplayMap map;
    std::optional<Rect> bounds;
};

// Document offset -> display offset (clamped to the display text).
size_t display_offset(const BlockLayout& layout, size_t document_offset);
// Display offset -> document offset: a hit inside an atom's label snaps to the nearer side.
size_t document_offset(const DisplayMap& map, size_t display_offset);
// The document offset under a window point within one block; none without bounds.
std::optional<size_t> hit_test_block(const BlockLayout& layout, float x, float y);

}  // namespace rich_text
