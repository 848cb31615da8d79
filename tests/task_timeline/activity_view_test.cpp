// The activity view's own choices over the timeline: result runs, runs inside threads, counts,
// filter, folds, day dividers, and the texts of run status, elapsed time, dates and GitHub events.

#include <gtest/gtest.h>

#include <ctime>

#include <QByteArray>
#include <QtGlobal>

#include "i18n.h"
#include "records.h"
#include "task/activity_view.h"
#include "task/agents_here.h"

namespace {

using namespace records;
using activity::ActivityFilter;
using timeline::TimelineItem;

// Keys come out in item order, so a comparison with this list checks which items exist, how they
// were grouped and how they are sorted.
std::vector<std::string> keys(const std::vector<TimelineItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.key());
    return out;
}

// Takes the creation time before the parent, the reverse of `comment()`, so that a root comment
// can leave the parent out. The author replaces whatever `comment()` put there.
sdk::TaskComment by(std::string id, std::string author, sdk::Instant created, std::optional<std::string> parent = {}) {
    auto c = comment(std::move(id), std::move(parent), created);
    c.author = user(std::move(author));
    return c;
}

// Each run belongs to the agent id "agent", so a comment made with `by(..., "agent", ...)` counts
// as that agent's own. Without `finished` the run has no end, and an empty `comment_ids` leaves
// the list as `run()` made it.
sdk::AgentRun agent_run(std::string id, sdk::AgentRunStatus status, sdk::Instant created,
                        std::optional<sdk::Instant> finished = {}, std::vector<std::string> comment_ids = {}) {
    auto r = run(std::move(id), created);
    r.agent_id = "agent";
    r.status = status;
    r.finished_at = finished;
    if (!comment_ids.empty()) r.comment_ids = std::move(comment_ids);
    return r;
}

// ------------------------------------------------------------------------------------------
// Result runs and runs in threads

TEST(ActivityAssembly, AResultCommentStandsForItsRunWithinSixtySecondsAfterTheEnd) {
    struct Case {
        // Seconds from the run's end at 200 to the answer.
        std::int64_t comment_after_end;
        bool is_result;
    };
    // The window includes its last second: an answer at 260 is the result of the run that ended at
    // 200, one at 261 is not.
    for (const auto& c : std::vector<Case>{{30, true}, {60, true}, {61, false}}) {
        SCOPED_TRACE(c.comment_after_end);
        const std::vector<sdk::TaskComment> comments{by("q", "u1", at(0)), by("answer", "agent", at(200 + c.comment_after_end), "q")};
        // The run names the question; it began before the answer, so a late answer still hides
        // it from the thread (the agent has answered since it began).
        const std::vector<sdk::AgentRun> runs{agent_run("r", sdk::AgentRunStatus::Succeeded, at(100), at(200), {"q"})};
        const auto assembly = activity::assemble(comments, runs, {}, {});
        // `result_runs` is looked up by the id of the comment, not of the run.
        EXPECT_EQ(assembly.result_runs.contains("answer"), c.is_result);
        ASSERT_EQ(keys(assembly.items), (std::vector<std::string>{"thread:q"}));
        const auto& thread = *assembly.items[0].as<TimelineItem::Thread>();
        ASSERT_EQ(thread.entries.size(), 1u);  // the answer, never the run
        EXPECT_NE(thread.entries[0].reply(), nullptr);
    }
}

