// The timeline's entries, their keys and order, the grouping of history changes, the merge of
// changes with the other entries, and the visible window with its gaps and reveals.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "records.h"
#include "task/activity_block.h"
#include "task/timeline.h"
#include "task/timeline_window.h"

namespace {

using namespace records;
using timeline::TimelineItem;
using sdk::Json;

// Reduces entries to their keys, which makes a failed comparison print readable names instead of
// whole records.
std::vector<std::string> keys(const std::vector<TimelineItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.key());
    return out;
}

// ------------------------------------------------------------------------------------------
// Keys and instants

TEST(TimelineItem, KeysAndInstantsOfEveryKind) {
    // An automation run carries its times as text. The creation time here cannot be parsed, so the
    // start time must be used: 10:00 UTC on 7 May 2024.
    sdk::TasksAutomationRunsResult automation;
    automation.id = "au1";
    automation.created_at = "not a time";
    automation.started_at = "2024-05-07T10:00:00Z";
    // The group takes its key, instant and actor from its first event, so e2, which is later and
    // has no actor, must not affect them.
    auto changes = timeline::changes_item({event("e1", "task_updated", at(5), "u1"), event("e2", "task_updated", at(6))});

    struct Case {
        TimelineItem item;
        std::string key;
        sdk::Instant instant;
    };
    // Shows where each kind gets its instant. A day heading and an undated thread fall back to the
    // minimum. An agent run prefers its creation time, 2, over its start time, 3, and uses the
    // start when the first is missing. A fold and a gap carry ready-made keys, and a gap counts as
    // being at the first of its hidden instants.
    const std::vector<Case> cases{
        {TimelineItem{TimelineItem::Day{{2024, 5, 7}}}, "day:2024-05-07", timeline::min_instant()},
        {thread("c1", at(1)), "thread:c1", at(1)},
        {thread("c2", std::nullopt), "thread:c2", timeline::min_instant()},
        {TimelineItem{TimelineItem::Agent{run("r1", at(2), at(3))}}, "agent:r1", at(2)},
        {TimelineItem{TimelineItem::Agent{run("r2", std::nullopt, at(3))}}, "agent:r2", at(3)},
        {TimelineItem{TimelineItem::Automation{automation}}, "automation:au1", sdk::Instant::from_utc(2024, 5, 7, 10)},
        {changes, "changes:e1", at(5)},
        {TimelineItem{TimelineItem::GitHub{event("g1", "github_pr_opened", at(7))}}, "github:g1", at(7)},
        {TimelineItem{TimelineItem::Fold{"fold:changes:e1", at(8), 4}}, "fold:changes:e1", at(8)},
        {TimelineItem{TimelineItem::Gap{"gap:thread:c9", {at(9), at(10)}}}, "gap:thread:c9", at(9)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.key(), c.key);
        EXPECT_EQ(c.item.timestamp(), c.instant) << c.key;
    }
    EXPECT_EQ(changes.as<TimelineItem::Changes>()->actor->id, "u1");
}

TEST(TimelineItem, AutomationWithoutValidTimesSortsBeforeDatedEntries) {
    sdk::TasksAutomationRunsResult automation;
    automation.id = "au";
    automation.created_at = "yesterday";
    // The thread is dated to the year 1 and stands first in the list, so the undated run passes it
    // only if it gets an instant earlier than any ordinary date.
    std::vector<TimelineItem> items{thread("c1", sdk::Instant::from_utc(1, 1, 1)),
                                    TimelineItem{TimelineItem::Automation{automation}}};
    timeline::sort_by_time(items);
    EXPECT_EQ(keys(items), (std::vector<std::string>{"automation:au", "thread:c1"}));
}

TEST(TimelineItem, MinimumInstantIsYearMinus262143) {
    // The earliest instant must still convert to a valid local date, because undated entries go
    // through the same date functions as the others.
    EXPECT_EQ(timeline::local_date(timeline::min_instant()), (timeline::LocalDate{-262143, 1, 1}));
    EXPECT_EQ(timeline::date_key({-262143, 1, 1}), "-262143-01-01");
    // Years below 1000 are padded to four digits, so 987 becomes "0987".
    EXPECT_EQ(timeline::date_key({987, 12, 3}), "0987-12-03");
}

