#pragma once

// The small pieces the relation views draw their rows from: the state of one half of a
// connector line and the mark of a row. The QML pieces beside this file (RelationRow.qml,
// StatusMark.qml, SectionHeading.qml) draw them; the view-models fill them in.

#include <cstdint>

namespace relations_parts {

// One segment of a connector line: Done in the green accent, Open in the muted foreground at
// 0.35 alpha, Neutral in the border colour, None not drawn.
enum class LineState : std::uint8_t { Done = 0, Open = 1, Neutral = 2, None = 255 };

// The leading mark of a relation row.
enum class RowMark : std::uint8_t {
    Open = 0,         // a hollow circle in the muted foreground colour
    OpenColored = 1,  // a hollow circle in the row's colour (its column's)
    Done = 2,         // a filled green dot
    Empty = 4,        // a small faint circle: nothing on this side
    ThisTask = 5,     // the diamond of the open task
    Heading = 6,      // no mark
};

// The chain joint of a neighbour's row: towards a Later block below, from an Earlier block
// above, or none.
enum class ChainKind : std::uint8_t { Later = 0, Earlier = 1, None = 2 };

constexpr int number(LineState state) { return static_cast<int>(state); }
constexpr int number(RowMark mark) { return static_cast<int>(mark); }

}  // namespace relations_parts