TEST(ActivityAssembly, RunsGoIntoTheirThreadAloneOrNowhere) {
    const std::vector<sdk::TaskComment> comments{by("q", "u1", at(0)), by("r1", "u2", at(50), "q")};
    // Unknown comment ids are passed over until one is found: "in-thread" skips "missing" and
    // reaches thread q through r1, which is itself a reply. "alone" has no id left to try, so it
    // becomes an item of its own.
    const std::vector<sdk::AgentRun> runs{
        agent_run("in-thread", sdk::AgentRunStatus::Running, at(50), {}, {"missing", "r1"}),
        agent_run("alone", sdk::AgentRunStatus::Running, at(70), {}, {"missing"}),
    };
    const auto assembly = activity::assemble(comments, runs, {}, {});
    EXPECT_EQ(keys(assembly.items), (std::vector<std::string>{"thread:q", "agent:alone"}));
    const auto& thread = *assembly.items[0].as<TimelineItem::Thread>();
    ASSERT_EQ(thread.entries.size(), 2u);
    // Same instant: the reply stays before the run.
    EXPECT_EQ(thread.entries[0].reply()->id, "r1");
    EXPECT_EQ(thread.entries[1].run()->id, "in-thread");

    // Once the agent answers in that thread (from 3 s before the run on), the run is not shown.
    auto answered = comments;
    // 47 is exactly 3 s before the run's start at 50, so this pins the bound as inclusive. The
    // answer hangs under the reply r1, not the root, and must still count for the whole thread q.
    answered.push_back(by("a", "agent", at(47), "r1"));
    const auto later = activity::assemble(answered, {runs[0]}, {}, {});
    ASSERT_EQ(keys(later.items), (std::vector<std::string>{"thread:q"}));
    for (const auto& entry : later.items[0].as<TimelineItem::Thread>()->entries) EXPECT_EQ(entry.run(), nullptr);
}

TEST(ActivityAssembly, ARunWithoutAnyTimeNeverReachesBelowTheMinimum) {
    // A finished run with no times: its window starts at the minimum instant, and an agent's
    // comment without a time is its result.
    auto undated = comment("c");
    undated.author = user("agent");
    // `agent_run` needs a creation time, so one is passed here and cleared on the next line; the
    // end is already absent by default.
    auto finished = agent_run("r", sdk::AgentRunStatus::Failed, at(0));
    finished.created_at.reset();
    const auto assembly = activity::assemble({undated}, {finished}, {}, {});
    EXPECT_TRUE(assembly.result_runs.contains("c"));
}

// The result window's ends never leave the range of instants: a shift stops at its bound, and
// an instant already beyond a bound is not moved back across it.
TEST(ActivityAssembly, ShiftsStopAtTheEndsOfTheRange) {
    const auto floor = timeline::min_instant();
    const auto ceiling = activity::latest_instant();
    // Adds seconds without any bound and keeps the nanoseconds, so the expected values do not
    // depend on the function under test.
    const auto plus = [](const sdk::Instant& instant, std::int64_t seconds) {
        return sdk::Instant::from_unix(instant.unix_seconds() + seconds, instant.nanoseconds());
    };
    struct Case {
        const char* name;
        sdk::Instant from;
        std::int64_t seconds;
        sdk::Instant to;
    };
    // Traced at the top: ceiling - 30 s plus 60 s would overshoot by 30 s and gives the ceiling.
    // At the bottom, floor + 1 s minus 3 s would fall 2 s short and gives the floor. An instant 10
    // s below the floor stays there, since clamping it would turn a shift backwards into a move
    // forwards.
    const std::vector<Case> cases{
        {"an ordinary time moves", at(0, 5), 60, at(60, 5)},
        {"earlier too", at(0, 5), -3, at(-3, 5)},
        {"just below the top stops at the top", plus(ceiling, -30), 60, ceiling},
        {"exactly reaching the top", plus(ceiling, -60), 60, plus(ceiling, 0)},
        {"the top stays", ceiling, 60, ceiling},
        {"just above the floor stops at the floor", plus(floor, 1), -3, floor},
        {"the floor stays", floor, -3, floor},
        {"beyond the floor is not moved up", plus(floor, -10), -3, plus(floor, -10)},
    };
    for (const auto& c : cases) EXPECT_EQ(activity::shifted(c.from, c.seconds), c.to) << c.name;
    // The ceiling has to lie after ordinary times, or every shift forward would be cut off.
    EXPECT_GT(ceiling, at(0));
}

// ------------------------------------------------------------------------------------------
// Counts, filter, folds, day dividers

