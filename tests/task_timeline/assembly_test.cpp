// The assembly steps of the activity timeline and the small selections other task views make.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "records.h"
#include "task/activity_block.h"

namespace {

using namespace records;
using timeline::TimelineItem;

// Flattens the entries to their keys in list order, so that one vector comparison checks which
// entries came out and in what sequence.
std::vector<std::string> keys(const std::vector<TimelineItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.key());
    return out;
}

// ------------------------------------------------------------------------------------------
// Threads

TEST(ThreadRoot, TopMostPresentAncestorAndCyclesStop) {
    // start must be the id of one of the comments, because the loop looks it up with at, which
    // throws for an unknown id.
    struct Case {
        std::vector<sdk::TaskComment> comments;
        std::string start;
        std::string root;
    };
    // A chain ends at the last ancestor that is in the list: a, b and c all lead to c, while a
    // stays its own root when b is absent. In a cycle the expected root is the first comment the
    // walk reaches twice. From a through b and c back to b, that is b, although a was the start.
    const std::vector<Case> cases{
        {{comment("a", "b"), comment("b", "c"), comment("c")}, "a", "c"},
        {{comment("a", "b"), comment("b", "c"), comment("c")}, "b", "c"},
        {{comment("a", "b"), comment("b", "c"), comment("c")}, "c", "c"},
        {{comment("a", "b")}, "a", "a"},                        // parent not in the task
        {{comment("a", "b"), comment("b", "a")}, "a", "a"},     // a <-> b from a
        {{comment("a", "b"), comment("b", "a")}, "b", "b"},     // a <-> b from b
        {{comment("a", "a")}, "a", "a"},                        // its own parent
        {{comment("a", "b"), comment("b", "c"), comment("c", "b")}, "a", "b"},
    };
    for (const auto& c : cases) {
        const auto map = activity::comment_map(c.comments);
        EXPECT_EQ(activity::thread_root(map, *map.at(c.start)), c.root) << c.start << " -> " << c.root;
    }
}

// Checks that a reply is filed by the root of its whole parent chain and not by its direct parent,
// and that the result keeps the order of the comment list.
TEST(ThreadReplies, RepliesOfRepliesBelongToTheTopMostThreadInOrder) {
    // r2 answers r1, which stands later in the list and has no time. Finding r2's root therefore
    // needs the map of all comments, as a single pass that knows just the earlier ones would miss
    // r1. The comment "other" has no parent and must stay out, and so must the root itself.
    const std::vector<sdk::TaskComment> comments{comment("root", std::nullopt, at(0)), comment("r2", "r1", at(5)),
                                                 comment("other"), comment("r1", "root")};
    const auto map = activity::comment_map(comments);
    const auto replies = activity::thread_replies(comments, comments[0], map);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].second.id, "r2");
    EXPECT_EQ(replies[0].first, at(5));
    EXPECT_EQ(replies[1].second.id, "r1");
    // A reply without a creation time is paired with the minimum instant. It still comes after r2,
    // which is dated, so the replies are not sorted by time at this step.
    EXPECT_EQ(replies[1].first, timeline::min_instant());
}

