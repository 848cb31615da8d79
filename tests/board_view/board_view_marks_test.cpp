// The relatives focus as the board draws it (card marks, relatives out of a list's sight, the
// scrolls that bring them into view, the header) and the people present on the cards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/presence_view.h"
#include "board/relatives_view.h"

namespace {

using relatives_view::Mark;

relatives_view::Marks children_of(std::string task) {
    relatives_view::Marks marks;
    marks.active = true;
    marks.task_id = std::move(task);
    marks.relatives = {{"kid-1", std::string("c1")}, {"kid-2", std::nullopt}};
    return marks;
}

TEST(RelativesMarks, EveryCardIsTheFocusRelativeOrOutside) {
    relatives_view::Marks off;
    EXPECT_EQ(off.mark("anything"), Mark::Off);

    auto children = children_of("a");
    EXPECT_EQ(children.mark("a"), Mark::SourceParent);  // its children are shown
    EXPECT_EQ(children.mark("kid-1"), Mark::Relative);
    EXPECT_EQ(children.mark("kid-2"), Mark::Relative);
    EXPECT_EQ(children.mark("b"), Mark::Outside);

    auto parent = children_of("a");
    parent.parent = true;
    EXPECT_EQ(parent.mark("a"), Mark::SourceChild);  // its parent is shown
    // A task listed among its own relatives is marked a relative: that test comes first.
    parent.relatives.emplace("a", std::nullopt);
    EXPECT_EQ(parent.mark("a"), Mark::Relative);
}

TEST(RelativesMarks, CountsRelativesOutOfSightWithEightPixelsOfSlack) {
    const drag::Bounds area{0, 100, 280, 400};  // visible from 100 to 500
    const std::vector<relatives_view::CardSpan> cards = {
        {"far-above", -200, 90},   // bottom -110
        {"just-above", 10, 98},    // bottom 108: at the slack
        {"peeking", 11, 98},       // bottom 109: in sight
        {"inside", 250, 90},
        {"at-bottom", 491, 90},    // top 491 = 500 - 9: in sight
        {"below", 492, 90},        // top at 500 - 8: below
        {"far-below", 900, 90},
    };
    const auto hidden = relatives_view::hidden(cards, area, 0);
    EXPECT_EQ(hidden.above, 2);
    EXPECT_EQ(hidden.above_target, "just-above");  // the nearest
    EXPECT_EQ(hidden.below, 2);
    EXPECT_EQ(hidden.below_target, "below");       // the first

    // Relatives on pages not loaded yet count below, without a target of their own.
    const auto unloaded = relatives_view::hidden({}, area, 3);
    EXPECT_EQ(unloaded, (relatives_view::HiddenRelatives{0, std::nullopt, 3, std::nullopt}));
}

TEST(RelativesMarks, ScrollsBringARelativeIntoViewWithinTheLimits) {
    const drag::Bounds area{0, 100, 280, 300};  // centre at 250
    // A card at 700..780 (centre 740) comes to the centre: 490 further down.
    EXPECT_FLOAT_EQ(relatives_view::centre_on(60, 700, 80, area, 2000), 550);
    EXPECT_FLOAT_EQ(relatives_view::centre_on(60, 700, 80, area, 400), 400);  // clamped to the end
    EXPECT_FLOAT_EQ(relatives_view::centre_on(60, 0, 80, area, 2000), 0);     // and to the top
    // The first relative's top a third of the list below its top (100 + 100).
    EXPECT_FLOAT_EQ(relatives_view::third_from_top(0, 900, area, 2000), 700);
    EXPECT_FLOAT_EQ(relatives_view::third_from_top(0, 150, area, 2000), 0);

    const drag::Bounds visible{100, 0, 1000, 800};  // 100..1100
    EXPECT_FLOAT_EQ(relatives_view::reveal_column(500, 40, 300, visible, 3000), 440);    // left edges meet
    EXPECT_FLOAT_EQ(relatives_view::reveal_column(500, 900, 300, visible, 3000), 600);   // right edges meet
    EXPECT_FLOAT_EQ(relatives_view::reveal_column(500, 400, 300, visible, 3000), 500);   // in sight
    EXPECT_FLOAT_EQ(relatives_view::reveal_column(20, -400, 300, visible, 3000), 0);     // within limits
    EXPECT_FLOAT_EQ(relatives_view::reveal_column(2900, 1000, 300, visible, 3000), 3000);
}

TEST(RelativesMarks, HeaderNamesTheFocus) {
    EXPECT_EQ(relatives_view::header_text(true, true, "Fix login", 0), "Parent task “Fix login”");
    EXPECT_EQ(relatives_view::header_text(true, false, "Epic", 1), "Parent task “Epic”");
    EXPECT_EQ(relatives_view::header_text(false, true, "Fix login", 0), "Child tasks of “Fix login”…");
    EXPECT_EQ(relatives_view::header_text(false, false, "Fix login", 3), "Child tasks of “Fix login” · 3");
}

sdk::UserBrief user(std::string id, bool agent = false) {
    sdk::UserBrief u;
    u.id = id;
    u.email = id + "@example.com";
    u.display_name = "Name " + id;
    u.is_agent = agent;
    return u;
}

TEST(PresentPeople, ViewersButMeThenEachAgentOnce) {
    const std::vector<sdk::UserBrief> viewers = {user("me"), user("ann"), user("bob"), user("cy")};
    const std::map<std::string, board::PeerPresence> peers = {
        {"ann", {std::string("t1"), false}}, {"bob", {std::string("t1"), true}}, {"me", {std::string("t1"), false}}};
    const presence::Agents agents = {{"t1", {user("bot", true)}}, {"t2", {user("bot", true), user("helper", true)}}};

    const auto everyone = presence::people_on_board(viewers, peers, agents, std::string("me"));
    std::vector<std::string> ids;
    for (const auto& p : everyone) ids.push_back(p.user.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ann", "bob", "cy", "bot", "helper"}));
    EXPECT_EQ(everyone[1].state, presence::State::Away);
    EXPECT_FALSE(everyone[2].task_id.has_value());          // no peer entry: on the board, active
    EXPECT_EQ(everyone[2].state, presence::State::Active);
    EXPECT_EQ(everyone[3].task_id, std::optional<std::string>("t1"));  // the first task wins

    const auto in_t1 = presence::people_in_task(everyone, agents, "t1");
    ids.clear();
    for (const auto& p : in_t1) ids.push_back(p.user.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ann", "bob", "bot"}));
    EXPECT_EQ(presence::row_id(in_t1), "in-task-ann-bob-bot");
    EXPECT_EQ(presence::labels(in_t1), "Name ann, Name bob, Name bot");

    EXPECT_TRUE(presence::people_in_task(everyone, agents, "t9").empty());
    const auto in_t2 = presence::people_in_task(everyone, agents, "t2");
    ASSERT_EQ(in_t2.size(), 2u);  // the agents listed for it, even one shown elsewhere on the strip
    EXPECT_EQ(in_t2[0].state, presence::State::Agent);
}

}  // namespace
