/*
 * Checks how a task's assignees are sorted and described from their agent runs. The fixtures
 * user() and run() build small records, which go straight into a function or through entries() and
 * order() into split() and working_count(). Most results are reduced to lists of ids, so one
 * comparison covers both membership and order. The last test words the activity as a line of text
 * relative to a fixed moment, which keeps it independent of the clock.
 */
#include <gtest/gtest.h>

#include "i18n.h"
#include "task/assignees.h"

using assignees::ActivityTag;

namespace {

// Users differ only by id and the agent flag. Every other field keeps its default, so a test that
// needs one has to set it.
sdk::UserBrief user(std::string id, bool agent) {
    sdk::UserBrief u;
    u.id = std::move(id);
    // Reads u.id because the parameter was moved from on the line above.
    u.email = u.id + "@example.com";
    u.is_agent = agent;
    return u;
}

// A run without any date. Two runs of one agent with the same status also get the same id, so a
// test that tells them apart has to overwrite it.
sdk::AgentRun run(std::string agent, sdk::AgentRunStatus::Value status) {
    sdk::AgentRun r;
    // Built before the agent's name is moved into agent_id; after the move the name could no
    // longer be relied on.
    r.id = "run-" + agent + "-" + std::to_string(int(status));
    r.agent_id = std::move(agent);
    r.status = status;
    return r;
}

// Keeps the list's order, so comparing the result checks the sorting too.
std::vector<std::string> ids(const std::vector<assignees::AssigneeEntry>& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.user.id);
    return out;
}

using S = sdk::AgentRunStatus;

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ActivityCase {
    const char* name;
    bool agent;
    std::vector<sdk::AgentRun> runs;
    ActivityTag tag;
};

class Activity : public testing::TestWithParam<ActivityCase> {};

// The user is always "a", so a run of "b" in a case belongs to somebody else and must not count.
TEST_P(Activity, ComesFromTheAgentsRuns) {
    const auto& c = GetParam();
    EXPECT_EQ(assignees::activity_of(user("a", c.agent), c.runs).tag, c.tag) << c.name;
}

// A pending or running run counts wherever it stands, and running beats pending even when listed
// after it. Without either, the agent's first run decides: Failed then Succeeded gives Failed, the
// reverse gives Done. A status that is not recognised counts as Done, and a person stays Person
// even with a run under the same id.
INSTANTIATE_TEST_SUITE_P(Table, Activity, testing::Values(
    ActivityCase{"person", false, {run("a", S::Running)}, ActivityTag::Person},
    ActivityCase{"no_runs", true, {}, ActivityTag::Idle},
    ActivityCase{"only_other_agents_runs", true, {run("b", S::Running)}, ActivityTag::Idle},
    ActivityCase{"running_after_pending", true, {run("a", S::Pending), run("a", S::Running)}, ActivityTag::Working},
    ActivityCase{"pending", true, {run("a", S::Succeeded), run("a", S::Pending)}, ActivityTag::Queued},
    ActivityCase{"first_failed", true, {run("a", S::Failed), run("a", S::Succeeded)}, ActivityTag::Failed},
    ActivityCase{"first_timed_out", true, {run("a", S::TimedOut)}, ActivityTag::Failed},
    ActivityCase{"first_succeeded", true, {run("a", S::Succeeded), run("a", S::Failed)}, ActivityTag::Done},
    ActivityCase{"unknown_status", true, {run("a", S::Unrecognized)}, ActivityTag::Done}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first run dates the activity. The second one's finish at 200 is ignored: the answer is
// the first run's creation at 100, then its finish at 150 once that is set.
TEST(Activity, DoneCarriesFinishedElseCreated) {
    auto first = run("a", S::Succeeded);
    first.created_at = sdk::Instant::from_unix(100);
    auto second = run("a", S::Failed);
    second.finished_at = sdk::Instant::from_unix(200);
    EXPECT_EQ(assignees::activity_of(user("a", true), {first, second}).at, sdk::Instant::from_unix(100));
    first.finished_at = sdk::Instant::from_unix(150);
    EXPECT_EQ(assignees::activity_of(user("a", true), {first, second}).at, sdk::Instant::from_unix(150));
}

// A works, C failed, B has no run, P and Q are people. C comes before B although B stands earlier
// in the input, while P and Q keep their input order. The failed run does not add to the working
// count.
TEST(Order, WorkingFirstPeopleLastStable) {
    const std::vector<sdk::UserBrief> people{user("P", false), user("B", true), user("A", true), user("Q", false),
                                             user("C", true)};
    auto list = assignees::entries(people, {run("A", S::Running), run("C", S::Failed)});
    assignees::order(list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"A", "C", "B", "P", "Q"}));
    EXPECT_EQ(assignees::working_count(list), 1u);
}