TEST(ActivityAssembly, CountsFilterAndFolds) {
    // The author is marked as an agent, which makes the thread count under Agents and not under
    // Comments.
    auto agent_thread = by("b", "agent", at(10));
    agent_thread.author->is_agent = true;
    // Neighbouring updates come from different authors, and each is expected as a change group of
    // its own, which gives the fold below three groups to work on.
    std::vector<sdk::ActivityEvent> history{event("e1", "task_updated", at(1), "u1"), event("e2", "task_updated", at(1000), "u2"),
                                            event("e3", "task_updated", at(2000), "u1"), event("g", "github_pr_opened", at(3000))};
    sdk::TasksAutomationRunsResult automation;
    automation.id = "au";
    // An automation carries its time as RFC 3339 text, while the other records here hold instants.
    automation.created_at = at(4000).to_rfc3339();
    const auto assembly = activity::assemble({by("a", "u1", at(5)), agent_thread}, {agent_run("r", sdk::AgentRunStatus::Running, at(6))},
                                             {automation}, history);
    const auto counts = activity::count_kinds(assembly.items);
    // The kinds split the items without overlap: 1 + 2 + 1 + 4 = 8. Agents holds the run r and the
    // agent's thread b; Changes holds the three groups and the GitHub event.
    EXPECT_EQ(counts.at(ActivityFilter::All), 8);
    EXPECT_EQ(counts.at(ActivityFilter::Comments), 1);
    EXPECT_EQ(counts.at(ActivityFilter::Agents), 2);
    EXPECT_EQ(counts.at(ActivityFilter::Automations), 1);
    EXPECT_EQ(counts.at(ActivityFilter::Changes), 4);

    // Filtering keeps the timeline order: the run at 6 comes before the thread at 10.
    EXPECT_EQ(keys(activity::filtered(assembly.items, ActivityFilter::Agents)), (std::vector<std::string>{"agent:r", "thread:b"}));
    EXPECT_EQ(keys(activity::filtered(assembly.items, ActivityFilter::Changes)),
              (std::vector<std::string>{"changes:e1", "changes:e2", "changes:e3", "github:g"}));

    // Three groups in a row fold into one entry and the last group; two never fold; opened, all show.
    const auto changes_only = activity::filtered(assembly.items, ActivityFilter::Changes);
    // The second argument holds the keys of the folds that are open. A fold's key is built from
    // the first group it hides, here e1, and the GitHub event after the groups stays outside the
    // fold.
    const auto folded = activity::folded(changes_only, {});
    EXPECT_EQ(keys(folded), (std::vector<std::string>{"fold:changes:e1", "changes:e3", "github:g"}));
    EXPECT_EQ(folded[0].as<TimelineItem::Fold>()->hidden, 2);
    // An open fold leaves no entry of its own behind; its groups return in their old places.
    EXPECT_EQ(keys(activity::folded(changes_only, {"fold:changes:e1"})),
              (std::vector<std::string>{"changes:e1", "changes:e2", "changes:e3", "github:g"}));
    // The threads between the first group and the others break the run.
    EXPECT_EQ(keys(activity::folded(assembly.items, {})).front(), "changes:e1");
}

TEST(ActivityAssembly, DayDividersStartAnewAfterAGap) {
    std::vector<TimelineItem> items{thread("a", at(0)), thread("b", at(10)), thread("c", at(3 * 86400))};
    // Index 2 puts the gap between b and c.
    items.insert(items.begin() + 2, TimelineItem{TimelineItem::Gap{"gap:x", {at(20)}}});
    const auto with_days = activity::with_day_dividers(items);
    std::vector<TimelineItem::Kind> kinds;
    for (const auto& item : with_days) kinds.push_back(item.kind());
    using K = TimelineItem::Kind;
    // One divider covers a and b, the gap gets none, and c, three days later, starts under a new
    // one.
    EXPECT_EQ(kinds, (std::vector<K>{K::Day, K::Thread, K::Thread, K::Gap, K::Day, K::Thread}));
}

// ------------------------------------------------------------------------------------------
// Texts