TEST(TimelineItem, LocalDateFollowsTheDesktopZone) {
    // Starts from local time so that the test holds in any zone. One second after 23:59:59 must
    // already belong to the next date.
    const QDateTime local(QDate(2024, 3, 3), QTime(23, 59, 59), Qt::LocalTime);
    const auto instant = sdk::Instant::from_unix(local.toSecsSinceEpoch());
    EXPECT_EQ(timeline::local_date(instant), (timeline::LocalDate{2024, 3, 3}));
    EXPECT_EQ(timeline::local_date(sdk::Instant::from_unix(local.toSecsSinceEpoch() + 1)), (timeline::LocalDate{2024, 3, 4}));
}

TEST(TimelineItem, SortIsStableForEqualInstants) {
    // b and c share an instant and must keep their input order. The undated thread moves from the
    // end to the front.
    std::vector<TimelineItem> items{thread("b", at(5)), thread("a", at(1)), thread("c", at(5)), thread("none", std::nullopt)};
    timeline::sort_by_time(items);
    EXPECT_EQ(keys(items), (std::vector<std::string>{"thread:none", "thread:a", "thread:b", "thread:c"}));
}

// An empty group is a broken invariant: the program stops with 101 in every build, not only
// where assertions are compiled in.
TEST(TimelineItemDeathTest, EmptyChangeGroupStopsTheProgram) {
    // In this style GoogleTest starts the test program afresh for the child instead of carrying on
    // from a fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code and the message on standard error are both checked, so a crash or some other
    // exit with the wrong text does not pass.
    EXPECT_EXIT((void)timeline::changes_item({}), testing::ExitedWithCode(101),
                "the task's timeline: an empty group of changes");
}

// ------------------------------------------------------------------------------------------
// Grouping of history changes

struct GroupCase {
    // Used as the suffix of the generated test's name, so each case needs its own.
    const char* name;
    std::vector<sdk::ActivityEvent> events;
    std::vector<std::size_t> sizes;  // events per group
};
// Makes a failing case show its name instead of raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }


class GroupChanges : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupChanges, GroupSizes) {
    const auto items = timeline::group_changes(GetParam().events);
    std::vector<std::size_t> sizes;
    // The pointer from as is used unchecked, which relies on group_changes returning nothing but
    // Changes entries.
    for (const auto& item : items) sizes.push_back(item.as<TimelineItem::Changes>()->events.size());
    EXPECT_EQ(sizes, GetParam().sizes);
}

