// Agent runs on a task: the run log (loading, cleaning the text), waking an agent, and what the
// agents-here card works out from the task's runs; plus the small file and version helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include <QTemporaryDir>
#include <QUrl>

#include "i18n.h"
#include "realtime/hub.h"
#include "sdk/record_table.h"
#include "task/agents_here.h"
#include "task/comment_files.h"
#include "task/model.h"
#include "task/run_log.h"
#include "task_detail/fixture.h"
#include "uploads.h"
#include "version.h"

using namespace std::chrono_literals;
using task::TaskDetail;
using task::TaskDetailNotice;
using task_test::Json;
using task_test::Service;
using task_test::StderrCapture;
using test_support::wait_until;

namespace {

// Waits out the full time, since its condition stays false. It gives an unwanted second request or
// a late error line the chance to appear before a test asserts that there was none.
void settle(std::chrono::milliseconds time = 300ms) { wait_until([] { return false; }, time); }

// Decodes a JSON record instead of filling the struct, so the tests see runs as the service's data
// would give them. Times and usage that are not passed are left out of the record, not written as
// null. The status is free text, which lets a test pass one the code does not know.
sdk::AgentRun run(const std::string& id, const std::string& status, std::optional<std::string> started = std::nullopt,
                  std::optional<std::string> finished = std::nullopt, Json usage = nullptr,
                  const std::string& agent = "a1") {
    Json json{{"id", id}, {"agent_id", agent}, {"project_id", "p1"}, {"task_id", "t1"}, {"status", status}};
    if (started) json["started_at"] = *started;
    if (finished) json["finished_at"] = *finished;
    if (!usage.is_null()) json["usage"] = usage;
    return *sdk::decode<sdk::AgentRun>(json);
}

// A cost that is not given leaves its key out, which differs from a cost of zero: the spent line
// shows a cost only when some run has one.
Json usage(std::int64_t input, std::int64_t output, std::optional<double> cost = std::nullopt,
           std::optional<std::int64_t> cache_read = std::nullopt) {
    Json json{{"input_tokens", input}, {"output_tokens", output}};
    if (cost) json["cost_usd"] = *cost;
    if (cache_read) json["cache_read_tokens"] = *cache_read;
    return json;
}

// Reduces runs to their ids so that filtering and order can be compared together.
std::vector<std::string> ids(const std::vector<sdk::AgentRun>& runs) {
    std::vector<std::string> out;
    for (const auto& r : runs) out.push_back(r.id);
    return out;
}

// ------------------------------------------------------------------------------------------
// Escape sequences

struct EscapeCase {
    // Used as the suffix of the generated test's name, so it must be unique in the table and made
    // of letters, digits and underscores.
    const char* name;
    std::string text;
    std::string shown;
};

class StripEscapes : public testing::TestWithParam<EscapeCase> {};

// Runs once for each entry of the table. What is dropped is an escape followed by an opening
// bracket, up to and including the letter that ends the sequence; other characters must come
// through unchanged.
TEST_P(StripEscapes, DropsOnlyControlSequences) {
    EXPECT_EQ(run_log::strip_escapes(GetParam().text), GetParam().shown);
}

// In cut_off_at_the_end no final letter follows, so everything from the escape on goes and "a"
// remains. In escape_before_a_sequence the first escape is not followed by a bracket and stays,
// while the second starts a sequence and goes. In private_mode_and_spaces the question mark,
// digits and space are skipped and "l" ends the sequence. The literal is split after \x07 because
// the compiler would otherwise read the "b" as one more hex digit.
INSTANTIATE_TEST_SUITE_P(Table, StripEscapes, testing::Values(
    EscapeCase{"colours", "\x1b[31mred\x1b[0m ok", "red ok"},
    EscapeCase{"cut_off_at_the_end", "a\x1b[1;32", "a"},
    EscapeCase{"not_a_bracket_keeps_the_escape", "a\x1b]0;title\x07" "b", "a\x1b]0;title\x07" "b"},
    EscapeCase{"escape_at_the_end", "done\x1b", "done\x1b"},
    EscapeCase{"escape_before_a_sequence", "\x1b\x1b[2Kx", "\x1bx"},
    EscapeCase{"private_mode_and_spaces", "\x1b[?25 lshown", "shown"},
    EscapeCase{"other_controls_stay", "a\r\n\tb", "a\r\n\tb"},
    EscapeCase{"multibyte_text_kept", "\x1b[1mжук\x1b[0m", "жук"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------
// The run log

class RunLogTest : public testing::Test {
protected:
    Service service;
};

TEST_F(RunLogTest, LoadsTheCleanedTail) {
    // The slash in the id r/1 must be sent as %2F, or it would split the id into two path segments
    // and miss this answer.
    service.set("GET", "/p/acme/agent-runs/r%2F1",
                Service::ok({{"run", {{"id", "r/1"}, {"agent_id", "a1"}, {"project_id", "p1"}, {"status", "running"},
                                      {"log_tail", "\x1b[32mstep 1\x1b[0m\n  step 2\n"}}}}));
    // Building the log starts its load; there is no separate call, and the state is already
    // Loading on the next line.
    run_log::RunLog log(service.api, "acme", "r/1");
    EXPECT_EQ(log.state(), run_log::RunLog::RunLogState::Loading);
    ASSERT_TRUE(wait_until([&] { return log.state() != run_log::RunLog::RunLogState::Loading; }, 10s));
    EXPECT_EQ(log.state(), run_log::RunLog::RunLogState::Loaded);
    EXPECT_EQ(log.text(), QStringLiteral("step 1\n  step 2\n"));  // untrimmed
    EXPECT_FALSE(log.empty());
    // One log makes one request; reading its state and text does not ask again.
    EXPECT_EQ(service.count("GET", "/p/acme/agent-runs/r%2F1"), 1u);
}

TEST_F(RunLogTest, AnAbsentOrBlankTailIsEmpty) {
    // The null entry stands for a record without log_tail, as the key is then left out below. The
    // other two are an empty text and one of nothing but spaces and newlines.
    for (const Json& tail : {Json(nullptr), Json(""), Json("  \n\n ")}) {
        Json record{{"id", "r1"}, {"agent_id", "a1"}, {"project_id", "p1"}, {"status", "succeeded"}};
        if (!tail.is_null()) record["log_tail"] = tail;
        service.set("GET", "/p/acme/agent-runs/r1", Service::ok({{"run", record}}));
        run_log::RunLog log(service.api, "acme", "r1");
        // A run without output is a successful load, so the state must be Loaded, not Failed.
        ASSERT_TRUE(wait_until([&] { return log.state() == run_log::RunLog::RunLogState::Loaded; }, 10s)) << tail.dump();
        EXPECT_TRUE(log.empty()) << tail.dump();
    }
}

TEST_F(RunLogTest, AFailureIsReportedOnceAndShown) {
    service.set("GET", "/p/acme/agent-runs/gone", Service::fail(404, "no such run"));
    StderrCapture err;
    run_log::RunLog log(service.api, "acme", "gone");
    ASSERT_TRUE(wait_until([&] { return log.state() == run_log::RunLog::RunLogState::Failed; }, 10s));
    // The whole captured text is compared, so a second report of the same failure would break this
    // check.
    EXPECT_EQ(err.text(), "load a run's log: 404 Not Found: no such run\n");
    // A failed log does not count as empty, which keeps a failure apart from a run that wrote
    // nothing.
    EXPECT_FALSE(log.empty());
    // An answer without "run" fails the same way.
    service.set("GET", "/p/acme/agent-runs/odd", Service::ok({{"other", 1}}));
    run_log::RunLog odd(service.api, "acme", "odd");
    ASSERT_TRUE(wait_until([&] { return odd.state() == run_log::RunLog::RunLogState::Failed; }, 10s));
}

TEST_F(RunLogTest, WithoutASessionTheLoadFailsInsteadOfStopping) {
    StderrCapture err;
    // A null session must lead to the Failed state and a line on stderr, not to a crash or an
    // endless Loading.
    run_log::RunLog log(nullptr, "acme", "r1");
    ASSERT_TRUE(wait_until([&] { return log.state() == run_log::RunLog::RunLogState::Failed; }, 10s));
    EXPECT_EQ(err.text(), "load a run's log: no signed-in session\n");
}

TEST_F(RunLogTest, ALogClosedBeforeItsAnswerDropsIt) {
    service.set("GET", "/p/acme/agent-runs/slow", Service::fail(500, "down").after(200ms));
    StderrCapture err;
    {
        // The inner block ends the log's life once the request has reached the service and while
        // the answer is still held back for 200ms.
        run_log::RunLog log(service.api, "acme", "slow");
        ASSERT_TRUE(service.wait_for("GET", "/p/acme/agent-runs/slow", 1));
    }
    // Well past the delayed answer, so an error line written for the closed log would be in the
    // capture by now.
    settle(1500ms);
    EXPECT_EQ(err.text(), "");
}

TEST(RunLogDialog, IsSevenHundredSixtyWideTimesTheScale) {
    // The width is 760 times the scale, so a scale of 1.25 gives 950.
    EXPECT_DOUBLE_EQ(run_log::dialog_width(1.0), 760.0);
    EXPECT_DOUBLE_EQ(run_log::dialog_width(1.25), 950.0);
}

// ------------------------------------------------------------------------------------------
// Waking an agent

class WakeTest : public testing::Test {
protected:
    // Opens the model and returns once it is loaded. No load is scripted here, so the tests start
    // from the service's default answers. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    std::unique_ptr<TaskDetail> open_loaded() {
        auto detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt,
                                                   task::TaskDetailOptions{&hub});
        // Connected before the wait so that notices raised while loading are recorded as well.
        QObject::connect(detail.get(), &TaskDetail::notice_raised, [this](TaskDetailNotice n) { notices.push_back(n); });
        EXPECT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));
        return detail;
    }
    Service service;
    realtime::Realtime hub;
    std::vector<TaskDetailNotice> notices;
};

