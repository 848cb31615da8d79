/*
 * Checks how a task is turned into what a board card shows. TaskCard::from_task takes the task and
 * two flags, and CardView combines that card with a date into labels, flags and lists ready to
 * draw. The date is passed in instead of being read from the clock, so the overdue results stay
 * the same on every run. Short ids, the pull request summary, the ghost and the colour comparison
 * are tested on their own, each through its own entry point.
 */
#include <gtest/gtest.h>

#include "avatar.h"
#include "board/card/card.h"
#include "board/card/swatches.h"

using board::CardView;
using board::TaskCard;

namespace {

sdk::UserBrief person(std::string id) {
    sdk::UserBrief user;
    // Copied, not moved, because the next line still needs the id.
    user.id = id;
    user.email = id + "@example.com";
    return user;
}

sdk::TaskPullRequest pull_request(std::string label, sdk::PullRequestState::Value state) {
    sdk::TaskPullRequest pr;
    pr.label = std::move(label);
    pr.state = state;
    return pr;
}

// The end date lies before both dates the tests use as today, so an open card is overdue. Lists
// are left unset, and tests that need them fill them in.
sdk::Task sample_task() {
    sdk::Task task;
    task.id = "a1b2c3d4-e5f6";
    task.title = "Ship it";
    task.excerpt = "Short words";
    task.priority = 7;
    task.end_date = "2020-01-01";
    return task;
}

TEST(ShortId, FirstEightCharactersUpperCased) {
    EXPECT_EQ(board::short_id("a1b2c3d4-e5f6"), "A1B2C3D4");
    EXPECT_EQ(board::short_id("12-34"), "12-34");
    // Nine characters go in and eight come out; in UTF-8 each takes two bytes, so a cut at eight
    // bytes would leave four.
    EXPECT_EQ(board::short_id("ééééééééé"), "ÉÉÉÉÉÉÉÉ");  // characters, not bytes
    // Upper-casing can lengthen the text: six characters become seven.
    EXPECT_EQ(board::short_id("straße"), "STRASSE");      // the full mapping
}

TEST(FromTask, ExcerptOnlyWhenAskedAndAbsentListsBecomeEmpty) {
    const auto task = sample_task();
    // The first flag marks the card as done, the second asks for the excerpt.
    const auto without = TaskCard::from_task(task, false, false);
    EXPECT_EQ(without.excerpt, "");
    EXPECT_TRUE(without.pull_requests.empty());
    EXPECT_FALSE(without.priority_clickable);
    const auto with = TaskCard::from_task(task, false, true);
    EXPECT_EQ(with.excerpt, "Short words");
    EXPECT_EQ(with.short_id, "A1B2C3D4");
}

TEST(CardView, DoneCardsShowNeitherBadgeNorOverdue) {
    const QDate today(2026, 3, 10);
    const auto open = CardView(TaskCard::from_task(sample_task(), false, false), today);
    EXPECT_TRUE(open.shows_priority);
    EXPECT_TRUE(open.overdue);
    EXPECT_EQ(open.range_label.toStdString(), "Jan 1");
    const auto done = CardView(TaskCard::from_task(sample_task(), true, false), today);
    EXPECT_FALSE(done.shows_priority);
    EXPECT_FALSE(done.overdue);
    EXPECT_EQ(done.range_label.toStdString(), "Jan 1");  // still shown, muted
}

TEST(CardView, EmptyTitleCountsAssigneesAndPriorityZero) {
    auto task = sample_task();
    task.title = "";
    task.priority = 0;
    task.comments_count = 0;
    task.children_count = 3;
    task.assignees = std::vector{person("a"), person("b"), person("c"), person("d"), person("e")};
    const CardView view(TaskCard::from_task(task, false, false), QDate(2026, 3, 10));
    EXPECT_EQ(view.title.toStdString(), "—");
    EXPECT_FALSE(view.shows_priority);
    EXPECT_EQ(view.comments_count, 0);
    EXPECT_EQ(view.children_count, 3);
    // Five assignees give four items, and the loop below ties item i to assignee i, so the order
    // must be kept.
    EXPECT_EQ(view.avatar_list.size(), 4u);
    // Stack items: each drawn in a ring of its user's colour.
    for (std::size_t i = 0; i < view.avatar_list.size(); ++i) {
        const auto& avatar = view.avatar_list[i].avatar;
        EXPECT_TRUE(avatar.ring) << i;
        EXPECT_EQ(avatar.color, avatar::user_color((*task.assignees)[i])) << i;
    }
    EXPECT_TRUE(view.attribute_list.empty());
}

TEST(CardView, AttributeColoursThatAreNotHexFallBack) {
    auto task = sample_task();
    // The last field is a colour name that QColor itself would accept, so the invalid text colour
    // below proves that names are rejected before they reach it.
    task.attributes = std::vector<sdk::TaskType>{{"t1", "Bug", std::nullopt, "#FF0000", "white"}};
    const CardView view(TaskCard::from_task(task, false, false), QDate(2026, 3, 10));
    ASSERT_EQ(view.attribute_list.size(), 1u);
    const auto& chip = view.attribute_list.front().chip;
    EXPECT_EQ(chip.name.toStdString(), "Bug");
    EXPECT_EQ(chip.color.name(), "#ff0000");
    EXPECT_FALSE(chip.text_color.isValid());
}

struct SummaryCase {
    const char* name;
    std::vector<sdk::TaskPullRequest> prs;
    const char* label;  // nullptr: no chip
    // Pull requests besides the one shown: three closed ones give 2.
    std::size_t others;
};

class PullRequestSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(PullRequestSummary, PrefersOpenThenMergedThenFirst) {
    const auto& c = GetParam();
    const auto summary = board::pull_request_summary(c.prs);
    // Must be an ASSERT: it ends the test on a mismatch, so a null label never reaches the
    // comparison below.
    ASSERT_EQ(summary.has_value(), c.label != nullptr);
    if (summary) {
        EXPECT_EQ(summary->label, c.label);
        EXPECT_EQ(summary->others, c.others);
    }
}

using S = sdk::PullRequestState;
INSTANTIATE_TEST_SUITE_P(Table, PullRequestSummary, testing::Values(
    SummaryCase{"none", {}, nullptr, 0},
    SummaryCase{"open_after_closed", {pull_request("#1", S::Closed), pull_request("#2", S::Open)}, "#2", 1},
    SummaryCase{"merged_before_closed", {pull_request("#1", S::Closed), pull_request("#2", S::Merged)}, "#2", 1},
    SummaryCase{"all_closed", {pull_request("#1", S::Closed), pull_request("#2", S::Closed),
                               pull_request("#3", S::Closed)}, "#1", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardGhost, DrawsNothingWithoutATask) {
    board::CardGhost ghost;
    EXPECT_FALSE(ghost.render(QDate(2026, 1, 1)).valid());
    ghost.task = sample_task();
    // The flag has to reach the view, since priority 7 would otherwise show a badge.
    ghost.is_done = true;
    const auto view = ghost.render(QDate(2026, 1, 1));
    EXPECT_TRUE(view.valid());
    EXPECT_FALSE(view.shows_priority);
}

TEST(Swatches, CaseOfAsciiLettersOnly) {
    EXPECT_TRUE(board::same_ignoring_ascii_case("#3984ff", "#3984FF"));
    EXPECT_FALSE(board::same_ignoring_ascii_case("#3984ff", "#3984FE"));
    EXPECT_FALSE(board::same_ignoring_ascii_case("é", "É"));
    // Short and long hex forms of one colour count as different, because text is compared, not
    // colour values.
    EXPECT_FALSE(board::same_ignoring_ascii_case("#fff", "#ffffff"));
}

}  // namespace