// Holds the two ways of collecting replies to the same answer: replies_by_root for all threads in
// one call, and thread_replies for one root at a time.
TEST(ThreadReplies, AllThreadsAtOnceMatchEachThreadAlone) {
    // The list mixes a two-level thread (a, b, c), a cycle (x, y), a thread whose top comment has
    // a missing parent (d, e) and a comment that is its own parent.
    const std::vector<sdk::TaskComment> comments{comment("a"), comment("b", "a"), comment("x", "y"), comment("y", "x"),
                                                 comment("c", "b"), comment("d", "gone"), comment("e", "d"),
                                                 comment("self", "self")};
    const auto map = activity::comment_map(comments);
    const auto all = activity::replies_by_root(comments, map);
    // The total guards against an empty success: if both functions returned nothing, each
    // comparison below would still hold.
    std::size_t replies = 0;
    for (const auto& root : comments) {
        const auto alone = activity::thread_replies(comments, root, map);
        const auto found = all.find(root.id);
        std::vector<std::string> expected, got;
        for (const auto& [time, reply] : alone) expected.push_back(reply.id);
        // A root without replies may have no entry in the map, so a failed find counts as an empty
        // list and must match an empty result from thread_replies.
        if (found != all.end())
            for (const auto& [time, reply] : found->second) got.push_back(reply.id);
        // The comparison is made for thread roots. A comment such as b, whose root is a, has its
        // replies filed under a, so looking it up by its own id says nothing about the thread.
        if (activity::thread_root(map, root) == root.id) {
            EXPECT_EQ(got, expected) << root.id;
            replies += got.size();
        }
    }
    EXPECT_EQ(replies, 3u);  // b and c under a, e under d; x and y are each other's roots
    EXPECT_EQ(all.at("a").size(), 2u);
}

// ------------------------------------------------------------------------------------------
// Entries of runs and events

TEST(EventSelection, GitHubEventsAreNeverChangesAndMovesThatStayAreLeftOut) {
    // The ids "six" and "seven" give the length of the verb. "github" lacks the underscore and
    // counts as a history change, while "github_" is the bare prefix and already makes a GitHub
    // entry.
    std::vector<sdk::ActivityEvent> events{event("g", "github_ci_passed"), event("six", "github"),
                                           event("seven", "github_"), event("moved", "task_moved"),
                                           event("stayed", "task_moved"), event("int_float", "task_moved"),
                                           event("edit", "task_updated")};
    events[3].old_value = "a";
    events[3].new_value = "b";
    // Two nulls are equal, so this move kept its column and must drop out.
    events[4].old_value = nullptr;
    events[4].new_value = nullptr;
    // The integer 1 and the float 1.0 count as different values, so this move stays among the
    // changes.
    events[5].old_value = 1;
    events[5].new_value = 1.0;
    std::vector<std::string> changed;
    for (const auto& e : activity::change_events(events)) changed.push_back(e.id);
    EXPECT_EQ(changed, (std::vector<std::string>{"six", "moved", "int_float", "edit"}));

    // Both functions append to the list they are given. The runs therefore follow the GitHub
    // entries in call order, and sorting by time is left to a later step.
    std::vector<TimelineItem> items;
    activity::github_items(items, events);
    activity::agent_items(items, {run("r1"), run("r2")});
    EXPECT_EQ(keys(items), (std::vector<std::string>{"github:g", "github:seven", "agent:r1", "agent:r2"}));
}

// ------------------------------------------------------------------------------------------
// Folds