TEST_F(WakeTest, AnAcceptedWakeReloadsTheTaskOnce) {
    service.set("POST", "/p/acme/tasks/t1/agent-wakes", Service::ok({{"wake_event_id", "w1"}}));
    auto detail = open_loaded();
    // Taken after the model has loaded, so the check below counts the reloads caused by the wake
    // and not the opening itself.
    const auto loads = service.count("GET", "/p/acme/tasks/t1");
    // Scripted after the first load on purpose: run r9 can reach the model only through a reload,
    // so its arrival proves that one took place.
    service.answer_load(Service::task_json("t1", "Fix the login"), Json::array(), Service::default_read(),
                        Json::array(), Json::array({Service::run_json("r9")}));
    detail->wake_agent(std::string("a1"));
    ASSERT_TRUE(wait_until([&] { return detail->agent_runs().size() == 1; }, 10s));
    // Leaves time for a second reload, which the exact count on the next line would reveal.
    settle();
    EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), loads + 1);
    const auto posts = service.requests("POST", "/p/acme/tasks/t1/agent-wakes");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(task_test::body_text(posts[0]), R"({"agent_id":"a1"})");
    EXPECT_TRUE(notices.empty());
}

TEST_F(WakeTest, ARefusedOrUnreadableWakeReportsAndTellsTheUser) {
    struct Case {
        const char* name;
        test_support::Reply reply;
        std::string line;
    };
    // The second case is answered with success but lacks wake_event_id. It must be treated as a
    // failure just like a refusal, with a report, a notice and no reload.
    const std::vector<Case> cases = {
        {"refused", Service::fail(422, "agent is busy"), "wake an agent: 422 Unprocessable Entity: agent is busy\n"},
        {"no_event_id", Service::ok({{"other", "x"}}), "wake an agent: decode"},
    };
    // One model for both cases; the notices are cleared and the number of loads is taken again in
    // each pass.
    auto detail = open_loaded();
    for (const auto& c : cases) {
        notices.clear();
        service.set("POST", "/p/acme/tasks/t1/agent-wakes", c.reply);
        const auto loads = service.count("GET", "/p/acme/tasks/t1");
        StderrCapture err;
        detail->wake_agent(std::string("a1"));
        ASSERT_TRUE(wait_until([&] { return !notices.empty(); }, 10s)) << c.name;
        EXPECT_EQ(notices, std::vector<TaskDetailNotice>{TaskDetailNotice::ActionFailed}) << c.name;
        // A prefix check: the decode case fixes only how the line begins, not the decoder's own
        // wording.
        EXPECT_EQ(err.text().substr(0, c.line.size()), c.line) << c.name;
        settle();
        EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), loads) << c.name;  // no reload
    }
}