// An event joins the group when the actor is the same and it comes at most 600 s after the group's
// last event. With times 0, 500 and 1000 the third is 1000 s from the first but 500 s from the
// second, so all three join. An earlier time gives a negative difference and joins too. A missing
// time counts as the minimum: it joins after a dated event, but a dated event after it is far more
// than 600 s away and splits.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupChanges,
    testing::Values(
        GroupCase{"empty", {}, {}},
        GroupCase{"single", {event("a", "v", at(0), "u")}, {1}},
        GroupCase{"exactly_600s_joins", {event("a", "v", at(0), "u"), event("b", "v", at(600), "u")}, {2}},
        GroupCase{"600s_and_1ns_splits", {event("a", "v", at(0), "u"), event("b", "v", at(600, 1), "u")}, {1, 1}},
        GroupCase{"compared_with_the_last_event",
                  {event("a", "v", at(0), "u"), event("b", "v", at(500), "u"), event("c", "v", at(1000), "u")}, {3}},
        GroupCase{"negative_difference_joins", {event("a", "v", at(100), "u"), event("b", "v", at(0), "u")}, {2}},
        GroupCase{"other_actor_splits", {event("a", "v", at(0), "u"), event("b", "v", at(1), "w")}, {1, 1}},
        GroupCase{"no_actor_and_actor_split", {event("a", "v", at(0)), event("b", "v", at(1), "u")}, {1, 1}},
        GroupCase{"two_without_actor_join", {event("a", "v", at(0)), event("b", "v", at(1))}, {2}},
        GroupCase{"missing_time_is_the_minimum", {event("a", "v", at(0), "u"), event("b", "v", std::nullopt, "u")}, {2}},
        GroupCase{"minimum_then_real_time_splits", {event("a", "v", std::nullopt, "u"), event("b", "v", at(0), "u")},
                  {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------
// Merging the changes with the other entries

TEST(MergeHistory, ChangesComeBeforeTheEntryAtTheirInstantAndNeverSpanIt) {
    // The entries are deliberately out of order. c2 and the GitHub entry share the instant 100, so
    // their order in the result also shows that the sort is stable.
    std::vector<TimelineItem> main{thread("c2", at(100)), thread("c1", at(10)),
                                   TimelineItem{TimelineItem::GitHub{event("g", "github_push", at(100))}}};
    std::vector<sdk::ActivityEvent> events{
        event("late", "task_updated", at(200), "u"),
        event("e10", "task_updated", at(10), "u"),  // same instant as c1: before it
        event("e11", "task_updated", at(11), "u"),  // after c1, same actor, within 600 s of e10: still a new group
        event("g", "github_push", at(100)),         // shown as a GitHub entry only
        event("same", "task_moved", at(12), "u"),   // a move that kept the column
    };
    // The last event is the move named "same". With equal values on both sides, change_events
    // drops it before the merge sees it.
    events.back().old_value = "col";
    events.back().new_value = "col";
    // The history the assembly hands over: the events shown as changes.
    const auto merged = timeline::merge_history(std::move(main), activity::change_events(events));
    // e10 and e11 are one second apart and by the same user, yet c1 stands between them and
    // separates them. "late" follows e11 by 189 s, also within the limit, but c2 and the GitHub
    // entry at 100 keep it in a group of its own.
    EXPECT_EQ(keys(merged), (std::vector<std::string>{"changes:e10", "thread:c1", "changes:e11", "thread:c2",
                                                      "github:g", "changes:late"}));
}

// ------------------------------------------------------------------------------------------
// The visible window

// Positions of the entries inside the window, written as ranges "7-13,26-29".
std::string shown_ranges(const std::vector<TimelineItem>& items, const timeline_window::TimelineWindow& window) {
    std::string out;
    int start = -1;
    const auto n = static_cast<int>(items.size());
    // Runs one step past the last entry. That step counts as outside, so a range still open at the
    // end of the list is closed and written.
    for (int i = 0; i <= n; ++i) {
        // The bound is tested first, so the extra step does not index past the end of the list.
        const bool in = i < n && window.contains(items[static_cast<std::size_t>(i)].timestamp());
        if (in && start < 0) start = i;
        if (!in && start >= 0) {
            if (!out.empty()) out += ",";
            out += std::to_string(start) + "-" + std::to_string(i - 1);
            start = -1;
        }
    }
    return out;
}

struct WindowCase {
    const char* name;
    int n;
    std::vector<int> anchors;     // positions whose thread holds a marked comment
    std::optional<int> since;     // entries after the instant of this position are new
    std::string shown;
    std::optional<std::string> focus;
    // The number of separate bounds in the window, which can be larger than the number of ranges
    // one sees in the text.
    std::size_t elements;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }


class VisibleRanges : public testing::TestWithParam<WindowCase> {};

TEST_P(VisibleRanges, ShownEntriesAndFocus) {
    const auto& c = GetParam();
    const auto items = threads(c.n);
    timeline_window::Ids marked;
    for (const int a : c.anchors) marked.insert("c" + std::to_string(a));
    std::optional<sdk::Instant> since;
    // Entry i is i seconds from the base, so a position converts directly to its instant. A
    // position past the end, such as 40 of 30, means that nothing is new.
    if (c.since) since = at(*c.since);
    const auto window = timeline_window::visible_ranges(items, marked, since);
    EXPECT_EQ(shown_ranges(items, window), c.shown);
    EXPECT_EQ(window.focus_key, c.focus);
    EXPECT_EQ(window.is_default, c.anchors.empty());
    // Two bounds that touch look like one range in the text. With 21 entries the window shows
    // "0-20" but consists of the first twenty and the last one, so the count must be checked as
    // well.
    EXPECT_EQ(window.bounds.size(), c.elements);
}

// Without anchors the first 20 entries and the last one show. An anchor shows three entries on
// each side, cut at the ends of the list, and the last four show too. Anchors 10 and 19 give 7-13
// and 16-22. Just two entries lie between, so they merge, while 10 and 20 leave three hidden and
// stay apart. With since at 5 the first new entry is 6, so the range starts at 6 - 3 = 3, and the
// focus goes to the earlier of new entry and anchor.
INSTANTIATE_TEST_SUITE_P(
    Table, VisibleRanges,
    testing::Values(WindowCase{"empty", 0, {}, std::nullopt, "", std::nullopt, 1},
                    WindowCase{"twenty_all", 20, {}, std::nullopt, "0-19", std::nullopt, 1},
                    WindowCase{"twenty_one_first_twenty_and_last", 21, {}, std::nullopt, "0-20", std::nullopt, 2},
                    WindowCase{"twenty_two_leaves_a_gap", 22, {}, std::nullopt, "0-19,21-21", std::nullopt, 2},
                    WindowCase{"one_anchor", 30, {10}, std::nullopt, "7-13,26-29", "thread:c10", 2},
                    WindowCase{"anchors_two_hidden_merge", 40, {10, 19}, std::nullopt, "7-22,36-39", "thread:c10", 2},
                    WindowCase{"anchors_three_hidden_stay_apart", 40, {10, 20}, std::nullopt, "7-13,17-23,36-39",
                               "thread:c10", 3},
                    WindowCase{"anchor_near_the_start", 30, {1}, std::nullopt, "0-4,26-29", "thread:c1", 2},
                    WindowCase{"anchor_near_the_end", 30, {28}, std::nullopt, "25-29", "thread:c28", 1},
                    WindowCase{"new_entries_before_the_anchor_take_focus", 30, {20}, 5, "3-29", "thread:c6", 1},
                    WindowCase{"new_entries_after_the_anchor", 30, {5}, 20, "2-8,18-29", "thread:c5", 2},
                    WindowCase{"nothing_new_after_since", 30, {5}, 40, "2-8,26-29", "thread:c5", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleRanges, ReplyMarksItsThreadAndOpenEndsTakeLaterEntries) {
    auto items = threads(30);
    // The marked id belongs to a reply, so the window has to look inside the thread's entries. The
    // focus then names the thread, as a reply has no entry of its own.
    items[10] = thread("root", at(10), {comment("reply", "root", at(11))});
    const auto window = timeline_window::visible_ranges(items, {"reply"}, std::nullopt);
    EXPECT_EQ(window.focus_key, "thread:root");
    ASSERT_EQ(window.bounds.size(), 2u);
    // The last bound has no upper end, so an entry that arrives after the window was made falls
    // inside it without a new computation.
    EXPECT_FALSE(window.bounds.back().to);
    EXPECT_TRUE(window.contains(at(10'000)));  // an entry that arrives later shows
    EXPECT_FALSE(timeline_window::is_anchor({}, items[10]));
    // The run has the marked id, but the ids name comments, so an entry that is not a thread is no
    // anchor.
    EXPECT_FALSE(timeline_window::is_anchor({"x"}, TimelineItem{TimelineItem::Agent{run("x")}}));
}

TEST(WindowApply, HiddenRunsBecomeGapsKeyedByTheirFirstEntry) {
    const auto items = threads(30);
    const auto window = timeline_window::visible_ranges(items, {"c10"}, std::nullopt);
    const auto shown = timeline_window::apply(items, window);
    // Seven entries around c10, the last four, and one gap for each of the two hidden runs.
    ASSERT_EQ(shown.size(), 7u + 4u + 2u);
    EXPECT_EQ(shown.front().key(), "gap:thread:c0");
    EXPECT_EQ(shown.front().as<TimelineItem::Gap>()->instants, (std::vector<sdk::Instant>{at(0), at(1), at(2), at(3), at(4), at(5), at(6)}));
    // Index 0 is the first gap and 1 to 7 are c7 to c13, so the second gap is at 8. It stands for
    // c14 to c25, which makes twelve instants.
    EXPECT_EQ(shown[8].key(), "gap:thread:c14");
    EXPECT_EQ(shown[8].as<TimelineItem::Gap>()->instants.size(), 12u);
    EXPECT_EQ(shown.back().key(), "thread:c29");
}

TEST(WindowReveal, TwentyEntriesFromTheEndFacingTheFocusOrFromTheStart) {
    const auto items = threads(80);
    auto window = timeline_window::visible_ranges(items, {"c60"}, std::nullopt);
    auto shown = timeline_window::apply(items, window);
    // gap 0-56, thread 57-63, gap 64-75, 76-79
    ASSERT_TRUE(shown.front().as<TimelineItem::Gap>());
    // The gap before the focus opens from its last entries and the one after it from its first, so
    // the revealed part joins what the reader is already looking at.
    ASSERT_EQ(timeline_window::reveal_end(shown, 0, window.focus_key), timeline_window::RevealEnd::Last);
    ASSERT_EQ(timeline_window::reveal_end(shown, 8, window.focus_key), timeline_window::RevealEnd::First);

    // The gap covers 0 to 56, and its last twenty entries are 37 to 56, which connect with the
    // range starting at 57.
    timeline_window::reveal(window, shown.front(), timeline_window::RevealEnd::Last);
    EXPECT_EQ(shown_ranges(items, window), "37-63,76-79");
    // This gap has just twelve entries, 64 to 75, fewer than one step reveals, so it closes
    // completely and the ranges on both sides become one.
    timeline_window::reveal(window, shown[8], timeline_window::RevealEnd::First);
    EXPECT_EQ(shown_ranges(items, window), "37-79");

    // The list has to be built again after a reveal: the old first gap still lists 0 to 56, while
    // 0 to 36 remain hidden.
    shown = timeline_window::apply(items, window);
    ASSERT_EQ(shown.front().key(), "gap:thread:c0");
    timeline_window::reveal(window, shown.front(), timeline_window::RevealEnd::First);
    EXPECT_EQ(shown_ranges(items, window), "0-19,37-79");

    const auto before = window.bounds;
    // Revealing an entry that is not a gap must leave the window as it was.
    timeline_window::reveal(window, items[3], timeline_window::RevealEnd::First);
    EXPECT_EQ(window.bounds, before);
}

TEST(ReadingMarks, KeepTheWindowAboutUnreadCommentsAndFoldTheRest) {
    std::vector<sdk::TaskComment> comments;
    for (int i = 0; i < 30; ++i) {
        comments.push_back(comment("c" + std::to_string(i), std::nullopt, at(i)));
        // The author differs from the reader "me", so none of these comments is the reader's own.
        comments.back().author = user("author");
    }
    sdk::TaskCommentsListResultRead read;
    // The read position is later than all thirty comments. c10 is marked because it is in the
    // notified list, not because of its time.
    read.read_until = at(100).to_rfc3339();
    read.notified_comment_ids = {"c10"};
    // The same state goes into both calls below. It keeps what was decided on opening, so the
    // second call extends that window instead of choosing a new one.
    reading::ReadingState state;
    auto shown = reading::read_marks<timeline_window::ReadingTraits>(state, threads(30), comments, read, "me",
                                                                     timeline_window::reading_ranges());
    // The expected result is the window around one anchor at 10: c7 to c13, the last four threads
    // and a gap for each hidden run.
    std::vector<std::string> expected{"gap:thread:c0"};
    for (int i = 7; i <= 13; ++i) expected.push_back("thread:c" + std::to_string(i));
    expected.push_back("gap:thread:c14");
    for (int i = 26; i <= 29; ++i) expected.push_back("thread:c" + std::to_string(i));
    EXPECT_EQ(keys(shown), expected);
    ASSERT_TRUE(state.opened);
    EXPECT_EQ(state.opened->key, "thread:c10");
    EXPECT_FALSE(state.opened->flag);

    // A comment that arrives later in a hidden thread opens that thread's instant.
    auto items = threads(30);
    // The reply is dated 200, past the read position of 100, and its thread lies in the hidden run
    // from 14 to 25. It has to be added both to the thread and to the comment list, since
    // read_marks receives the two separately.
    items[20] = thread("c20", at(20), {comment("late", "c20", at(200))});
    comments.push_back(comment("late", "c20", at(200)));
    comments.back().author = user("author");
    shown = reading::read_marks<timeline_window::ReadingTraits>(state, std::move(items), comments, read, "me",
                                                                timeline_window::reading_ranges());
    // Looks for the thread's own key, because a thread that is still hidden would be present just
    // as an instant inside a gap.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const TimelineItem& e) { return e.key() == "thread:c20"; }));
}

}  // namespace
