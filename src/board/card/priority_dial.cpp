/*
 * Turns pointer positions into priorities, and priorities into the angles, ticks, bars and colours
 * that draw them. The open dial belongs to the caller: press and move change it in place, both
 * through value_at, and a press must come first because move ignores a dial that is not dragging.
 * The other functions keep no state. bucket chooses the row of the colour tables, so its results
 * and the order of the rows must stay in step.
 */
#include "board/card/priority_dial.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/theme.h"

namespace priority_dial {

namespace {

constexpr float start_angle = 2.3561945f;   // 3π/4
constexpr float full_turn = 6.2831855f;     // 2π
constexpr float arc = 4.712389f;            // 3π/2
// The arc's 3π/2 plus half of the remaining π/2, measured from the start of the arc.
constexpr float snap_to_start = 5.4977875f; // 7π/4: the half of the gap next to the start

// Casting a NaN or an out-of-range float to an integer is undefined, so both are caught first. The
// upper test is >= because the largest int64 rounds up to 2^63 as a float, which no longer fits.
std::int64_t saturating(float value) {
    if (std::isnan(value)) return 0;
    if (value >= float(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    if (value <= float(std::numeric_limits<std::int64_t>::min()))
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

struct ColorRow {
    float fg[3];
    float bg[3];
};

// HSL, per bucket (none, low, medium, high, urgent).
constexpr ColorRow light_rows[5] = {
    {{0.6087f, 0.1204f, 0.3745f}, {0.6111f, 0.2143f, 0.9451f}},
    {{0.6087f, 0.1204f, 0.3745f}, {0.6111f, 0.2143f, 0.9451f}},
    {{0.6293f, 0.7399f, 0.4373f}, {0.6250f, 0.8333f, 0.9529f}},
    {{0.0173f, 0.7764f, 0.3157f}, {0.0000f, 0.8261f, 0.9549f}},
    {{0.0000f, 0.0000f, 1.0000f}, {0.0192f, 0.7269f, 0.4451f}},
};
constexpr ColorRow dark_rows[5] = {
    {{0.6061f, 0.1486f, 0.7098f}, {0.6111f, 0.1343f, 0.2627f}},
    {{0.6061f, 0.1486f, 0.7098f}, {0.6111f, 0.1343f, 0.2627f}},
    {{0.6267f, 1.0000f, 0.9020f}, {0.6257f, 0.3986f, 0.2804f}},
    {{0.0233f, 1.0000f, 0.9157f}, {0.0078f, 0.3874f, 0.2176f}},
    {{0.0182f, 0.8209f, 0.1314f}, {0.0197f, 1.0000f, 0.7510f}},
};

QColor hsl(const float (&c)[3]) { return QColor::fromHslF(c[0], c[1], c[2], 1.0f); }

}  // namespace

std::int64_t value_at(QPointF center, QPointF pointer) {
    const float dx = float(pointer.x()) - float(center.x());
    const float dy = float(pointer.y()) - float(center.y());
    // From here the angle counts from the start of the arc. Straight up, atan2 gives -π/2, which
    // becomes -5π/4 and, after the wrap below, 3π/4: half the arc, so the value is 5.
    float a = std::atan2(dy, dx) - start_angle;
    a = std::fmod(a, full_turn);
    // fmod keeps the sign of its argument, so a negative angle needs one more turn to land in 0 to
    // 2π.
    if (a < 0) a += full_turn;
    if (a > arc) a = a > snap_to_start ? 0.0f : arc;
    return saturating(std::round(a / arc * 10.0f));
}

QPointF clamp_center(QPointF position, QSizeF window, float scale) {
    const float margin = 82.0f * scale;
    auto clamp = [margin](double v, double extent) {
        // std::clamp needs low <= high. At scale 1 a window 400 wide allows 82 to 318; one 100
        // wide would give a high of 18, which is raised to 82.
        const float high = std::max(margin, float(extent) - margin);
        return double(std::clamp(float(v), margin, high));
    };
    return {clamp(position.x(), window.width()), clamp(position.y(), window.height())};
}

bool press(std::optional<DialState>& dial, QPointF pointer) {
    if (!dial) return false;
    dial->dragging = true;
    dial->value = value_at(dial->center, pointer);
    return true;
}

bool move(std::optional<DialState>& dial, QPointF pointer, bool only_on_change) {
    if (!dial || !dial->dragging) return false;
    const auto value = value_at(dial->center, pointer);
    if (only_on_change && value == dial->value) return false;
    dial->value = value;
    return true;
}

int bucket(std::int64_t value) {
    if (value <= 0) return 0;
    if (value <= 3) return 1;
    if (value <= 6) return 2;
    if (value <= 8) return 3;
    return 4;
}

BadgeColors badge_colors(std::int64_t value, bool dark) {
    const auto& row = (dark ? dark_rows : light_rows)[bucket(value)];
    return {hsl(row.fg), hsl(row.bg)};
}

std::array<Bar, 4> bars(const QColor& color, int lit, double width, double tallest) {
    std::array<Bar, 4> out;
    for (int i = 0; i < 4; ++i) {
        // With lit 2 and tallest 12 the heights are 3, 6, 9 and 12, the first two in full colour.
        // A lit of 0 or less fades them all, 4 or more none.
        out[std::size_t(i)] = {width, (i + 1) * 0.25 * tallest, i < lit ? color : kit::with_opacity(color, 0.28)};
    }
    return out;
}

int lit_ticks(std::int64_t value) {
    // Value 4 lights 48 ticks; 11 would give 132 and is held at 120.
    return int(std::clamp<std::int64_t>(std::llround(12.0 * double(value)), 0, tick_count));
}

double angle_of(std::int64_t value) {
    const double v = double(std::clamp<std::int64_t>(value, 0, 10));
    return double(start_angle) + v / 10.0 * double(arc);
}

}  // namespace priority_dial