// The local texts follow the desktop's zone, half-hour offsets included: under Asia/Kolkata
// (UTC+05:30) an evening in UTC is already the next day.
TEST(ActivityTexts, LocalTimesFollowTheZone) {
    // Sets the zone of the whole process for this test only. The destructor puts the old one back
    // on every way out of the test body, so later tests do not run under the wrong zone.
    struct Zone {
        // Both members read the old state before the body overwrites it. `tzset()` makes the C
        // library's local time functions take up the new value.
        explicit Zone(const char* name) : had(qEnvironmentVariableIsSet("TZ")), before(qgetenv("TZ")) {
            qputenv("TZ", name);
            tzset();
        }
        ~Zone() {
            // `qgetenv` returns an empty array for an unset variable as well as an empty one, so
            // `had` decides. Writing back an empty TZ would not be the same as having none.
            if (had) qputenv("TZ", before);
            else qunsetenv("TZ");
            tzset();
        }
        bool had;
        QByteArray before;
    } zone("Asia/Kolkata");

    const auto utc = [](int day, int hour, int minute) { return sdk::Instant::from_utc(2024, 3, day, hour, minute); };
    struct Case {
        sdk::Instant time;
        const char* clock;
        timeline::LocalDate date;
        const char* run_row;
    };
    // 18:29 UTC plus 5:30 is 23:59 on the same day; one minute later the local date turns to the
    // 4th. 23:10 on the 2nd becomes 04:40 on the 3rd.
    const std::vector<Case> cases{
        {utc(3, 18, 29), "23:59", {2024, 3, 3}, "03.03 23:59"},
        {utc(3, 18, 30), "00:00", {2024, 3, 4}, "04.03 00:00"},
        {utc(3, 18, 45), "00:15", {2024, 3, 4}, "04.03 00:15"},
        {utc(4, 0, 0), "05:30", {2024, 3, 4}, "04.03 05:30"},
        {utc(2, 23, 10), "04:40", {2024, 3, 3}, "03.03 04:40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.to_rfc3339());
        EXPECT_EQ(activity::clock_time(c.time), c.clock);
        EXPECT_EQ(timeline::local_date(c.time), c.date);
        // Only the end is set, so the row's text has to come from `finished_at` alone.
        sdk::AgentRun finished;
        finished.finished_at = c.time;
        EXPECT_EQ(agents_here::run_time_text(finished), c.run_row);
    }

    // Two comments twenty minutes apart on one UTC day stand under two local days.
    const auto days = activity::with_day_dividers({thread("a", utc(3, 18, 20)), thread("b", utc(3, 18, 40))});
    std::vector<timeline::LocalDate> dates;
    for (const auto& item : days)
        if (const auto* day = item.as<TimelineItem::Day>()) dates.push_back(day->date);
    // 18:20 UTC is 23:50 on the 3rd and 18:40 is 00:10 on the 4th.
    EXPECT_EQ(dates, (std::vector<timeline::LocalDate>{{2024, 3, 3}, {2024, 3, 4}}));
}

TEST(ActivityTexts, ElapsedLabel) {
    // The start lies 0.9 s into its second, so subtracting whole seconds alone would give a wrong
    // result in the 0.2 s case below.
    const auto start = sdk::Instant::from_unix(1'000'000, 900'000'000);
    struct Case {
        std::int64_t seconds;
        std::int64_t nanoseconds;
        const char* text;
    };
    // Below an hour the text is minutes and seconds, from 3600 s on it gains hours. Hours do not
    // roll over into days: 90061 = 25 * 3600 + 61 gives 25:01:01.
    for (const auto& c : std::vector<Case>{{59, 900'000'000, "0:59"}, {61, 900'000'000, "1:01"}, {3599, 900'000'000, "59:59"},
                                           {3600, 900'000'000, "1:00:00"}, {90061, 900'000'000, "25:01:01"},
                                           {1, 100'000'000, "0:00"},    // 0.2 s: the fraction is dropped
                                           {-5, 0, "0:00"}}) {          // an end before the start
        // `seconds` is an offset from the start, but `nanoseconds` is the end's own fraction: {1,
        // 100'000'000} ends at 1.1 s against a start at 0.9 s.
        const auto end = sdk::Instant::from_unix(1'000'000 + c.seconds, c.nanoseconds);
        EXPECT_EQ(activity::elapsed_label(start, end, at(0)), c.text) << c.seconds;
    }
    // Without a start there is nothing to measure, so the text is empty even though an end is
    // given.
    EXPECT_EQ(activity::elapsed_label(std::nullopt, start, at(0)), "");
    // Without an end the label runs to now.
    EXPECT_EQ(activity::elapsed_label(start, std::nullopt, sdk::Instant::from_unix(1'000'187, 900'000'000)), "3:07");
}

TEST(ActivityTexts, RunStatuses) {
    using S = sdk::AgentRunStatus;
    EXPECT_TRUE(activity::run_status(S::Pending).working);
    EXPECT_EQ(activity::run_status(S::Running).key, "task.working");
    EXPECT_EQ(activity::run_status(S::Succeeded).color, "green");
    EXPECT_EQ(activity::run_status(S::Cancelled).color, "muted");
    // A timeout shares the text of a failure.
    EXPECT_EQ(activity::run_status(S::TimedOut).key, "task.failed");
    // A status word the client does not know is shown as a failure, not as work in progress.
    EXPECT_EQ(activity::run_status(S::from_wire("something new")).color, "danger");
    // Automations pass their status as a plain string, and "queued" counts as working.
    EXPECT_EQ(activity::automation_status("queued").key, "task.working");
    EXPECT_EQ(activity::automation_status("timed_out").key, "task.failed");
    EXPECT_EQ(activity::automation_status("Succeeded").key, "task.failed");  // byte for byte
}

TEST(ActivityTexts, DayLabelsInBothLanguages) {
    // Today is passed in, so the labels do not depend on the day the test runs.
    const timeline::LocalDate today{2026, 3, 5};  // a Thursday
    i18n::set_current_locale("en");
    EXPECT_EQ(activity::day_label(today, today, "en"), "TODAY");
    EXPECT_EQ(activity::day_label({2026, 3, 4}, today, "en"), "YESTERDAY");
    EXPECT_EQ(activity::day_label({2026, 3, 2}, today, "en"), "MONDAY, MARCH 2");
    // Yesterday is found by calendar date, across the end of a month: 2026 is not a leap year, so
    // February 28 is the day before March 1.
    EXPECT_EQ(activity::day_label({2026, 2, 28}, {2026, 3, 1}, "en"), "YESTERDAY");
    i18n::set_current_locale("ru");
    EXPECT_EQ(activity::day_label(today, today, "ru"), "СЕГОДНЯ");
    // Russian puts the day before the month and the month in the genitive.
    EXPECT_EQ(activity::day_label({2026, 3, 2}, today, "ru"), "ПОНЕДЕЛЬНИК, 2 МАРТА");
    // The current locale is shared by the whole process, so English is set again for the tests
    // that follow.
    i18n::set_current_locale("en");
}

// A null payload leaves the event's payload as `event()` made it; an object is copied key by key
// into the map form that the event holds.
sdk::ActivityEvent github(std::string verb, sdk::Json payload) {
    auto e = event("g", std::move(verb), at(0));
    if (!payload.is_null()) {
        sdk::MapOrList<sdk::Json> map;
        for (auto& [key, value] : payload.items()) map.emplace(key, value);
        e.payload = std::move(map);
    }
    return e;
}

TEST(ActivityTexts, GitHubEvents) {
    i18n::set_current_locale("en");
    const auto merged = activity::github_view(github("github_pr_merged", {{"number", 42}, {"url", "https://example.org/pr/42"}}));
    EXPECT_EQ(merged.sentence, "Merged pull request");
    EXPECT_EQ(merged.reference, "#42");
    EXPECT_EQ(merged.icon, "git-merge");
    EXPECT_EQ(merged.icon_color, "primary");
    EXPECT_EQ(merged.url, "https://example.org/pr/42");
    EXPECT_FALSE(merged.chip);
    // The event names no author and the payload no login, so "GitHub" stands in.
    EXPECT_EQ(merged.login, "GitHub");

    // A float is not a number: the branch stands in.
    EXPECT_EQ(activity::github_view(github("github_pr_opened", {{"number", 42.0}, {"branch", "fix"}})).reference, "fix");
    // This is 2^64 - 1, beyond a signed 64-bit integer. It is not taken as a number, and with no
    // branch to fall back on the reference stays empty.
    EXPECT_EQ(activity::github_view(github("github_pr_opened", {{"number", 18446744073709551615ull}})).reference, "");

    const auto passed = activity::github_view(
        github("github_ci_finished", {{"conclusion", "success"}, {"workflow", "Build"}, {"branch", "main"}}));
    EXPECT_EQ(passed.sentence, "CI finished for");
    // The chip joins the workflow's name and the outcome.
    EXPECT_EQ(passed.chip, "Build: passed");
    EXPECT_FALSE(passed.chip_danger);
    EXPECT_EQ(passed.icon, "circle-check");

    // With no payload, "CI" replaces the workflow's name, and the missing conclusion reads as
    // failed, not as passed.
    const auto bare = activity::github_view(github("github_ci_finished", nullptr));
    EXPECT_EQ(bare.chip, "CI: failed");
    EXPECT_TRUE(bare.chip_danger);
    EXPECT_EQ(bare.icon, "circle-x");
    EXPECT_EQ(bare.reference, "");

    EXPECT_EQ(activity::github_view(github("github_pr_reviewed", {{"review_state", "commented"}})).chip, "comments");
    EXPECT_EQ(activity::github_view(github("github_pr_reviewed", {{"review_state", "changes_requested"}})).chip,
              "changes requested");
    // A verb without a case of its own gets the CI sentence but neither the CI icon nor a chip.
    const auto unknown = activity::github_view(github("github_issue_opened", {{"title", ""}, {"body", ""}}));
    EXPECT_EQ(unknown.sentence, "CI finished for");
    EXPECT_EQ(unknown.icon, "git-pull-request");
    EXPECT_FALSE(unknown.chip);
    EXPECT_EQ(unknown.title, "");  // an empty title still shows
    EXPECT_FALSE(unknown.body);   // an empty body does not
}

}  // namespace

