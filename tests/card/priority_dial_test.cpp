/*
 * Checks the arithmetic behind the priority dial and its badge: the value under a pointer, the
 * place of the dial in a window, the press and move steps on an optional DialState, and the
 * colours, bars and ticks of a value. Tables hold one named case per row. Angles are in screen
 * coordinates with y down, from 135° clockwise over 270°, which leaves a gap at the bottom. The
 * last test ties both directions together by feeding the angle of each value from 0 to 10 back
 * through value_at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "board/card/priority_dial.h"

using priority_dial::DialState;

namespace {

// `dx` and `dy` are offsets from the centre, so a negative `dy` is up. The name becomes part of
// the gtest name: it must be unique and hold only letters, digits and underscores.
struct PointCase {
    const char* name;
    double dx, dy;
    std::int64_t value;
};

class ValueAt : public testing::TestWithParam<PointCase> {};

TEST_P(ValueAt, GivesThePriorityUnderThePointer) {
    const auto& c = GetParam();
    const QPointF center(200, 150);
    EXPECT_EQ(priority_dial::value_at(center, center + QPointF(c.dx, c.dy)), c.value) << c.name;
}

// Each value takes 27° of the arc. Left is 45° from the start, 45 / 27 = 1.67, so 2; up is 135°,
// so 5; right is 225°, 8.33, so 8. In the gap the nearer end wins, hence the jump from 10 to 0
// around straight down. The centre has no direction and reads as straight right.
INSTANTIATE_TEST_SUITE_P(Table, ValueAt, testing::Values(
    PointCase{"centre", 0, 0, 8},
    PointCase{"left", -40, 0, 2},
    PointCase{"up", 0, -40, 5},
    PointCase{"right", 40, 0, 8},
    PointCase{"just_right_of_straight_down", 0.5, 40, 10},
    PointCase{"just_left_of_straight_down", -0.5, 40, 0},
    PointCase{"lower_left_start", -40, 40, 0},
    PointCase{"lower_right_end", 40, 40, 10},
    PointCase{"far_away_up", 0, -1e7, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueAt, SweepOverTheArcStepsByOneAndCoversEveryValue) {
    const QPointF center(0, 0);
    std::int64_t last = 0;
    // Counts samples, ten to a degree, hence the division by 10 below.
    std::vector<int> degrees_per_value(11, 0);
    // Clockwise in screen coordinates (y down) from the start at 135° for 270°.
    for (int tenth = 0; tenth <= 2700; ++tenth) {
        const double angle = (135.0 + tenth / 10.0) * M_PI / 180.0;
        const auto value = priority_dial::value_at(center, {100 * std::cos(angle), 100 * std::sin(angle)});
        // With `last` starting at 0 and ending at 10, these two checks leave no room for a skipped
        // value or a step back.
        EXPECT_GE(value, last);
        EXPECT_LE(value - last, 1);
        last = value;
        ++degrees_per_value[std::size_t(value)];
    }
    EXPECT_EQ(last, 10);
    // Each inner value spans 27°, the two ends half of that.
    EXPECT_NEAR(degrees_per_value[0] / 10.0, 13.5, 0.2);
    // 5 owns half a step on each side of its angle, from 121.5° to 148.5° after the start.
    EXPECT_NEAR(degrees_per_value[5] / 10.0, 27.0, 0.2);
    EXPECT_NEAR(degrees_per_value[10] / 10.0, 13.5, 0.2);
}

// Converting NaN to an integer is undefined in C++, so it has to be caught before the angle
// becomes a value.
TEST(ValueAt, ANaNPointerGivesZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(priority_dial::value_at({0, 0}, {nan, 3}), 0);
}

struct ClampCase {
    const char* name;
    QPointF click;
    QSizeF window;
    float scale;
    QPointF center;
};

class ClampCenter : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampCenter, KeepsTheDialInsideTheWindow) {
    const auto& c = GetParam();
    const auto center = priority_dial::clamp_center(c.click, c.window, c.scale);
    EXPECT_DOUBLE_EQ(center.x(), c.center.x()) << c.name;
    EXPECT_DOUBLE_EQ(center.y(), c.center.y()) << c.name;
}

// At scale 1 the centre keeps 82 from the edges: 795 in a width of 800 becomes 718. The margin
// scales too, 82 * 1.5 = 123. In the 150 wide window the limits cross, 82 against 68, and the left
// one wins.
INSTANTIATE_TEST_SUITE_P(Table, ClampCenter, testing::Values(
    ClampCase{"inside", {300, 200}, {800, 600}, 1, {300, 200}},
    ClampCase{"near_left_edge", {10, 200}, {800, 600}, 1, {82, 200}},
    ClampCase{"near_bottom_right", {795, 590}, {800, 600}, 1, {718, 518}},
    ClampCase{"scaled", {10, 10}, {800, 600}, 1.5f, {123, 123}},
    ClampCase{"narrower_than_the_dial", {100, 10}, {150, 600}, 1, {82, 82}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dial, PressAndMoveFollowThePointerOnlyWhileOpenAndDragging) {
    std::optional<DialState> dial;
    // An empty optional is a closed dial; a press is refused and must not open it.
    EXPECT_FALSE(priority_dial::press(dial, {0, 0}));
    EXPECT_FALSE(dial);

    dial = DialState{{100, 100}, 3, false};
    EXPECT_FALSE(priority_dial::move(dial, {60, 100}, false));  // not dragging yet
    EXPECT_EQ(dial->value, 3);

    EXPECT_TRUE(priority_dial::press(dial, {100, 60}));  // straight up
    EXPECT_TRUE(dial->dragging);
    EXPECT_EQ(dial->value, 5);

    // The panel redraws on every move, the board only when the value changes.
    EXPECT_TRUE(priority_dial::move(dial, {100, 61}, false));
    // With true as the last argument, move reports only a changed value: (100, 61) still reads as
    // 5. (60, 100) is straight left and gives 2.
    EXPECT_FALSE(priority_dial::move(dial, {100, 61}, true));
    EXPECT_TRUE(priority_dial::move(dial, {60, 100}, true));
    EXPECT_EQ(dial->value, 2);
}

struct BadgeCase {
    std::int64_t value;
    int lit;
    const char* light_fg;
    const char* light_bg;
    const char* dark_fg;
    const char* dark_bg;
};

class Badge : public testing::TestWithParam<BadgeCase> {};

TEST_P(Badge, BucketAndColoursFollowTheTables) {
    const auto& c = GetParam();
    EXPECT_EQ(priority_dial::bucket(c.value), c.lit);
    const auto light = priority_dial::badge_colors(c.value, false);
    const auto dark = priority_dial::badge_colors(c.value, true);
    // QColor::name writes lower-case hex, while the table has upper case.
    EXPECT_EQ(light.foreground.name(QColor::HexRgb).toUpper().toStdString(), c.light_fg);
    EXPECT_EQ(light.background.name(QColor::HexRgb).toUpper().toStdString(), c.light_bg);
    EXPECT_EQ(dark.foreground.name(QColor::HexRgb).toUpper().toStdString(), c.dark_fg);
    EXPECT_EQ(dark.background.name(QColor::HexRgb).toUpper().toStdString(), c.dark_bg);
}

// A value below 0 counts as 0. 0 and 3 share their colours and differ only in the number of lit
// bars.
INSTANTIATE_TEST_SUITE_P(Table, Badge, testing::Values(
    BadgeCase{-3, 0, "#545C6B", "#EEF0F4", "#AAB2C0", "#3A404C"},
    BadgeCase{0, 0, "#545C6B", "#EEF0F4", "#AAB2C0", "#3A404C"},
    BadgeCase{3, 1, "#545C6B", "#EEF0F4", "#AAB2C0", "#3A404C"},
    BadgeCase{4, 2, "#1D42C2", "#E9EEFD", "#CDD9FF", "#2B3964"},
    BadgeCase{8, 3, "#8F1F12", "#FDEAEA", "#FFDAD4", "#4D2422"},
    BadgeCase{10, 4, "#FFFFFF", "#C4321F", "#3D0C06", "#FF8F80"}));

TEST(Badge, BarsGrowByQuartersAndUnlitOnesAreFaint) {
    const QColor colour(10, 20, 30);
    const auto bars = priority_dial::bars(colour, 2, 2.4, 4.8 * 2.4);
    for (int i = 0; i < 4; ++i) {
        // Each bar adds 1.2 bar widths, so the fourth fills the height passed in: 4.8 * 2.4 =
        // 11.52.
        EXPECT_DOUBLE_EQ(bars[std::size_t(i)].height, (i + 1) * 1.2 * 2.4);
        EXPECT_NEAR(bars[std::size_t(i)].color.alphaF(), i < 2 ? 1.0 : 0.28, 0.01);
    }
}

TEST(Ring, LitTicksAndKnobAngle) {
    EXPECT_EQ(priority_dial::lit_ticks(0), 0);
    EXPECT_EQ(priority_dial::lit_ticks(7), 84);
    EXPECT_EQ(priority_dial::lit_ticks(10), 120);
    EXPECT_NEAR(priority_dial::angle_of(0), 3 * M_PI / 4, 1e-6);
    EXPECT_NEAR(priority_dial::angle_of(10), 3 * M_PI / 4 + 3 * M_PI / 2, 1e-6);
    // The knob of a value sits where that value is read back.
    for (std::int64_t v = 0; v <= 10; ++v) {
        // For 10 the angle is 405°, past a full turn; cosine and sine bring it back to the lower
        // right.
        const double a = priority_dial::angle_of(v);
        EXPECT_EQ(priority_dial::value_at({0, 0}, {50 * std::cos(a), 50 * std::sin(a)}), v);
    }
}

}  // namespace
