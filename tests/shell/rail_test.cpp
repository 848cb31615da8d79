// The rail's width animation, label fades, handle drag and its cooperation with the task panel,
// on a fake clock.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <vector>

#include "shell/rail.h"

using namespace std::chrono_literals;
using shell::OverlayState;
using shell::Rail;

namespace {

// Drives a rail that switches between 64 and 240 wide by moving a clock by hand and reading its
// width, label opacity and target at chosen instants. The fixture's callbacks read its own fields,
// and each preference the rail saves is appended to a list the tests compare. The panel fixture
// builds on this and adds up the panel's left edge from rail, base and shift, so the overlay tests
// check where the panel would stand on screen. The callbacks capture the fixture's address, so a
// fixture must be declared before its rail and must not move.
struct Fixture {
    animation::Instant now = animation::Instant{} + 1000s;
    bool low_vision = false;
    double scale = 1.0;
    // Values given to save_expanded in order, so a repeated save shows up as well as a missing
    // one.
    std::vector<bool> saved;

    Rail::Services services() {
        Rail::Services s;
        s.clock = [this] { return now; };
        s.low_vision = [this] { return low_vision; };
        s.scale = [this] { return scale; };
        s.save_expanded = [this](bool v) { saved.push_back(v); };
        return s;
    }
};

}  // namespace

// Creation must not start an animation: both readings are taken at the very instant the rail is
// made and already have their end values.
TEST(Rail, StartsStillAtThePreferredWidth) {
    for (bool expanded : {false, true}) {
        Fixture f;
        Rail rail(expanded, f.services());
        EXPECT_FLOAT_EQ(rail.width_at(f.now), expanded ? 240.0f : 64.0f);
        EXPECT_FLOAT_EQ(rail.label_opacity_at(f.now), expanded ? 1.0f : 0.0f);
        EXPECT_FALSE(rail.is_animating(f.now));
    }
}

TEST(Rail, SecondToggleStartsFromTheWidthReached) {
    Fixture f;
    Rail rail(true, f.services());
    rail.set_expanded(false);
    EXPECT_TRUE(rail.is_animating(f.now));
    f.now += 100ms;
    const float reached = rail.width_at(f.now);
    EXPECT_LT(reached, 240.0f);
    EXPECT_GT(reached, 64.0f);
    rail.set_expanded(true);
    // The new animation begins where the first one was, not at 64 or 240.
    EXPECT_FLOAT_EQ(rail.width_at(f.now), reached);
    // Time counts from the second toggle: halfway at 150ms the width is still growing, and at
    // 300ms it has arrived.
    f.now += 150ms;
    EXPECT_GT(rail.width_at(f.now), reached);
    f.now += 150ms;
    EXPECT_FLOAT_EQ(rail.width_at(f.now), 240.0f);
    // Both choices are saved, although the first animation was cut short.
    EXPECT_EQ(f.saved, (std::vector<bool>{false, true}));
    // Labels still fade in for a while after the width arrived, then the frames stop.
    EXPECT_TRUE(rail.is_animating(f.now));
    // Now 360ms after the second toggle, past the 350ms at which the label test below expects full
    // opacity.
    f.now += 60ms;
    EXPECT_FALSE(rail.is_animating(f.now));
}

TEST(Rail, LabelsAppearAfterTheHoldAndFadeOutQuickly) {
    Fixture f;
    Rail rail(false, f.services());
    const auto start = f.now;
    rail.set_expanded(true);
    struct Case {
        std::chrono::milliseconds at;
        float low, high;
    };
    // The labels stay hidden through 149ms, are partly faded in at 250ms (0.999 rules out a
    // finished fade) and are full at 350ms. The instant is passed in, so the clock itself stays at
    // the start.
    for (const Case& c : {Case{0ms, 0, 0}, Case{149ms, 0, 0}, Case{250ms, 0.5f, 0.999f}, Case{350ms, 1, 1}}) {
        const float opacity = rail.label_opacity_at(start + c.at);
        EXPECT_GE(opacity, c.low) << c.at.count();
        EXPECT_LE(opacity, c.high) << c.at.count();
    }
    // set_expanded takes no instant, so the clock must move first or the collapse would begin
    // before the labels had appeared.
    f.now = start + 1s;
    const auto collapse = f.now;
    rail.set_expanded(false);
    EXPECT_FLOAT_EQ(rail.label_opacity_at(collapse), 1.0f);
    EXPECT_GT(rail.label_opacity_at(collapse + 50ms), 0.0f);
    EXPECT_FLOAT_EQ(rail.label_opacity_at(collapse + 100ms), 0.0f);
}