namespace {

TEST(CommentProposals, BlocksInDocumentOrderOuterFirst) {
    using Kind = activity::ProposalRef::Kind;
    // Null attributes leave the "attrs" key out altogether, so `node("agentRequest", nullptr)`
    // tests a block that has none, not one with an empty object.
    const auto node = [](const char* type, sdk::Json attrs, sdk::Json content = sdk::Json::array()) {
        sdk::Json n{{"type", type}, {"content", std::move(content)}};
        if (!attrs.is_null()) n["attrs"] = std::move(attrs);
        return n;
    };
    const sdk::Json doc = node("doc", nullptr, sdk::Json::array({
        node("paragraph", nullptr, sdk::Json::array({node("agentRequest", {{"proposalId", "r1"}})})),
        // No string id: no card, but what it holds is still searched.
        node("agentRequest", {{"proposalId", 7}}, sdk::Json::array({node("automationProposal", {{"proposalId", "inner"}})})),
        node("automationProposal", {{"proposalId", "p2"}}, sdk::Json::array({node("automationProposal", {{"proposalId", "p3"}})})),
        node("AgentRequest", {{"proposalId", "case"}}),
        node("agentRequest", nullptr),
    }));
    // The list is filled through the reference, in the order in which the blocks are met.
    std::vector<activity::ProposalRef> found;
    activity::collect_proposals(doc, found);
    // A block comes before those inside it, so p2 precedes p3. "inner" is found although its
    // parent's id is the number 7, while "AgentRequest" is missing because the type is compared
    // with case.
    EXPECT_EQ(found, (std::vector<activity::ProposalRef>{{Kind::Request, "r1"}, {Kind::Proposal, "inner"},
                                                          {Kind::Proposal, "p2"}, {Kind::Proposal, "p3"}}));
    EXPECT_TRUE(activity::comment_proposals(comment("plain")).empty());
}

}  // namespace
