// Eased progress and transitions, the grip's stepping and the animation steps, without a window.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "animation.h"
#include "resize_grip.h"
#include "view_steps.h"

using namespace std::chrono_literals;
using animation::CubicBezier;
using animation::Instant;

namespace {

// Checks the time arithmetic behind the animations by passing every instant in, so nothing waits
// and no result depends on the machine's speed. Three layers are covered: the eased fraction and
// the transition built on it, the grip's step function that starts and reverses such transitions,
// and the plain functions that turn a progress into sizes and opacities. The first and last run
// from tables of named cases. The grip tests keep one state across calls, so their order within a
// test matters; all times are offsets from this instant.
const Instant t0 = Instant{} + 1000s;

// The ease curve at x = 0.25, 0.5 and 0.75, as browsers compute it.
constexpr float ease_quarter = 0.40851f;
// Also used for ways back: a run from 1 to 0 is at 1 − 0.8024 = 0.1976 halfway.
constexpr float ease_half = 0.80240f;
constexpr float ease_three_quarters = 0.96046f;

// `elapsed` is added to the start and may be negative, which stands for asking before the
// animation begins.
struct ProgressCase {
    const char* name;
    std::chrono::milliseconds elapsed;
    std::chrono::milliseconds duration;
    CubicBezier curve;
    bool low_vision;
    float expected;
};

class EasedProgress : public testing::TestWithParam<ProgressCase> {};

TEST_P(EasedProgress, FollowsTheCurveOverTheElapsedFraction) {
    const auto& c = GetParam();
    const float progress = animation::eased_progress(t0, c.duration, c.curve, t0 + c.elapsed, c.low_vision);
    // The tolerance covers the expected values' rounding to five digits.
    EXPECT_NEAR(progress, c.expected, 1e-3) << c.name;
    // The bounds are checked without tolerance, since EXPECT_NEAR alone would accept a value
    // slightly above 1.
    EXPECT_GE(progress, 0.0f);
    EXPECT_LE(progress, 1.0f);
}

// Fixes the edge cases as well as the curve. A zero duration counts as finished at once, even with
// no time elapsed, where a plain division would be 0 / 0. Times outside the run are held at 0 or
// 1. Low vision gives 1 even before the start, so it takes precedence over the clock.
INSTANTIATE_TEST_SUITE_P(Table, EasedProgress, testing::Values(
    ProgressCase{"before_start", -50ms, 200ms, animation::ease, false, 0.0f},
    ProgressCase{"at_start", 0ms, 200ms, animation::ease, false, 0.0f},
    ProgressCase{"zero_duration", 0ms, 0ms, animation::ease, false, 1.0f},
    ProgressCase{"zero_duration_later", 5s, 0ms, animation::linear, false, 1.0f},
    ProgressCase{"linear_halfway", 100ms, 200ms, animation::linear, false, 0.5f},
    ProgressCase{"ease_quarter", 50ms, 200ms, animation::ease, false, ease_quarter},
    ProgressCase{"ease_halfway", 100ms, 200ms, animation::ease, false, ease_half},
    ProgressCase{"ease_three_quarters", 150ms, 200ms, animation::ease, false, ease_three_quarters},
    ProgressCase{"ease_out_halfway", 500ms, 1000ms, CubicBezier{0.2f, 0.0f, 0.0f, 1.0f}, false, 0.87783f},
    ProgressCase{"at_end", 200ms, 200ms, animation::ease, false, 1.0f},
    ProgressCase{"clamped_after_end", 10s, 200ms, animation::ease, false, 1.0f},
    ProgressCase{"low_vision_before_start", -50ms, 200ms, animation::ease, true, 1.0f},
    ProgressCase{"low_vision_at_start", 0ms, 200ms, animation::ease, true, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A transition that has nothing left to do must report that it is not running, because the grip
// uses this to stop asking for frames.
TEST(Transition, MovesBetweenItsValuesAndRunsOnlyWhileTimeAndDistanceRemain) {
    const animation::Transition fading{t0, 200ms, animation::ease, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(fading.value_at(t0, false), 1.0f);
    EXPECT_NEAR(fading.value_at(t0 + 100ms, false), 1.0f - ease_half, 1e-3);
    EXPECT_FLOAT_EQ(fading.value_at(t0 + 300ms, false), 0.0f);
    // In low vision the end value holds from the first instant on.
    EXPECT_FLOAT_EQ(fading.value_at(t0, true), 0.0f);

    EXPECT_TRUE(fading.running_at(t0));
    EXPECT_TRUE(fading.running_at(t0 + 199ms));
    // The end is exclusive: at exactly 200 ms the value is final and no further frame is needed.
    EXPECT_FALSE(fading.running_at(t0 + 200ms));

    // Equal ends never run, even in the middle of the duration.
    const animation::Transition standing{t0, 200ms, animation::ease, 0.5f, 0.5f};
    EXPECT_FALSE(standing.running_at(t0 + 10ms));
    const animation::Transition instant{t0, 0ms, animation::ease, 0.0f, 1.0f};
    EXPECT_FALSE(instant.running_at(t0));
}

// The grip's state machine with explicit instants.
class GripStep : public testing::Test {
protected:
    // Carries the state from one step to the next: step() changes it when the target changes, so a
    // test calls at() with times that do not go back.
    resize_grip::Grip grip;
    resize_grip::Frame at(std::chrono::milliseconds ms, bool active = false, bool low_vision = false) {
        return resize_grip::step(grip, active, t0 + ms, low_vision);
    }
};

TEST_F(GripStep, RestsInvisibleWithoutAskingForFrames) {
    // The last instant tried is far past a 200 ms run that starts here, so neither the start nor
    // the end of such a run may show the pill.
    grip.transition.start = t0;
    for (std::chrono::milliseconds ms : {0ms, 16ms, 1000ms}) {
        const auto frame = at(ms);
        EXPECT_FLOAT_EQ(frame.value, 0.0f);
        EXPECT_FALSE(frame.running);
    }
}

// The first step after the hover flag is set starts the transition, so its value is still 0
// although it already runs. The later steps are measured from that instant.
TEST_F(GripStep, HoverShowsThePillIn200Milliseconds) {
    grip.hovered = true;
    auto frame = at(0ms);
    EXPECT_FLOAT_EQ(frame.value, 0.0f);
    EXPECT_TRUE(frame.running);
    frame = at(100ms);
    EXPECT_NEAR(frame.value, ease_half, 1e-3);
    EXPECT_TRUE(frame.running);
    frame = at(200ms);
    EXPECT_FLOAT_EQ(frame.value, 1.0f);
    EXPECT_FALSE(frame.running);
    EXPECT_FLOAT_EQ(resize_grip::pill_height(frame.value), 56.0f);
}

// Steps twice at 100 ms: once still hovered, once after leaving. The second call turns the
// transition round at 0.802, and 100 ms later the value is 0.802 × 0.198, about 0.159. The way
// back lasts its own 200 ms, up to 300 ms.
TEST_F(GripStep, LeavingHalfwayReversesFromTheCurrentValue) {
    grip.hovered = true;
    at(0ms);
    const float reached = at(100ms).value;
    grip.hovered = false;
    auto frame = at(100ms);
    EXPECT_FLOAT_EQ(frame.value, reached);  // no jump to 1 or 0
    EXPECT_FLOAT_EQ(grip.transition.from, reached);
    EXPECT_FLOAT_EQ(grip.transition.to, 0.0f);
    frame = at(200ms);
    EXPECT_NEAR(frame.value, reached * (1.0f - ease_half), 1e-3);
    frame = at(300ms);
    EXPECT_FLOAT_EQ(frame.value, 0.0f);
    EXPECT_FALSE(frame.running);
}

// The target depends on hover or activity, so losing the hover alone starts nothing.
TEST_F(GripStep, ActiveOwnerKeepsThePillAfterThePointerLeaves) {
    grip.hovered = true;
    at(0ms, true);
    at(200ms, true);
    grip.hovered = false;
    auto frame = at(250ms, true);
    EXPECT_FLOAT_EQ(frame.value, 1.0f);
    EXPECT_FALSE(frame.running);
    frame = at(1s, true);
    EXPECT_FLOAT_EQ(frame.value, 1.0f);
    // The drag ends: now it fades.
    at(1s, false);
    // The step before this, at 1 s without activity, is what begins the fade; 100 ms later it is
    // halfway, at 0.1976. Without that step the fade would only start here.
    frame = at(1100ms, false);
    EXPECT_NEAR(frame.value, 1.0f - ease_half, 1e-3);
}

// Both directions finish within the very step that sees the change, whatever the time between
// them.
TEST_F(GripStep, LowVisionJumpsAtOnce) {
    grip.hovered = true;
    auto frame = at(0ms, false, true);
    EXPECT_FLOAT_EQ(frame.value, 1.0f);
    EXPECT_FALSE(frame.running);
    grip.hovered = false;
    frame = at(5ms, false, true);
    EXPECT_FLOAT_EQ(frame.value, 0.0f);
    EXPECT_FALSE(frame.running);
}

// One progress and scale with the result of every step function, so that a row shows all styles at
// the same moment.
struct StepCase {
    const char* name;
    double p;
    double scale;
    view_steps::FreshCard fresh;
    double fade_in;
    double fade_out;
    double bar_left;
};

class ViewStep : public testing::TestWithParam<StepCase> {};

// The fades take no scale: opacities stay within 0 and 1 on any interface size, while heights,
// margins and positions grow with it.
TEST_P(ViewStep, StylesAtProgress) {
    const auto& c = GetParam();
    const auto fresh = view_steps::fresh_card(c.p, c.scale);
    EXPECT_DOUBLE_EQ(fresh.max_height, c.fresh.max_height);
    EXPECT_DOUBLE_EQ(fresh.bottom_margin, c.fresh.bottom_margin);
    EXPECT_DOUBLE_EQ(fresh.opacity, c.fresh.opacity);
    EXPECT_DOUBLE_EQ(view_steps::fade_in(c.p), c.fade_in);
    EXPECT_DOUBLE_EQ(view_steps::fade_out(c.p), c.fade_out);
    EXPECT_DOUBLE_EQ(view_steps::sliding_bar_left(c.p, c.scale), c.bar_left);
}

// All values are linear in the progress. At 0.25 the card has 180 × 0.25 = 45 of its height and 8
// × 0.25 = 2 of its margin, and the bar is at −90 + 330 × 0.25 = −7.5. With scale 1.5 the halfway
// lengths 90, 4 and 75 become 135, 6 and 112.5.
INSTANTIATE_TEST_SUITE_P(Table, ViewStep, testing::Values(
    // The bar starts wholly left of the 240-wide track and ends wholly right of it.
    StepCase{"start", 0.0, 1.0, {0.0, 0.0, 0.0}, 0.0, 1.0, -90.0},
    StepCase{"quarter", 0.25, 1.0, {45.0, 2.0, 0.25}, 0.25, 0.75, -7.5},
    StepCase{"half", 0.5, 1.0, {90.0, 4.0, 0.5}, 0.5, 0.5, 75.0},
    StepCase{"end", 1.0, 1.0, {180.0, 8.0, 1.0}, 1.0, 0.0, 240.0},
    StepCase{"half_scaled", 0.5, 1.5, {135.0, 6.0, 0.5}, 0.5, 0.5, 112.5},
    StepCase{"end_scaled", 1.0, 2.0, {360.0, 16.0, 1.0}, 1.0, 0.0, 480.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