// The limit gives way to working agents: with a limit of 3 and four at work, all four are shown
// and only P is folded.
TEST(Split, WorkingAgentsAlwaysShown) {
    std::vector<sdk::UserBrief> people{user("W1", true), user("W2", true), user("W3", true), user("W4", true),
                                       user("P", false)};
    std::vector<sdk::AgentRun> runs;
    for (const char* id : {"W1", "W2", "W3", "W4"}) runs.push_back(run(id, S::Running));
    auto list = assignees::entries(people, runs);
    assignees::order(list);
    const auto [shown, folded] = assignees::split(list, 3);
    EXPECT_EQ(ids(shown), (std::vector<std::string>{"W1", "W2", "W3", "W4"}));
    EXPECT_EQ(ids(folded), (std::vector<std::string>{"P"}));

    // Only A works here, so a limit of 2 leaves one place, which goes to B as the next in the
    // list; C is folded.
    auto idle = assignees::entries(std::vector{user("A", true), user("B", true), user("C", true)},
                                   {run("A", S::Running)});
    const auto [shown2, folded2] = assignees::split(idle, 2);
    EXPECT_EQ(ids(shown2), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ids(folded2), (std::vector<std::string>{"C"}));

    // An absent list of assignees is treated like an empty one.
    const auto none = assignees::entries(std::nullopt, {});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(assignees::working_count(none), 0u);
}

// The position in the list decides, not the status: the pending run of "a" stands before its
// running one and is returned. The running run of "b" at the front is passed over.
TEST(ActiveRun, FirstPendingOrRunningOfThatAgent) {
    const std::vector<sdk::AgentRun> runs{run("b", S::Running), run("a", S::Succeeded), run("a", S::Pending),
                                          run("a", S::Running)};
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_TRUE(assignees::active_run("a", runs));
    EXPECT_EQ(assignees::active_run("a", runs)->status, S::Pending);
    EXPECT_EQ(assignees::active_run("c", runs), nullptr);
}

// The assigned p2 is a separate object from the member p2, so the match cannot rest on identity.
// That leaves a1 and a2 as agents and p1 as the one person.
TEST(Candidates, MembersNotAssignedAgentsApart) {
    const std::vector<sdk::UserBrief> members{user("p1", false), user("a1", true), user("p2", false),
                                              user("a2", true)};
    const auto candidates = assignees::unassigned_members(members, std::vector{user("p2", false)});
    EXPECT_EQ(candidates.agents.size(), 2u);
    ASSERT_EQ(candidates.people.size(), 1u);
    EXPECT_EQ(candidates.people[0].id, "p1");
    EXPECT_TRUE(assignees::unassigned_members(members, members).empty());
}

std::vector<std::string> agent_ids(const std::vector<assignees::TaskAgent>& list) {
    std::vector<std::string> out;
    for (const auto& agent : list) out.push_back(agent.user.id);
    return out;
}

// Active agents come first, then the others, each group in the members' order: busy and queued,
// then assigned and done. The order of the runs has no say, or done would lead.
TEST(TaskAgents, RunOrAssignedActiveFirstInMemberOrder) {
    const std::vector<sdk::UserBrief> members{user("idle", true),    user("assigned", true), user("person", false),
                                              user("done", true),    user("busy", true),     user("queued", true)};
    // A person's id among the runs or the assignees never lists them; an agent without either is left out.
    const std::vector<sdk::AgentRun> runs{run("done", S::Succeeded), run("busy", S::Running), run("person", S::Running),
                                          run("queued", S::Pending)};
    const auto list = assignees::task_agents(members, std::vector{user("assigned", true), user("person", false)}, runs);
    EXPECT_EQ(agent_ids(list), (std::vector<std::string>{"busy", "queued", "assigned", "done"}));
    EXPECT_TRUE(list[0].active);
    // Index 2 is "assigned", listed for its assignment alone, so it is inactive and has no runs.
    EXPECT_FALSE(list[2].active);
    EXPECT_TRUE(list[2].runs.empty());
    EXPECT_TRUE(assignees::task_agents(members, std::nullopt, {}).empty());
}