TEST(FoldChanges, TwoStayThreeFoldAndOpenedFoldsShowAll) {
    // Makes one group whose events are named id0, id1 and so on. A group's key comes from its
    // first event, so group("a", 2) has the key "changes:a0".
    const auto group = [](std::string id, int events) {
        std::vector<sdk::ActivityEvent> list;
        for (int i = 0; i < events; ++i) list.push_back(event(id + std::to_string(i), "task_updated", at(i)));
        return timeline::changes_item(std::move(list));
    };
    struct Case {
        std::vector<TimelineItem> pending;
        std::set<std::string> expanded;
        std::vector<std::string> out;
        std::int64_t hidden;  // of the fold, when one is made
    };
    // Up to two pending groups stay as they are. From three on, all but the last go into one fold,
    // named after the first group and counting events, not groups: sizes 2, 3, 1 and 4 hide 2 + 3
    // + 1 = 6 and leave d visible. When the fold's key is in the expanded set, the groups come out
    // one by one and no fold is made.
    const std::vector<Case> cases{
        {{}, {}, {}, 0},
        {{group("a", 2), group("b", 1)}, {}, {"changes:a0", "changes:b0"}, 0},
        {{group("a", 2), group("b", 3), group("c", 1)}, {}, {"fold:changes:a0", "changes:c0"}, 5},
        {{group("a", 2), group("b", 3), group("c", 1), group("d", 4)}, {}, {"fold:changes:a0", "changes:d0"}, 6},
        {{group("a", 2), group("b", 3), group("c", 1)}, {"fold:changes:a0"}, {"changes:a0", "changes:b0", "changes:c0"}, 0},
    };
    for (const auto& c : cases) {
        // fold_changes empties the list it is given, so the test works on a copy of the constant
        // case.
        auto pending = c.pending;
        // The entry already in the output shows that the fold is added behind what is there and
        // does not replace it.
        std::vector<TimelineItem> output{thread("before", at(0))};
        activity::fold_changes(c.expanded, pending, output);
        EXPECT_TRUE(pending.empty());
        auto expected = c.out;
        expected.insert(expected.begin(), "thread:before");
        EXPECT_EQ(keys(output), expected);
        // With no pending groups the output holds just the thread. The remainder then turns index
        // 1 into 0, which avoids reading past the end, and a thread is not a Fold, so the check is
        // skipped.
        if (const auto* fold = output[1 % output.size()].as<TimelineItem::Fold>()) {
            EXPECT_EQ(fold->hidden, c.hidden);
            EXPECT_EQ(output[1].timestamp(), at(0));
        }
    }
}

// ------------------------------------------------------------------------------------------
// Filter kinds, names and view state

TEST(OfferedKinds, AllAlwaysOthersWithEntries) {
    using F = activity::ActivityFilter;
    // Builds the counts in one line per case. The total is passed separately and need not equal
    // the sum of the others.
    const auto counts = [](std::int64_t all, std::int64_t comments, std::int64_t agents, std::int64_t automations,
                           std::int64_t changes) {
        return activity::FilterCounts{{F::All, all}, {F::Comments, comments}, {F::Agents, agents},
                                      {F::Automations, automations}, {F::Changes, changes}};
    };
    // Kinds with a count of zero are left out and the rest keep their order. All is offered even
    // when it is zero, and Comments stays even when it covers the same 3 entries as All.
    EXPECT_EQ(activity::offered_kinds(counts(5, 3, 0, 0, 2)), (std::vector<F>{F::All, F::Comments, F::Changes}));
    EXPECT_EQ(activity::offered_kinds(counts(3, 3, 0, 0, 0)), (std::vector<F>{F::All, F::Comments}));
    EXPECT_EQ(activity::offered_kinds(counts(0, 0, 0, 0, 0)), (std::vector<F>{F::All}));
    EXPECT_EQ(activity::offered_kinds(counts(4, 0, 1, 2, 1)), (std::vector<F>{F::All, F::Agents, F::Automations, F::Changes}));
}

TEST(NameMaps, LaterRecordsReplaceEarlierNames) {
    sdk::Column a{.id = "c1", .name = "Old"};
    sdk::Column b{.id = "c1", .name = "New"};
    // Both columns share the id c1, so the second one overwrites the first.
    EXPECT_EQ(activity::column_names(std::vector<sdk::Column>{a, b}).at("c1"), "New");
    // A column list that is absent gives an empty map, so callers can look names up without
    // checking for it first.
    EXPECT_TRUE(activity::column_names(std::nullopt).empty());

    // The first record of u1 has just an email and the later copy adds a display name, which must
    // win. u2 has neither, yet it still gets an entry, hence the size of 2.
    auto first = user("u1");
    first.email = "first@example.org";
    auto second = first;
    second.display_name = "Second";
    const auto names = activity::member_names({first, user("u2"), second});
    EXPECT_EQ(names.at("u1"), "Second");
    EXPECT_EQ(names.size(), 2u);
}

