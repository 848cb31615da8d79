#pragma once

// The priority dial: a round control that sets a task's priority (0 to 10) by pressing and
// dragging, owned by the task panel and by the board, and the priority badge every view shows.
//
//   std::optional<priority_dial::DialState> dial;            absent: closed
//   dial = priority_dial::DialState{priority_dial::clamp_center(click, window, scale), priority};
//   priority_dial::press(dial, pointer);                      dragging, value under the pointer
//
// The arithmetic is done in 32-bit floats on purpose: the value at a pointer position must be
// the same wherever it is computed.

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>

namespace priority_dial {

// An open dial. Closed is no state at all.
struct DialState {
    QPointF center;  // window coordinates, logical pixels
    std::int64_t value = 0;
    bool dragging = false;  // between a press on the dial and its release
    bool operator==(const DialState&) const = default;
};

// The priority under a pointer: the arc starts at the lower left, runs clockwise over the top
// and ends at the lower right; the gap at the bottom snaps to the nearer end.
std::int64_t value_at(QPointF center, QPointF pointer);

// The centre of a dial opened at `position`: each coordinate kept 82 × scale from the window's
// edges (the dial is 148 × scale square), and at 82 × scale when the window is narrower.
QPointF clamp_center(QPointF position, QSizeF window, float scale);

// A press on the dial: dragging starts at the value under the pointer. False (nothing changed)
// while the dial is closed.
bool press(std::optional<DialState>& dial, QPointF pointer);
// A move while dragging: the value follows the pointer. Returns whether the owner redraws: the
// panel redraws on every move, the board (`only_on_change`) only when the value changed.
bool move(std::optional<DialState>& dial, QPointF pointer, bool only_on_change);

// Buckets of a value: 0 none (0 and below), 1 low (1–3), 2 medium (4–6), 3 high (7–8),
// 4 urgent (9 and above). The bucket is also the number of lit bars.
int bucket(std::int64_t value);

struct BadgeColors {
    QColor foreground;
    QColor background;
};
BadgeColors badge_colors(std::int64_t value, bool dark);

// Sizes of the two badges before the interface scale.
struct BadgeSize {
    double height;
    double text;
    double bar_width;
};
inline constexpr BadgeSize large_badge{30, 16, 3.2};
inline constexpr BadgeSize small_badge{20, 11, 2.4};

// The four bars of the glyph, lowest first: heights (i + 1) / 4 of `tallest`; unlit bars at
// 0.28 of the colour's alpha.
struct Bar {
    double width;
    double height;
    QColor color;
};
std::array<Bar, 4> bars(const QColor& color, int lit, double width, double tallest);

// The ring: 120 ticks from 3π/4 over 3π/2, round(12 × value) of them lit.
inline constexpr int tick_count = 120;
int lit_ticks(std::int64_t value);
// The angle of a value on the ring, in radians (y downwards), for the knob.
double angle_of(std::int64_t value);

}  // namespace priority_dial