TEST_F(WakeTest, ATaskClosedBeforeTheAnswerHearsNothing) {
    service.set("POST", "/p/acme/tasks/t1/agent-wakes", Service::fail(500, "down").after(200ms));
    auto detail = open_loaded();
    StderrCapture err;
    detail->wake_agent(std::string("a1"));
    // Waiting for the request to arrive makes sure the model is destroyed between the request and
    // its answer.
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/agent-wakes", 1));
    detail.reset();
    settle(1500ms);
    EXPECT_EQ(err.text(), "");
    // The handler would have stored a notice in the fixture, which outlives the model, so an empty
    // list shows that none was raised.
    EXPECT_TRUE(notices.empty());
}

// ------------------------------------------------------------------------------------------
// The agents-here card

TEST(AgentsHere, RunsOfTheAgentNewestFirstByFinishElseStart) {
    // The sorting key is the finish or, without one, the start: "new" has March 3, "started" March
    // 2 and "old" March 1. By start alone "new" would come after "old", as it began two hours
    // earlier. "other" belongs to a2 and is filtered out. "none" and "none2" have no times, so
    // they go last and keep their given order.
    const std::vector<sdk::AgentRun> runs = {
        run("none", "failed"),
        run("old", "succeeded", "2024-03-01T10:00:00Z", "2024-03-01T11:00:00Z"),
        run("other", "running", "2024-03-05T10:00:00Z", std::nullopt, nullptr, "a2"),
        run("started", "running", "2024-03-02T09:00:00Z"),
        run("none2", "pending"),
        run("new", "failed", "2024-03-01T08:00:00Z", "2024-03-03T08:00:00Z"),
    };
    EXPECT_EQ(ids(agents_here::agent_runs("a1", runs)),
              (std::vector<std::string>{"new", "started", "old", "none", "none2"}));
}