TEST(ViewState, EditorsOfGoneCommentsAreDropped) {
    std::map<std::string, int> editors{{"a", 1}, {"b", 2}, {"c", 3}};
    // Pruning removes b, whose comment is gone, and keeps the values of a and c. It adds nothing
    // for "new", which has no editor open.
    activity::prune_editors(editors, {comment("c"), comment("a"), comment("new")});
    EXPECT_EQ(editors, (std::map<std::string, int>{{"a", 1}, {"c", 3}}));
    activity::prune_editors(editors, {});
    EXPECT_TRUE(editors.empty());
}

TEST(ViewState, FreshCommentsLast420MillisecondsOr1InLowVision) {
    using namespace std::chrono_literals;
    // The time is passed in rather than read from a clock, so the limits can be tested to the
    // millisecond.
    const activity::MonotonicTime now{100s};
    // The names give the age in milliseconds. "future" lies ahead of now and so has a negative
    // age, which is below either limit and must be kept.
    const std::map<std::string, activity::MonotonicTime> seen{
        {"419", now - 419ms}, {"420", now - 420ms}, {"0", now}, {"1", now - 1ms}, {"future", now + 5ms}};
    auto fresh = seen;
    activity::prune_fresh(fresh, now, false);
    // The limit is exclusive: an age of 419 ms stays and 420 ms goes, which leaves four of five.
    EXPECT_EQ(fresh.size(), 4u);
    EXPECT_FALSE(fresh.contains("420"));
    // The first call removed an entry, so the second limit starts again from the full set.
    fresh = seen;
    activity::prune_fresh(fresh, now, true);
    std::vector<std::string> left;
    for (const auto& [id, time] : fresh) left.push_back(id);
    // With the limit at 1 ms, the entry that is exactly 1 ms old goes as well. The map is ordered
    // by key, so "0" comes before "future".
    EXPECT_EQ(left, (std::vector<std::string>{"0", "future"}));
}

TEST(Rows, NewDividerAboveTheFocusEntryOnly) {
    using Row = activity::Row;
    const auto items = threads(3);
    // The divider carries the index of the entry it stands above, so index 1 appears twice: once
    // for the divider and once for thread c1.
    EXPECT_EQ(activity::rows(items, "thread:c1"),
              (std::vector<Row>{{Row::Kind::Entry, 0}, {Row::Kind::NewDivider, 1}, {Row::Kind::Entry, 1}, {Row::Kind::Entry, 2}}));
    EXPECT_EQ(activity::rows(items, std::nullopt).size(), 3u);
    // A focus key that no longer matches an entry gives plain rows, the same as having no focus.
    EXPECT_EQ(activity::rows(items, "thread:gone").size(), 3u);
}

// ------------------------------------------------------------------------------------------
// Functions for other views

TEST(AgentRuns, UsageAndCosts) {
    // The runs cover no usage at all, usage with tokens but no cost, and usage with a cost. The
    // first is dropped by with_usage, the second by costs.
    std::vector<sdk::AgentRun> runs{run("none"), run("usage"), run("cost"), run("cost2")};
    runs[1].usage = sdk::AgentRunUsage{.input_tokens = 5};
    runs[2].usage = sdk::AgentRunUsage{.cost_usd = 0.004};
    runs[3].usage = sdk::AgentRunUsage{.cost_usd = 0.005};
    const auto with = agent_runs::with_usage(runs);
    ASSERT_EQ(with.size(), 3u);
    EXPECT_EQ(with[0]->id, "usage");
    // The costs come back unrounded and in run order, so 0.004 and 0.005 remain distinct for
    // whoever formats them.
    EXPECT_EQ(agent_runs::costs(with), (std::vector<double>{0.004, 0.005}));
    EXPECT_TRUE(agent_runs::costs(agent_runs::with_usage({runs[1]})).empty());
    EXPECT_TRUE(agent_runs::with_usage({}).empty());
}