TEST(Rail, LowVisionJumpsButKeepsTheLabelHold) {
    Fixture f;
    f.low_vision = true;
    Rail rail(false, f.services());
    rail.set_expanded(true);
    EXPECT_FLOAT_EQ(rail.width_at(f.now), 240.0f);
    // The fade is dropped but the 150ms wait is not: opacity goes from 0 at 149ms to 1 at 150ms.
    EXPECT_FLOAT_EQ(rail.label_opacity_at(f.now + 149ms), 0.0f);
    EXPECT_FLOAT_EQ(rail.label_opacity_at(f.now + 150ms), 1.0f);
}

TEST(Rail, HandleDragSwitchesOutsideTheDeadBand) {
    Fixture f;
    f.scale = 1.5;
    Rail rail(false, f.services());
    struct Step {
        double x;
        bool expanded;
    };
    // 136·s = 204, 168·s = 252 at scale 1.5.
    for (const Step& step : {Step{230, false}, Step{252, false}, Step{253, true}, Step{210, true}, Step{204, true},
                             Step{203, false}, Step{250, false}}) {
        rail.follow_drag(step.x);
        EXPECT_EQ(rail.expanded(), step.expanded) << step.x;
    }
    // Seven drag steps cross a limit twice, so there are two saves and none for the moves between.
    EXPECT_EQ(f.saved, (std::vector<bool>{true, false}));
}

TEST(Rail, PanelCollapseOnlyWhenThePreferenceIsExpanded) {
    Fixture f;
    Rail collapsed(false, f.services());
    QSignalSpy spy(&collapsed, &Rail::changed);
    collapsed.animate_to_collapsed();
    collapsed.animate_to_expanded();
    // The signal comes from both calls even though this rail neither moves nor counts as collapsed
    // for the panel.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(collapsed.auto_collapsed());
    EXPECT_FALSE(collapsed.is_animating(f.now));

    Rail rail(true, f.services());
    rail.animate_to_collapsed();
    EXPECT_TRUE(rail.auto_collapsed());
    // expanded() reports the user's preference, while target_width() reports where the rail is
    // heading, so the two differ here.
    EXPECT_TRUE(rail.expanded());
    EXPECT_FLOAT_EQ(rail.target_width(), 64.0f);
    rail.animate_to_expanded();
    EXPECT_FALSE(rail.auto_collapsed());
    EXPECT_FLOAT_EQ(rail.target_width(), 240.0f);
    EXPECT_TRUE(f.saved.empty());  // the preference is not touched
    // The user's choice ends a collapse for the panel.
    rail.animate_to_collapsed();
    // The preference is already true, yet the call must still clear the panel's collapse.
    rail.set_expanded(true);
    EXPECT_FALSE(rail.auto_collapsed());
    EXPECT_FLOAT_EQ(rail.target_width(), 240.0f);
}

// The task panel's operations, on the app's rail at the fixture's clock. W is 1400 at scale 1.
struct PanelFixture : Fixture {
    // The panel's left edge in the window: the rail's animated edge, then the panel's base in
    // the area beside it, then the shift.
    float edge(const Rail& rail, const OverlayState& overlay, float window = 1400) const {
        const float rail_edge = rail.width_at(now) * float(scale);
        // A docked panel is measured from the right: 1400 - 240 - 600 gives a base of 560 and an
        // edge of 800. The maximum stops a panel wider than the free area from getting a negative
        // base.
        const float base = overlay.full ? 0 : std::max(window - rail_edge - overlay.width, 0.0f);
        return rail_edge + base + overlay.shift.value_at(now, low_vision);
    }
};

TEST(Rail, OffsetOverlayTogglesTheWideMode) {
    PanelFixture f;
    Rail rail(true, f.services());
    OverlayState overlay;
    overlay.width = 600;
    shell::RailAt at(rail, f.now);
    Rail::offset_overlay(at, overlay, 1400, 1, f.now, false);
    EXPECT_EQ(overlay.saved_width, 600.0f);
    EXPECT_TRUE(overlay.full);
    EXPECT_TRUE(rail.auto_collapsed());
    // The panel stays at 800 and glides onto the rail as it narrows.
    EXPECT_FLOAT_EQ(f.edge(rail, overlay), 800.0f);
    f.now += 150ms;
    EXPECT_GT(f.edge(rail, overlay), 64.0f);
    EXPECT_LT(f.edge(rail, overlay), 800.0f);
    f.now += 150ms;
    EXPECT_FLOAT_EQ(f.edge(rail, overlay), 64.0f);

    shell::RailAt later(rail, f.now);
    Rail::offset_overlay(later, overlay, 1400, 1, f.now, false);
    EXPECT_FALSE(overlay.saved_width.has_value());
    EXPECT_FLOAT_EQ(overlay.width, 600.0f);
    EXPECT_FALSE(overlay.full);
    EXPECT_FALSE(rail.auto_collapsed());
    // Docked again beside a rail still at 64, the base jumps to 736, so the shift must start at
    // -736.
    EXPECT_FLOAT_EQ(f.edge(rail, overlay), 64.0f);
    f.now += 300ms;
    EXPECT_FLOAT_EQ(f.edge(rail, overlay), 800.0f);
}