TEST(AgentsHere, WorkingMeansAPendingOrRunningRun) {
    const std::vector<sdk::AgentRun> running_first = {run("r", "running"), run("f", "failed")};
    // ASSERT, because the next line dereferences the pointer; a null result means that the agent
    // is not working.
    ASSERT_NE(agents_here::working_run(running_first), nullptr);
    EXPECT_EQ(agents_here::working_run(running_first)->id, "r");
    // A run that is waiting to start already counts as work.
    const std::vector<sdk::AgentRun> pending = {run("p", "pending")};
    EXPECT_EQ(agents_here::working_run(pending)->id, "p");
    // Covers runs that ended well, were cancelled or ran out of time; with no pending or running
    // run among them the result is null.
    const std::vector<sdk::AgentRun> finished = {run("s", "succeeded"), run("c", "cancelled"), run("t", "timed_out")};
    EXPECT_EQ(agents_here::working_run(finished), nullptr);
}

TEST(AgentsHere, TokenTexts) {
    // Below 1000 the number is written as it is. Thousands are rounded to whole ones, halves up,
    // so 1499 gives 1k and 1500 gives 2k. Millions get one decimal, dropped when it is zero. The
    // unit is chosen before rounding, which is why 999500 reads 1000k and not 1M, and 999999999
    // reads 1000M.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0"},          {999, "999"},         {1000, "1k"},         {1499, "1k"},
        {1500, "2k"},      {999'499, "999k"},    {999'500, "1000k"},   {1'000'000, "1M"},
        {1'500'000, "1.5M"}, {2'000'000, "2M"},  {12'345'678, "12.3M"}, {999'999'999, "1000M"},
    };
    for (const auto& [tokens, text] : cases) EXPECT_EQ(agents_here::token_text(tokens), text) << tokens;
    // Rounding does not overflow at the top of the range.
    EXPECT_EQ(agents_here::token_text(std::numeric_limits<std::int64_t>::max()), "9223372036854.8M");
}

