// Drag geometry, gaps, auto-scroll, drop indexes, the settle and the column list's slots, on a
// fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/column.h"
#include "board/drag.h"
#include "board/settle.h"

using namespace std::chrono_literals;
using drag::Bounds;
using drag::GapKey;
using drag::Point;

namespace {

// A fixed starting instant. Times below are offsets from it, so durations are exact and nothing
// waits on a real clock.
const animation::Instant t0{std::chrono::seconds(1000)};

// The curve is a cubic ease-out: halfway through, at 90 of 180 ms, the gap has covered 1 − 0.5³ =
// 0.875 of its target, hence 87.5 of 100. Past the end the size holds at the target, and a key
// that was never targeted reads 0.
TEST(GapAnimations, OpensOverOneHundredEightyMillisecondsEasedOut) {
    drag::GapAnimations gaps;
    const GapKey key{"c1", 2};
    gaps.retarget(key, 100, t0);
    EXPECT_FLOAT_EQ(gaps.size_at(key, t0), 0);
    EXPECT_FLOAT_EQ(gaps.size_at(key, t0 + 90ms), 87.5f);
    EXPECT_FLOAT_EQ(gaps.size_at(key, t0 + 180ms), 100);
    EXPECT_FLOAT_EQ(gaps.size_at(key, t0 + 5s), 100);
    EXPECT_FLOAT_EQ(gaps.size_at(GapKey{"c1", 3}, t0 + 90ms), 0);
    // The end is exclusive: at exactly 180 ms the size is already final, so no further frame is
    // needed.
    EXPECT_TRUE(gaps.animating(t0 + 179ms));
    EXPECT_FALSE(gaps.animating(t0 + 180ms));
}

// Retargeting is called repeatedly while the pointer moves, so the same key and size must not
// restart the clock, or the gap would never finish opening under a moving pointer.
TEST(GapAnimations, RetargetKeepsARunningAnimationAndRestartsAClosingOneFromItsSize) {
    drag::GapAnimations gaps;
    const GapKey a{"c1", 0};
    const GapKey b{"c1", 1};
    gaps.retarget(a, 100, t0);
    gaps.retarget(a, 100, t0 + 90ms);  // same target: the running animation goes on
    EXPECT_FLOAT_EQ(gaps.size_at(a, t0 + 90ms), 87.5f);
    EXPECT_FLOAT_EQ(gaps.size_at(a, t0 + 180ms), 100);

    // Targeting b turns a around. 90 ms later a has lost 0.875 of its 100 and stands at 12.5.
    gaps.retarget(b, 100, t0 + 200ms);  // a closes from 100
    EXPECT_FLOAT_EQ(gaps.size_at(a, t0 + 290ms), 12.5f);
    gaps.retarget(a, 100, t0 + 290ms);  // back to a while it is still closing: from 12.5, not 0
    EXPECT_FLOAT_EQ(gaps.size_at(a, t0 + 290ms), 12.5f);
    // The reopening covers only the remaining 87.5, with a fresh 180 ms: after 90 ms it is at 12.5
    // + 76.5625 = 89.0625.
    EXPECT_FLOAT_EQ(gaps.size_at(a, t0 + 380ms), 12.5f + 87.5f * 0.875f);
}

// Reading a size never removes an entry; retarget does the pruning. A closed gap therefore still
// counts, with size 0, until the next retarget, even one that repeats the current target.
TEST(GapAnimations, AClosedGapStaysUntilTheNextRetargetAfterItsTime) {
    drag::GapAnimations gaps;
    gaps.reset(GapKey{"c1", 0}, 50, t0);
    EXPECT_FLOAT_EQ(gaps.size_at(GapKey{"c1", 0}, t0), 50);  // open at once
    // From here c1 closes while c2 opens, so both are held at once.
    gaps.retarget(GapKey{"c2", 0}, 50, t0 + 10ms);
    EXPECT_EQ(gaps.count(), 2u);
    EXPECT_FLOAT_EQ(gaps.size_at(GapKey{"c1", 0}, t0 + 500ms), 0);
    EXPECT_EQ(gaps.count(), 2u);
    gaps.retarget(GapKey{"c2", 0}, 50, t0 + 500ms);
    EXPECT_EQ(gaps.count(), 1u);
    // Unlike retarget, reset drops the other gaps without a closing animation: only c3 is left,
    // and c2 reads 0 at once.
    gaps.reset(GapKey{"c3", 1}, 20, t0 + 600ms);
    EXPECT_EQ(gaps.count(), 1u);
    EXPECT_FLOAT_EQ(gaps.size_at(GapKey{"c2", 0}, t0 + 600ms), 0);
}

// The name becomes the suffix of the generated test, so it must be unique in its table and hold
// only letters, digits and underscores. A negative step scrolls towards the end of the content, a
// positive one back towards its start.
struct EdgeCase {
    const char* name;
    float pointer;
    float step;
};

class HorizontalAutoScroll : public testing::TestWithParam<EdgeCase> {};

// The viewport spans x 100 to 1100, so the margins end at 156 on the left and begin at 1044 on the
// right. The right comparison is strict: a pointer at exactly 1044 does not scroll.
TEST_P(HorizontalAutoScroll, ScrollsFourteenPixelsInsideFiftySixPixelMargins) {
    const Bounds viewport{100, 0, 1000, 600};
    EXPECT_FLOAT_EQ(drag::horizontal_auto_scroll(viewport, GetParam().pointer), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Table, HorizontalAutoScroll,
                         testing::Values(EdgeCase{"right_55", 1100 - 55, -14}, EdgeCase{"right_57", 1100 - 57, 0},
                                         EdgeCase{"right_56_exactly", 1100 - 56, 0},
                                         EdgeCase{"left_55", 155, 14}, EdgeCase{"left_57", 157, 0},
                                         EdgeCase{"middle", 600, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The vertical check takes the ghost's top and height, not the pointer. The list spans 100 to 600,
// which puts the limits at 156 for the top edge and 544 for the bottom edge.
TEST(AutoScroll, VerticalFollowsTheGhostEdgesAndScrollClampsToTheContent) {
    const Bounds list{0, 100, 300, 500};
    EXPECT_FLOAT_EQ(drag::vertical_auto_scroll(list, 155, 80), 14);     // top above 156
    EXPECT_FLOAT_EQ(drag::vertical_auto_scroll(list, 157, 80), 0);
    EXPECT_FLOAT_EQ(drag::vertical_auto_scroll(list, 470, 80), -14);    // bottom 550 > 544
    EXPECT_FLOAT_EQ(drag::vertical_auto_scroll(list, 460, 80), 0);      // bottom 540

    // Offsets run from minus the scrollable length up to 0. Here −10 − 14 = −24 is held at −20,
    // and with a length of 0 the offset can only be 0.
    EXPECT_FLOAT_EQ(drag::scroll_by(-10, -14, 20), -20);  // never past the end
    EXPECT_FLOAT_EQ(drag::scroll_by(-10, 14, 20), 0);     // never before the start
    EXPECT_FLOAT_EQ(drag::scroll_by(-10, 0, 20), -10);
    EXPECT_FLOAT_EQ(drag::scroll_by(0, -14, 0), 0);       // nothing to scroll
}

// The cards exclude the one being dragged. Each has a height, empty when it has not been measured,
// and an optional hidden flag. The expected index counts hidden cards too, so it is a position in
// the whole list and not among the visible cards.
struct DropCase {
    const char* name;
    std::vector<drag::OtherCard> others;
    float centre;
    float scale;
    std::size_t index;
};

class CardDropIndex : public testing::TestWithParam<DropCase> {};

// The walk starts at list top 100 and stops at the first shown card whose middle is strictly
// greater than the centre. In hidden_between the shown middles are 150 and 258, so a centre of 200
// stops at the fourth card and gives 3, placing the drop after both hidden cards. If no card stops
// the walk, the index is the list's length.
TEST_P(CardDropIndex, LandsBeforeTheFirstShownCardWhoseMiddleIsBelowTheCentre) {
    const auto& c = GetParam();
    EXPECT_EQ(drag::card_drop_index(c.others, 100, c.centre, c.scale), c.index);
}

// Cards of 100 at list top 100, 8 apart: middles at 150, 258, 366.
INSTANTIATE_TEST_SUITE_P(
    Table, CardDropIndex,
    testing::Values(
        DropCase{"empty_column", {}, 500, 1, 0},
        DropCase{"above_all", {{100.f}, {100.f}, {100.f}}, 120, 1, 0},
        DropCase{"on_a_middle_lands_after", {{100.f}, {100.f}, {100.f}}, 150, 1, 1},
        DropCase{"between_second_and_third", {{100.f}, {100.f}, {100.f}}, 300, 1, 2},
        DropCase{"below_all", {{100.f}, {100.f}, {100.f}}, 900, 1, 3},
        // Unmeasured cards count 72 high (unscaled) plus 8 × scale: middles 136, 232 at scale 1.5.
        DropCase{"unmeasured_72", {{std::nullopt}, {std::nullopt}}, 200, 1.5f, 1},
        DropCase{"unmeasured_past_second", {{std::nullopt}, {std::nullopt}}, 233, 1.5f, 2},
        // Hidden cards take no space and never receive the gap, but count in the index.
        DropCase{"hidden_counted", {{100.f, true}, {100.f, true}, {100.f}}, 160, 1, 3},
        DropCase{"hidden_between", {{100.f}, {100.f, true}, {100.f, true}, {100.f}}, 200, 1, 3},
        DropCase{"hidden_before_first_shown", {{100.f, true}, {100.f}}, 120, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Here n is the number of columns without the dragged one, so 0 means a board with a single
// column, where the index is 0 wherever the centre lies.
struct SlotCase {
    const char* name;
    std::size_t n;
    float centre;
    float scale;
    std::size_t index;
};

class ColumnSlotIndex : public testing::TestWithParam<SlotCase> {};

TEST_P(ColumnSlotIndex, CountsFixedSlotsFromTheFirstColumn) {
    const auto& c = GetParam();
    EXPECT_EQ(drag::column_slot_index(c.n, 20, c.centre, c.scale), c.index);
}

// Slots from x 20: middles at 170 and 482 at scale 1, 245 and 713 at scale 1.5.
INSTANTIATE_TEST_SUITE_P(Table, ColumnSlotIndex,
                         testing::Values(SlotCase{"single_column", 0, 900, 1, 0},
                                         SlotCase{"before_first_middle", 2, 169, 1, 0},
                                         SlotCase{"on_a_middle_counts_as_past", 2, 170, 1, 1},
                                         SlotCase{"just_right_of_second_middle_goes_last", 2, 483, 1, 2},
                                         SlotCase{"scaled", 2, 712, 1.5f, 1},
                                         SlotCase{"scaled_past", 2, 714, 1.5f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A column contains its left edge but not its right one: starting at 10 and 300 wide, it holds
// 309.9 and not 310. A gap whose origin was not recorded yields no point, which callers must
// handle.
TEST(DragGeometry, FindsColumnsAndRecordsTheViewport) {
    drag::DragGeometry g;
    g.columns.emplace_back("a", Bounds{10, 5, 300, 500});
    g.gap_origins[GapKey{"", 1}] = {322, 5};
    EXPECT_EQ(g.gap_origin(GapKey{"", 1}), (Point{322, 5}));
    EXPECT_EQ(g.gap_origin(GapKey{"", 2}), std::nullopt);
    EXPECT_EQ(drag::column_at(g, 309.9f), "a");
    EXPECT_EQ(drag::column_at(g, 310), std::nullopt);

    g.record_viewport(std::vector<Bounds>{{0, 0, 10, 10}}, 64);  // one child: nothing changes
    EXPECT_FLOAT_EQ(g.viewport.width, 0);
    // The second child's bounds become the viewport. The left value passed in is subtracted from
    // its x, 300 − 240 = 60, so viewport_left is relative to that value while viewport.x is not.
    g.record_viewport(std::vector<Bounds>{{0, 0, 10, 10}, {300, 40, 900, 600}}, 240);
    EXPECT_FLOAT_EQ(g.viewport.x, 300);
    EXPECT_FLOAT_EQ(g.viewport_left, 60);
}

// The fade is linear over 160 ms, so 80 ms gives 0.5. A column that loses the highlight is
// measured from its original instant: 120 ms after t0 it has 1 − 120/160 = 0.25 left, although it
// was replaced only 20 ms earlier. It can be expired from 160 ms after that same instant.
TEST(DropHighlight, FadesInAndOutAndTheRetiredOneExpires) {
    drag::DropHighlight h;
    h.move_to("a", t0);
    EXPECT_FLOAT_EQ(h.progress("a", true, t0 + 80ms), 0.5f);
    EXPECT_FLOAT_EQ(h.progress("a", false, t0 + 80ms), 0);  // only while a card is dragged
    h.move_to("b", t0 + 100ms);
    EXPECT_FLOAT_EQ(h.progress("a", true, t0 + 120ms), 0.25f);  // previous keeps its instant
    EXPECT_FALSE(h.expire(t0 + 150ms));
    EXPECT_TRUE(h.expire(t0 + 160ms));
    EXPECT_FLOAT_EQ(h.progress("a", true, t0 + 160ms), 0);
}

// A board of two columns side by side with three and one measured cards.
struct SessionFixture : testing::Test {
    // Shared by the session tests: these members are changed before or between calls to set up a
    // case, and the session receives the geometry anew on each call.
    drag::DragGeometry geometry;
    std::vector<std::string> left{"t1", "t2", "t3"};
    std::vector<std::string> right{"t4"};
    std::vector<std::string> hidden;

    SessionFixture() {
        // The columns span x 0 to 300 and 312 to 612, with lists visible from y 60 to 760. Cards
        // start at 64 and are 108 apart, so t1, t2 and t3 have their tops at 64, 172 and 280. The
        // expected targets below depend on these numbers.
        geometry.columns = {{"L", {0, 0, 300, 800}}, {"R", {312, 0, 300, 800}}};
        geometry.viewport = {0, 0, 1000, 800};
        geometry.list_areas = {{"L", {0, 60, 300, 700}}, {"R", {312, 60, 300, 700}}};
        geometry.list_tops = {{"L", 64}, {"R", 64}};
        for (std::size_t i = 0; i < 3; ++i) geometry.cards["t" + std::to_string(i + 1)] = {8, 64 + 108.f * i, 284, 100};
        geometry.cards["t4"] = {320, 64, 284, 100};
    }
    // An unknown column gives no list at all, which differs from an empty one. The callback
    // captures the fixture and reads the lists when called, so later changes to them are seen, and
    // it must not outlive the fixture.
    settle::ColumnTasks tasks() {
        return [this](std::string_view id) -> std::optional<std::vector<std::string>> {
            if (id == "L") return left;
            if (id == "R") return right;
            return std::nullopt;
        };
    }
    settle::IsHidden is_hidden() {
        return [this](std::string_view id) { return std::find(hidden.begin(), hidden.end(), id) != hidden.end(); };
    }
    // The values must agree with each other: pointer (18, 74) minus the grab offset (10, 10) is
    // (8, 64), the corner of t1 in the geometry. Source and target start equal, so a drag that
    // never moves changes nothing.
    settle::CardDrag grab_first() {
        return settle::CardDrag{"t1", {"L", 0}, {"L", 0}, {284, 100}, {10, 10}, {18, 74}};
    }
};

// With t1 taken out, t2 moves up to 64 and t3 to 172, which gives the middles 114 and 222. Index 1
// is therefore a position in the list without t1, and whoever applies the drop must remove the
// card before inserting it.
TEST_F(SessionFixture, OneDownInItsOwnColumnCountsWithoutTheCard) {
    settle::DragSession s;
    EXPECT_FALSE(s.start_card(grab_first(), 1, t0).has_value());
    // Ghost centre 150 - 10 + 50 = 190 lies between t2's middle (114) and t3's (222).
    s.update_card({100, 150}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    EXPECT_EQ(s.card()->target, (GapKey{"L", 1}));
    // Dropping only starts a 200 ms settle. The move is reported by the first frame after it ends:
    // 80 ms in there is nothing yet, at 200 ms there is, and the same frame clears the drag and
    // its gaps.
    s.drop(t0 + 20ms);
    auto frame = s.frame(t0 + 100ms, false, geometry, 1);
    EXPECT_FALSE(frame.finished.has_value());
    EXPECT_TRUE(frame.wants_frame);
    frame = s.frame(t0 + 220ms, false, geometry, 1);
    ASSERT_TRUE(frame.finished.has_value());
    EXPECT_TRUE(frame.finished->moves_card());
    EXPECT_EQ(frame.finished->card->target, (GapKey{"L", 1}));
    EXPECT_FALSE(s.dragging());
    EXPECT_TRUE(s.gaps().empty());
}

TEST_F(SessionFixture, DroppedWhereItStartedMovesNothing) {
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    // The ghost's centre is 70 − 10 + 50 = 110, just above t2's middle at 114, so the target is
    // again index 0, equal to the source. The drag still finishes, but without a move to apply.
    s.update_card({100, 70}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    s.drop(t0 + 20ms);
    const auto frame = s.frame(t0 + 300ms, false, geometry, 1);
    ASSERT_TRUE(frame.finished.has_value());
    EXPECT_FALSE(frame.finished->moves_card());
}

TEST_F(SessionFixture, AcrossColumnsHighlightsAndOverNoColumnKeepsTheTarget) {
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    // x 400 lies in R, and the centre 340 is past t4's middle at 114, so the card goes after t4.
    s.update_card({400, 300}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    EXPECT_EQ(s.card()->target, (GapKey{"R", 1}));
    ASSERT_TRUE(s.highlight().current.has_value());
    EXPECT_EQ(s.highlight().current->column_id, "R");
    // Away from every column the last target column is kept, but the index still follows the
    // pointer: the centre is now 110, above t4's middle, so the index falls from 1 to 0.
    s.update_card({2000, 70}, geometry, tasks(), is_hidden(), 1, t0 + 20ms);  // over no column
    EXPECT_EQ(s.card()->target, (GapKey{"R", 0}));
    EXPECT_GT(s.gaps().size_at(GapKey{"R", 0}, t0 + 200ms), 0);
}

TEST_F(SessionFixture, AHiddenCardNeverGetsTheGapButIsCounted) {
    hidden = {"t2"};
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    // t2 takes no space: t3's middle lies at 64 + 50 = 114.
    s.update_card({100, 130}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    // The centre 130 − 10 + 50 = 170 is past t3's middle. The result is 2 and not 1 because hidden
    // t2 is counted.
    EXPECT_EQ(s.card()->target, (GapKey{"L", 2}));
}

TEST_F(SessionFixture, ReleasedOutsideFliesBackAndSettlesToItsOwnSlot) {
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    s.update_card({400, 300}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    // The settle flies to the recorded origin of the target's gap. Since cancelling sets the
    // target back to the source, it is the source's gap that needs an origin here.
    geometry.gap_origins[GapKey{"L", 0}] = {8, 64};
    auto frame = s.frame(t0 + 20ms, false, geometry, 1);  // pointer no longer held
    EXPECT_TRUE(frame.cancelled);
    EXPECT_EQ(s.card()->target, s.card()->source);
    const auto start = s.settle_position(geometry, t0 + 20ms);
    ASSERT_TRUE(start.has_value());
    // The flight starts at the ghost's corner, the pointer (400, 300) minus the grab offset (10,
    // 10), and reaches the gap 200 ms later.
    EXPECT_EQ(*start, (Point{390, 290}));
    EXPECT_EQ(s.settle_position(geometry, t0 + 220ms), (Point{8, 64}));
    frame = s.frame(t0 + 220ms, false, geometry, 1);
    ASSERT_TRUE(frame.finished.has_value());
    EXPECT_FALSE(frame.finished->moves_card());
}

// With no origin for the target gap there is nowhere to fly to, so the position stays at the
// release point halfway through the settle instead of jumping to a default corner.
TEST_F(SessionFixture, WithoutARecordedGapTheGhostStaysWhereReleased) {
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    s.update_card({400, 300}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    s.drop(t0 + 20ms);
    EXPECT_EQ(s.settle_position(geometry, t0 + 120ms), (Point{390, 290}));
}

TEST_F(SessionFixture, AutoScrollsOnlyWhileHeldAndNotSettling) {
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    // Pointer x 960 is inside the right margin, which starts at 1000 − 56 = 944. It lies over no
    // column, so the list that scrolls is that of the kept target, L.
    s.update_card({960, 90}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    auto frame = s.frame(t0 + 20ms, true, geometry, 1);
    EXPECT_FLOAT_EQ(frame.columns_scroll_step, -14);
    EXPECT_FLOAT_EQ(frame.list_scroll_step, 14);  // ghost top 80 < 60 + 56
    s.drop(t0 + 30ms);
    frame = s.frame(t0 + 40ms, false, geometry, 1);
    EXPECT_FLOAT_EQ(frame.columns_scroll_step, 0);
    EXPECT_FLOAT_EQ(frame.list_scroll_step, 0);
}

TEST_F(SessionFixture, ANewDragDuringTheSettleAppliesThePendingDropFirst) {
    settle::DragSession s;
    s.start_card(grab_first(), 1, t0);
    s.update_card({400, 300}, geometry, tasks(), is_hidden(), 1, t0 + 10ms);
    s.drop(t0 + 20ms);
    auto next = grab_first();
    next.task_id = "t2";
    next.source = {"L", 1};
    // Starting a drag cuts the settle short, 30 ms into its 200, and hands the unfinished drop
    // back. The caller must apply this result, because no later frame reports it.
    const auto pending = s.start_card(next, 1, t0 + 50ms);
    ASSERT_TRUE(pending.has_value());
    EXPECT_TRUE(pending->moves_card());
    EXPECT_EQ(pending->card->task_id, "t1");
    EXPECT_FALSE(s.settling());
    EXPECT_EQ(s.card()->task_id, "t2");
}

TEST_F(SessionFixture, AColumnDragTargetsFixedSlotsAndIgnoresTheVerticalPointer) {
    settle::DragSession s;
    s.start_column(settle::ColumnDrag{"L", 0, 0, {300, 800}, {150, 20}, {150, 20}}, 1, t0);
    // The dragged column's slot is open from the first instant, without animation, at the column's
    // width plus spacing: 300 + 12 = 312.
    EXPECT_FLOAT_EQ(s.gaps().size_at(GapKey{"", 0}, t0), 312);
    s.update_column({321, 5000}, 3, geometry, 1, t0 + 10ms);  // centre 321: past the first middle
    EXPECT_EQ(s.column()->target, 1u);
    const auto frame = s.frame(t0 + 10ms, true, geometry, 1);
    EXPECT_FLOAT_EQ(frame.list_scroll_step, 0);
}

// Only cards within 300 of the visible part become items. Card 8 starts at 836 and is kept; card 9
// would start at 940, past 900. Unmeasured cards count 96 high here, not the 72 used for drop
// indexes. Culled cards still add to the content height, so the scroll range does not depend on
// what is laid out.
TEST(ColumnLayout, InstantiatesOnlyCardsNearTheVisiblePart) {
    std::vector<column::SlotTask> tasks;
    for (int i = 0; i < 100; ++i) tasks.push_back({"t" + std::to_string(i), false, std::nullopt});
    column::LayoutInput in;
    in.shown = tasks;
    in.list_height = 600;
    in.scale = 1;
    const auto top = column::layout(in);
    // Cards 96 + 8 from y 4: visible part [−300, 900] holds cards 0..8.
    EXPECT_EQ(top.items.size(), 9u);
    EXPECT_EQ(top.culled, 91u);
    EXPECT_FLOAT_EQ(top.content_height, 4 + 100 * 104.f);

    // The window is now 4700 to 5900. Card 44 ends at 4676 and card 57 starts at 5932, so both are
    // left out.
    in.scroll_offset = -5000;
    const auto middle = column::layout(in);
    ASSERT_FALSE(middle.items.empty());
    EXPECT_EQ(middle.items.front().index, 45u);  // 4 + 45 × 104 + 96 = 4780 ≥ 4700
    EXPECT_FLOAT_EQ(middle.items.front().y, 4 + 45 * 104.f);
    EXPECT_EQ(middle.items.back().index, 56u);  // 4 + 56 × 104 ≤ 5900

    in.scroll_offset = 0;
    in.viewport = {0, 0, 1000, 800};
    in.column_bounds = drag::Bounds{1301, 0, 300, 800};  // more than 300 beyond the right edge
    const auto far = column::layout(in);
    EXPECT_TRUE(far.items.empty());
    EXPECT_FLOAT_EQ(far.content_height, top.content_height);  // space kept all the same
    in.column_bounds = drag::Bounds{1299, 0, 300, 800};
    EXPECT_EQ(column::layout(in).items.size(), 9u);
}

// Spacing of 8 scales to 16, while the top inset of 4 and measured heights do not scale. The gap
// at index 1 starts after a and its spacing, at 70, and pushes c to 100 by its own 30 alone, with
// no extra spacing. Indexes refer to the full list, so c keeps index 2.
TEST(ColumnLayout, GapsHiddenTasksAndTheDragTarget) {
    std::vector<column::SlotTask> tasks{{"a", false, 50.f}, {"b", true, 50.f}, {"c", false, 50.f}};
    column::LayoutInput in;
    in.shown = tasks;
    in.scale = 2;
    in.gap_size = [](std::size_t i) { return i == 1 ? 30.0f : 0.0f; };
    in.drag_target = 3;  // the trailing slot, not opened yet: still laid out with size 0
    const auto out = column::layout(in);
    ASSERT_EQ(out.items.size(), 4u);
    EXPECT_EQ(out.items[0].kind, column::Slot::Kind::Card);
    EXPECT_EQ(out.items[1].kind, column::Slot::Kind::Gap);
    EXPECT_FLOAT_EQ(out.items[1].y, 4 + 50 + 16);
    EXPECT_EQ(out.items[2].index, 2u);  // b is hidden: no space, no item
    EXPECT_FLOAT_EQ(out.items[2].y, 4 + 66 + 30);
    EXPECT_EQ(out.items[3].kind, column::Slot::Kind::Gap);
    EXPECT_FLOAT_EQ(out.items[3].height, 0);
}

// What remains is the content height minus the scroll offset and the list height: 2000 − 1000 −
// 800 = 200 is under 240, so more is loaded. The threshold grows with the scale, which makes 300
// enough at 1.5, where it is 360.
TEST(Column, LoadsMoreWhenLessThan240RemainsAndFreshnessLastsFourHundredMilliseconds) {
    EXPECT_TRUE(column::wants_more(0, 500, 600, 1));     // first page does not fill the list
    EXPECT_TRUE(column::wants_more(1000, 2000, 800, 1));  // 200 left
    EXPECT_FALSE(column::wants_more(900, 2000, 800, 1));  // 300 left
    EXPECT_TRUE(column::wants_more(900, 2000, 800, 1.5f));  // 300 < 360

    EXPECT_FALSE(column::is_fresh(std::nullopt, t0));
    EXPECT_TRUE(column::is_fresh(t0, t0 + 399ms));
    EXPECT_FALSE(column::is_fresh(t0, t0 + 400ms));
    // An instant later than the current one counts as fresh too.
    EXPECT_TRUE(column::is_fresh(t0 + 1s, t0));

    // With the flag false the text is at full strength; with it true the strength falls as the
    // second argument grows, down to 0 and not below.
    EXPECT_FLOAT_EQ(column::empty_text_strength(false, 50, 100, 1), 1);
    EXPECT_FLOAT_EQ(column::empty_text_strength(true, 54, 100, 1), 0.5f);
    EXPECT_FLOAT_EQ(column::empty_text_strength(true, 500, 100, 1), 0);
    // The colon is part of the prefix, so an id that is just the word is not pending.
    EXPECT_TRUE(column::is_pending("pending:1"));
    EXPECT_FALSE(column::is_pending("pending"));
}

}  // namespace