TEST(Rail, OffsetOverlayInLowVisionMovesAtOnce) {
    PanelFixture f;
    f.low_vision = true;
    Rail rail(true, f.services());
    OverlayState overlay;
    overlay.width = 600;
    shell::RailAt at(rail, f.now);
    Rail::offset_overlay(at, overlay, 1400, 1, f.now, true);
    // The clock has not moved since the toggle, so both rail and shift must already be at their
    // ends.
    EXPECT_FLOAT_EQ(f.edge(rail, overlay), 64.0f);
}

TEST(Rail, ClampOverlayBranches) {
    struct Case {
        const char* name;
        bool preference;
        bool auto_collapsed;
        float x;
        bool stuck;
        bool auto_collapsed_after;
        float width;  // the panel width after
    };
    // Window 1400 at scale 1: the edge is at most 980; expanded rail 240, collapsed 64.
    const Case cases[] = {
        {"collapsed for the panel, edge near the rail", true, true, 264, true, true, 500},
        {"collapsed for the panel, edge past 264 ends it", true, true, 700, false, false, 700},
        {"expanded, edge within 32 of the rail edge collapses", true, false, 208, true, true, 500},
        {"expanded, edge just outside sticks", true, false, 279, true, false, 500},
        {"expanded, edge far from the rail", true, false, 280, false, false, 1120},
        {"collapsed preference, edge near the rail sticks", false, false, 100, true, false, 500},
        {"the panel keeps 420 at least", false, false, 1300, false, false, 420},
    };
    for (const Case& c : cases) {
        PanelFixture f;
        Rail rail(c.preference, f.services());
        if (c.auto_collapsed) rail.animate_to_collapsed();
        f.now += 1s;  // the rail has arrived
        OverlayState overlay;
        overlay.width = 500;
        // Set beforehand so that the check below proves clamping clears it in each branch.
        overlay.saved_width = 800;
        const float before = f.edge(rail, overlay);
        shell::RailAt at(rail, f.now);
        Rail::clamp_overlay(at, overlay, c.x, 1400, 1, f.now, false);
        EXPECT_FALSE(overlay.saved_width.has_value()) << c.name;
        EXPECT_EQ(overlay.full, c.stuck) << c.name;
        EXPECT_EQ(rail.auto_collapsed(), c.auto_collapsed_after) << c.name;
        EXPECT_FLOAT_EQ(overlay.width, c.width) << c.name;
        // Sticking to the rail does not jump: the panel glides from where it stood (a docked
        // panel follows the pointer instead).
        if (overlay.full) {
            EXPECT_FLOAT_EQ(f.edge(rail, overlay), before) << c.name;
        }
    }
}

TEST(Rail, ClampOverlayRoundsHalvesAwayFromZero) {
    PanelFixture f;
    Rail rail(false, f.services());
    OverlayState overlay;
    overlay.width = 500;
    shell::RailAt at(rail, f.now);
    Rail::clamp_overlay(at, overlay, 600.5f, 1400, 1, f.now, false);
    EXPECT_FLOAT_EQ(overlay.width, 800.0f);  // 799.5
}

TEST(Rail, MarkOverlayStartOnlyOnce) {
    PanelFixture f;
    Rail rail(true, f.services());
    rail.animate_to_collapsed();
    OverlayState overlay;
    shell::RailAt at(rail, f.now);
    Rail::mark_overlay_start(at, overlay, f.now);
    ASSERT_TRUE(overlay.closing_at.has_value());
    EXPECT_EQ(*overlay.closing_at, f.now);
    EXPECT_FALSE(rail.auto_collapsed());
    // Collapsed again so that a second call that took effect would be seen: it would expand the
    // rail and move closing_at forward.
    rail.animate_to_collapsed();
    f.now += 1s;
    Rail::mark_overlay_start(at, overlay, f.now);
    EXPECT_TRUE(rail.auto_collapsed());
    EXPECT_EQ(*overlay.closing_at, f.now - 1s);
}