// Counts and costs from the service are summed and written whatever their size.
TEST(AgentsHere, AbsurdSumsStayDefined) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    // Input, output and cache counts all hold the largest value, so the sum passes the range
    // within the first run; the second run then adds ten more to a total that is already at the
    // limit.
    const std::vector<sdk::AgentRun> huge = {run("a", "succeeded", std::nullopt, std::nullopt, usage(most, most, {}, most)),
                                             run("b", "succeeded", std::nullopt, std::nullopt, usage(5, 5))};
    // The sum stops at the largest 64-bit value instead of wrapping round to a negative one.
    EXPECT_EQ(agents_here::spent_tokens(huge), most);
    const std::vector<sdk::AgentRun> below = {run("a", "succeeded", std::nullopt, std::nullopt, usage(-most, -most))};
    // The same at the lower end: twice the negated maximum lies below the range, so the sum stops
    // at the smallest value.
    EXPECT_EQ(agents_here::spent_tokens(below), std::numeric_limits<std::int64_t>::min());

    // Larger than a 64-bit integer can hold, so the text cannot be made by converting the amount
    // to whole dollars or cents in one.
    EXPECT_EQ(agents_here::cost_text(1e20), "$100000000000000000000.00");
    // The dollars fit into 64 bits but the cents do not: 9223372036854776000 is slightly more than
    // the maximum of 9223372036854775807.
    EXPECT_EQ(agents_here::cost_text(92233720368547760.0), "$92233720368547760.00");
    // Infinity and NaN have no digits to show, so a dash takes the place of the amount.
    EXPECT_EQ(agents_here::cost_text(std::numeric_limits<double>::infinity()), "$\u2014");
    EXPECT_EQ(agents_here::cost_text(std::numeric_limits<double>::quiet_NaN()), "$\u2014");
    EXPECT_EQ(agents_here::cost_text(1.005), "$1.00");  // 1.005 is a little below it as a double
    // 0.125 is exact as a double and so a true tie, which must go up; rounding halves to the even
    // digit would give $0.12.
    EXPECT_EQ(agents_here::cost_text(0.125), "$0.13");
}

TEST(AgentsHere, SpentLineSumsUsageAndCost) {
    i18n::set_current_locale("en");
    const std::vector<sdk::AgentRun> none = {run("a", "running")};
    // Without usage on any run there is no line at all, not a line with zero tokens.
    EXPECT_EQ(agents_here::spent_line(none), std::nullopt);

    // Usage without a cost: tokens only, cache counts included.
    const std::vector<sdk::AgentRun> no_cost = {run("a", "succeeded", std::nullopt, std::nullopt, usage(400, 500, {}, 100)),
                                                run("b", "failed")};
    EXPECT_EQ(agents_here::spent_line(no_cost), std::optional<std::string>("Spent: 1k tokens"));

    // The tokens are 30 + 10 + 2 = 42. The costs add up to 0.009, shown as $0.01. Run c has no
    // cost, yet its tokens count and the cost part is still shown for the other two.
    const std::vector<sdk::AgentRun> costs = {run("a", "succeeded", std::nullopt, std::nullopt, usage(10, 20, 0.004)),
                                              run("b", "succeeded", std::nullopt, std::nullopt, usage(5, 5, 0.005)),
                                              run("c", "succeeded", std::nullopt, std::nullopt, usage(1, 1))};
    EXPECT_EQ(agents_here::spent_tokens(costs), 42);
    EXPECT_EQ(agents_here::spent_line(costs), std::optional<std::string>("Spent: 42 tokens · ≈ $0.01"));
    EXPECT_EQ(agents_here::cost_text(0.42), "$0.42");
}

TEST(AgentsHere, StatusAndTimeOfARunRow) {
    struct Case {
        const char* status;
        std::string key;
        agents_here::Tone tone;
    };
    // Pending and running share one text and tone. The last entry is a status the code has no case
    // for: it must fall back to the failed look instead of being dropped or shown as fine.
    for (const auto& c : std::vector<Case>{{"pending", "task.working", agents_here::Tone::Green},
                                           {"running", "task.working", agents_here::Tone::Green},
                                           {"succeeded", "task.succeeded", agents_here::Tone::Green},
                                           {"cancelled", "task.cancelled", agents_here::Tone::Muted},
                                           {"failed", "task.failed", agents_here::Tone::Danger},
                                           {"timed_out", "task.failed", agents_here::Tone::Danger},
                                           {"paused", "task.failed", agents_here::Tone::Danger}}) {
        const auto status = agents_here::run_status_of(run("r", c.status).status);
        EXPECT_EQ(status.key, c.key) << c.status;
        EXPECT_EQ(status.tone, c.tone) << c.status;
    }
    // Neither time: the earliest instant, where no zone applies.
    EXPECT_EQ(agents_here::run_time_text(run("r", "pending")), "01.01 00:00");
    // The finish wins over the start, in local time.
    const auto finished = run("r", "failed", "2024-03-01T08:00:00Z", "2024-03-03T21:45:00Z");
    // The expected text is worked out with the machine's own time zone, so the test holds in any
    // of them. The late hour makes the date matter too: three hours east of UTC this finish reads
    // 04.03 00:45.
    const auto local = QDateTime::fromString(QStringLiteral("2024-03-03T21:45:00Z"), Qt::ISODate).toLocalTime();
    EXPECT_EQ(agents_here::run_time_text(finished), local.toString(QStringLiteral("dd.MM HH:mm")).toStdString());
}