// The dates that count are 400, 300 and 100. Runs with neither date go last and keep their input
// order.
TEST(TaskAgents, RunsMostRecentFirstUndatedLast) {
    auto old = run("a", S::Succeeded);
    // The ids are replaced because run() would give the three failed runs the same one.
    old.id = "old";
    old.created_at = sdk::Instant::from_unix(100);
    auto started = run("a", S::Failed);
    started.id = "started";
    started.started_at = sdk::Instant::from_unix(300);  // no creation time: the start counts
    auto undated1 = run("a", S::Failed);
    undated1.id = "undated1";
    auto undated2 = run("a", S::Failed);
    undated2.id = "undated2";
    auto newest = run("a", S::Succeeded);
    newest.id = "newest";
    newest.created_at = sdk::Instant::from_unix(400);
    // Must not count, since a creation time is there; sorted by 50 this run would fall behind
    // "old".
    newest.started_at = sdk::Instant::from_unix(50);
    const auto list = assignees::task_agents({user("a", true)}, std::nullopt, {undated1, old, started, undated2, newest});
    ASSERT_EQ(list.size(), 1u);
    std::vector<std::string> order;
    for (const auto& r : list[0].runs) order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<std::string>{"newest", "started", "old", "undated1", "undated2"}));
}

TEST(RunStatus, TextAndToneByActivity) {
    // The expected texts are English, so the locale is set before any line is made.
    i18n::set_current_locale("en");
    const auto now = sdk::Instant::from_unix(10'000);
    using assignees::StatusTone;
    using assignees::AgentActivity;
    // A person gets no line at all, even with a time at hand.
    EXPECT_EQ(assignees::run_status({ActivityTag::Person, now}, now), std::nullopt);
    // Times are given as seconds before now, with nanoseconds as the second argument: 600 s reads
    // as 10 min, 7200 s as 2 h. Without a time only the word is left.
    const struct {
        AgentActivity activity;
        std::string text;
        StatusTone tone;
    } cases[] = {
        {{ActivityTag::Working, sdk::Instant::from_unix(10'000 - 600)}, "working · 10 min", StatusTone::Green},
        {{ActivityTag::Working, std::nullopt}, "working", StatusTone::Green},
        {{ActivityTag::Queued, std::nullopt}, "queued", StatusTone::Muted},
        {{ActivityTag::Failed, std::nullopt}, "failed", StatusTone::Danger},
        {{ActivityTag::Done, sdk::Instant::from_unix(10'000 - 7200)}, "done · 2 h ago", StatusTone::Muted},
        // Parts of a second on both sides: 3599.6 s is still 59 minutes, 3600.4 s an hour,
        // 119.6 s one minute, a start 0.4 s ahead of now one minute.
        {{ActivityTag::Working, sdk::Instant::from_unix(10'000 - 3600, 400'000'000)}, "working · 59 min",
         StatusTone::Green},
        {{ActivityTag::Working, sdk::Instant::from_unix(10'000 - 3601, 600'000'000)}, "working · 1 h",
         StatusTone::Green},
        {{ActivityTag::Done, sdk::Instant::from_unix(10'000 - 120, 400'000'000)}, "done · 1 min ago",
         StatusTone::Muted},
        {{ActivityTag::Working, sdk::Instant::from_unix(10'000, 400'000'000)}, "working · 1 min", StatusTone::Green},
        {{ActivityTag::Done, std::nullopt}, "done", StatusTone::Muted},
        {{ActivityTag::Idle, std::nullopt}, "not started yet", StatusTone::Muted},
    };
    for (const auto& c : cases) {
        const auto line = assignees::run_status(c.activity, now);
        // A missing line fails its own case and moves on, so the remaining cases still run and the
        // optional is not read while empty.
        if (!line) {
            ADD_FAILURE() << c.text;
            continue;
        }
        EXPECT_EQ(line->text, c.text);
        EXPECT_EQ(line->tone, c.tone) << c.text;
    }
}

}  // namespace