TEST(VersionNumbers, PiecesBetweenPointsAndPluses) {
    struct Case {
        const char* text;
        std::vector<std::uint64_t> numbers;
    };
    // The text is cut at each point and plus, and a piece that is not entirely a number counts as
    // 0 instead of failing. So "1..2" has an empty middle piece and gives 1, 0, 2, while
    // "1.2-beta" gives 1, 0 because "2-beta" is one piece. The largest 64-bit value is kept, and
    // one more overflows to 0. An empty text still yields one piece.
    const std::vector<Case> cases{
        {"0.1.3", {0, 1, 3}},
        {"1.2.3+45", {1, 2, 3, 45}},
        {"1..2", {1, 0, 2}},
        {"1.2.", {1, 2, 0}},
        {"1.2-beta", {1, 0}},
        {"", {0}},
        {"+1", {0, 1}},
        {"-", {0}},
        {"18446744073709551615.18446744073709551616", {18446744073709551615ull, 0}},
        {"v1.0.0", {1, 0, 0}},  // a release tag's letter is not part of the number
        {"1.v2", {1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(version::numbers(c.text), c.numbers) << c.text;
}

TEST(ThreadDayMarks, MarkWhereTheLocalDateChanges) {
    // Turns a local wall-clock time in March 2024 into an instant. Going through local time keeps
    // the expected dates right in whichever zone the test runs.
    const auto local = [](int day, int hour, int minute) {
        return sdk::Instant::from_unix(QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch());
    };
    const auto root = comment("root", std::nullopt, local(2, 22, 0));
    std::vector<timeline::ThreadEntry> entries{
        {comment("same_day", "root", local(2, 23, 59))},
        {run("run_after_midnight", std::nullopt, local(3, 0, 1))},  // started_at when created_at is missing
        {comment("later_that_day", "root", local(3, 18, 0))},
        {comment("next", "root", local(4, 9, 0))},
    };
    // There is one mark per entry, set where its local date differs from that of the entry before
    // it. The first entry is compared with the root: 22:00 and 23:59 are both on 2 March, so it
    // gets none, while 00:01 opens 3 March.
    const auto marks = activity::thread_day_marks(root, entries);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_FALSE(marks[0]);
    EXPECT_EQ(marks[1], (timeline::LocalDate{2024, 3, 3}));
    EXPECT_FALSE(marks[2]);
    EXPECT_EQ(marks[3], (timeline::LocalDate{2024, 3, 4}));
    EXPECT_TRUE(activity::thread_day_marks(root, {entries[0]}) == std::vector<std::optional<timeline::LocalDate>>{std::nullopt});
}

// Checks the filter of a pull request picker: the text is searched in the number, the title and
// the branch, and numbers already linked are excluded first.
TEST(PullRequestCandidates, LinkedNeverQueryInLowerCaseText) {
    sdk::ProjectPullRequestsListResult pr{.number = 120, .title = "Fix Login", .url = "", .head_branch = "Feature/X"};
    struct Case {
        std::vector<std::int64_t> linked;
        const char* query;
        std::int64_t number;
        bool offered;
    };
    // A query matches part of the text, so "#12" finds both 12 and 120. Title and branch are
    // compared in lower case, so the caller has to lower-case the query itself. A linked number
    // stays out even when the query names it exactly.
    const std::vector<Case> cases{
        {{}, "", 120, true},   {{}, "#12", 12, true},       {{}, "#12", 120, true},   {{}, "fix login", 120, true},
        {{}, "Fix", 120, false},  // the query is not lower-cased
        {{}, "feature/x", 120, true}, {{}, "#13", 120, false}, {{120}, "", 120, false}, {{120}, "#120", 120, false},
    };
    for (const auto& c : cases) {
        auto candidate = pr;
        candidate.number = c.number;
        EXPECT_EQ(pull_request_candidates::matches(c.linked, c.query, candidate), c.offered) << c.query << " " << c.number;
    }
}

}  // namespace