TEST(AgentsHere, TheCardFollowsTheTasksRuns) {
    i18n::set_current_locale("en");
    Service service;
    // The name on the card comes from the user inside the member record, so the load must include
    // the agent as a member and not just its runs.
    Json agent = Service::user_json("a1");
    agent["is_agent"] = true;
    agent["display_name"] = "Robo";
    Json member{{"id", "ma1"}, {"user_id", "a1"}, {"role", "member"}, {"user", agent}};
    // This run stays unfinished and carries the usage; the other one below gets a finish time.
    // Together they give the card both a working run and a past one.
    Json busy = Service::run_json("r1");
    busy["usage"] = usage(600, 600, 0.5);
    Json done = Service::run_json("r0");
    done["status"] = "succeeded";
    done["finished_at"] = "2024-01-01T00:00:00Z";
    service.answer_load(Service::task_json("t1", "T"), Json::array(), Service::default_read(), Json::array(),
                        Json::array({done, busy}), Json::array(), Json::array({member}));
    realtime::Realtime hub;
    TaskDetail detail(service.api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    // Declared after the model it points to, so it is destroyed first.
    agents_here::AgentCard card;
    card.set_agent_id(QStringLiteral("a1"));
    card.set_detail(&detail);
    // The card is attached before the load has been answered and must be usable in that state: not
    // working and without rows.
    EXPECT_FALSE(card.working());
    EXPECT_EQ(card.run_rows().size(), 0u);
    // Waits on the card and not on the model, so it also proves that the card follows the model's
    // changes by itself.
    ASSERT_TRUE(wait_until([&] { return card.run_rows().size() == 2; }, 10s));
    EXPECT_EQ(card.name(), QStringLiteral("Robo"));
    EXPECT_TRUE(card.working());
    EXPECT_EQ(card.working_run_id(), QStringLiteral("r1"));
    // 600 + 600 is 1200 tokens, rounded to 1k; the cost of 0.5 is written with two decimals.
    EXPECT_EQ(card.spent(), QStringLiteral("Spent: 1k tokens · ≈ $0.50"));
    EXPECT_EQ(card.run_rows()[0].id, "r0");  // finished_at beats a run without times
    EXPECT_EQ(card.run_rows()[1].status, QStringLiteral("working"));
}

// ------------------------------------------------------------------------------------------
// Comment attachments, files to attach, versions

TEST(CommentAttachments, TilesFirstThenTheOtherFilesInTheViewer) {
    // The files differ in id and kind but share one mime type, so the split below rests on the
    // function passed in and not on the mime.
    auto attachment = [](const std::string& id, const std::string& kind) {
        return *sdk::decode<sdk::TaskAttachment>(Json{{"id", id}, {"task_id", "t1"}, {"filename", id}, {"kind", kind}, {"mime", "application/octet-stream"}, {"size", 1}, {"url", "http://x/" + id}});
    };
    const std::vector<sdk::TaskAttachment> list = {attachment("pic1", "image"), attachment("doc", "file"),
                                                   attachment("vid", "file"), attachment("pic2", "image")};
    // Stands in for the real classifier and goes by the id. No value means that the file cannot be
    // shown as a tile. "vid" gets a value although its attachment kind is "file", so the answer of
    // this function outweighs that field.
    const auto kind_of = [](const sdk::TaskAttachment& a) -> std::optional<std::uint8_t> {
        if (a.id == "vid") return 1;
        if (a.id.starts_with("pic")) return 0;
        return std::nullopt;
    };
    const auto split = activity::split_attachments(list, kind_of);
    ASSERT_EQ(split.tiled.size(), 3u);
    // Tiles keep the order of the list: pic1, vid, pic2, with doc taken out from between them.
    EXPECT_EQ(split.tiled[1].attachment->id, "vid");
    EXPECT_EQ(split.tiled[1].media_kind, 1);
    ASSERT_EQ(split.other.size(), 1u);
    // A file the function gave no value for is marked 2, which sets it apart from the 0 and 1
    // returned for tiles.
    EXPECT_EQ(split.other[0].media_kind, 2);
    std::vector<std::string> viewer;
    // The viewer goes through the tiles first and then the rest, so doc moves from second place to
    // last. The position of a tile is therefore the same in both lists.
    for (const auto& a : activity::attachment_list(split.tiled, split.other)) viewer.push_back(a.id);
    EXPECT_EQ(viewer, (std::vector<std::string>{"pic1", "vid", "pic2", "doc"}));

    // A comment without attachments gives two empty parts and an empty viewer list.
    const auto none = activity::split_attachments({}, kind_of);
    EXPECT_TRUE(activity::attachment_list(none.tiled, none.other).empty());
}

TEST(ExistingFiles, KeepsRegularFilesAndLinksToThemInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "b.png") << "b";
    // Created and removed again, so the path is well formed but leads nowhere; the dangling link
    // below points to it too.
    std::ofstream(root / "gone.txt") << "x";
    std::filesystem::remove(root / "gone.txt");
    std::filesystem::create_directory(root / "folder");
    std::filesystem::create_symlink(root / "a.txt", root / "link");
    std::filesystem::create_symlink(root / "gone.txt", root / "dangling");
    // The paths are not in alphabetical order, so the result shows that the given order is kept.
    // /dev/null exists but is not a regular file, so existing is not enough. The link to a.txt is
    // kept under its own path and is not merged with a.txt, which is in the list as well.
    const auto kept = attachments::existing_files({(root / "b.png").string(), (root / "folder").string(),
                                                   (root / "gone.txt").string(), (root / "link").string(),
                                                   (root / "dangling").string(), "/dev/null", (root / "a.txt").string()});
    EXPECT_EQ(kept, (std::vector<std::string>{(root / "b.png").string(), (root / "link").string(),
                                              (root / "a.txt").string()}));
}

// A dropped file whose name is not UTF-8 keeps its bytes from the address to the file system,
// and is sent under a name with U+FFFD in place of the bad byte.
TEST(ExistingFiles, ANameThatIsNotUtf8IsFoundFromItsAddress) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The byte 0xFF does not occur in UTF-8, so this name cannot pass through a Unicode string
    // without loss.
    const std::string path = dir.path().toStdString() + "/n\xff.txt";
    std::ofstream(path) << "x";
    // The raw bytes are percent-encoded, which turns the bad byte into %FF; slashes are exempt so
    // that the path keeps its parts.
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
    ASSERT_TRUE(url.isLocalFile());
    EXPECT_EQ(attachments::local_path(url), path);
    EXPECT_EQ(attachments::existing_files({attachments::local_path(url)}), (std::vector<std::string>{path}));
    // The three bytes EF BF BD are U+FFFD in UTF-8. Just the name to send is changed; the path
    // used to open the file keeps its original byte.
    EXPECT_EQ(uploads::upload_name(path), std::optional<std::string>("n\xef\xbf\xbd.txt"));
    // An ordinary name must come back decoded, with a plain space and not %20.
    EXPECT_EQ(attachments::local_path(QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))), "/tmp/a b.txt");
}

TEST(VersionNumbers, ALeadingLowerCaseVIsNotPartOfTheFirstNumber) {
    // The text is split at the dots after the leading "v" is taken off, giving 1, 0 and 0.
    EXPECT_EQ(version::numbers("v1.0.0"), (std::vector<std::uint64_t>{1, 0, 0}));
    // Only the lower-case letter: an upper-case one spoils the first piece like any other.
    EXPECT_EQ(version::numbers("V1.2"), (std::vector<std::uint64_t>{0, 2}));
    // A single "v" is removed, so the first piece is still "v1"; it is not a number and counts as
    // 0, while the next piece is read as usual.
    EXPECT_EQ(version::numbers("vv1.2"), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(version::numbers("x1.2"), (std::vector<std::uint64_t>{0, 2}));
    // The plus is not read as a sign. It separates pieces, so the empty one before it counts as 0
    // and the 1 comes second.
    EXPECT_EQ(version::numbers("+1"), (std::vector<std::uint64_t>{0, 1}));
}

}  // namespace
