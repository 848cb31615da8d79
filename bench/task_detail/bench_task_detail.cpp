// The open task's load continuation on a big task: 200 comments, 500 activity events, 50 agent
// runs and 40 members. Prints the time to decode the six answers and the time from the load's
// continuation to Ready with every change signal delivered to a receiver (median and maximum of
// many rounds). The target is a median under 20 ms.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "realtime/hub.h"
#include "sdk/json_document.h"
#include "sdk/models/project_team.h"
#include "sdk/record.h"
#include "task/model.h"

namespace {

using Clock = std::chrono::steady_clock;
using sdk::Json;

// Converts through a floating-point millisecond duration, so a span of 1,500 microseconds comes
// back as 1.5 and not a whole number.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The same index gives the same person wherever it is used, so assignees, comment authors and
// members agree on ids. Every seventh index from 0 is an agent: among the 40 members those are 0,
// 7, 14, 21, 28 and 35.
Json user(int i) {
    return {{"id", "u" + std::to_string(i)}, {"email", "u" + std::to_string(i) + "@example.org"},
            {"display_name", "Person " + std::to_string(i)}, {"is_agent", i % 7 == 0}, {"color", "#336699"}};
}

Json body_doc(int i) {
    return {{"type", "doc"},
            {"content", Json::array({{{"type", "paragraph"},
                                      {"content", Json::array({{{"type", "text"},
                                                                {"text", "A comment about step " + std::to_string(i) +
                                                                             " of the rollout, with some detail."}}})}}})}};
}

// Each answer is kept as JSON text, not as a built value, so that the timed decode includes the
// parsing.
struct Answers {
    std::string task, comments, events, runs, automation, members;
};

// Each text wraps its payload in a named member such as "task" or "events"; decode() looks the
// payload up by these names, so the two functions change together.
Answers make_answers() {
    Json task{{"id", "t1"}, {"title", "A big task"}, {"body", "text"}, {"excerpt", ""}, {"column_id", "c1"},
              {"rank", "a"}, {"priority", 3}, {"assignees", Json::array({user(1), user(2)})}};
    Json comments = Json::array();
    // Authors repeat after 40, so each member writes five of the 200 comments; comment 41 is by
    // u1.
    for (int i = 0; i < 200; ++i)
        comments.push_back({{"id", "c" + std::to_string(i)}, {"task_id", "t1"}, {"body", "A comment"},
                            {"body_doc", body_doc(i)}, {"author", user(i % 40)},
                            {"created_at", "2024-03-09T10:00:00.000000001Z"}});
    Json events = Json::array();
    // Integer division puts three consecutive events in a batch: 0, 1 and 2 share b0, while the
    // last batch, b166, holds only 498 and 499.
    for (int i = 0; i < 500; ++i)
        events.push_back({{"id", "e" + std::to_string(i)}, {"batch_id", "b" + std::to_string(i / 3)},
                          {"is_revertible", true}, {"verb", "task_updated"}, {"field", "priority"},
                          {"old_value", i}, {"new_value", i + 1}, {"subject_type", "task"}, {"subject_id", "t1"}});
    Json runs = Json::array();
    for (int i = 0; i < 50; ++i)
        runs.push_back({{"id", "r" + std::to_string(i)}, {"agent_id", "a1"}, {"project_id", "p1"}, {"task_id", "t1"},
                        {"status", "done"}, {"log_tail", "ok"}, {"started_at", "2024-03-09T10:00:00Z"}});
    Json members = Json::array();
    for (int i = 0; i < 40; ++i)
        members.push_back({{"id", "m" + std::to_string(i)}, {"user_id", "u" + std::to_string(i)}, {"role", "member"},
                           {"user", user(i)}});
    return {Json{{"task", task}}.dump(),
            Json{{"comments", comments}, {"read", {{"read_until", nullptr}, {"notified_comment_ids", Json::array()}}}}.dump(),
            Json{{"events", events}}.dump(),
            Json{{"runs", runs}}.dump(),
            Json{{"runs", Json::array()}}.dump(),
            Json{{"members", members}}.dump()};
}

// Every result is dereferenced directly, so this expects texts of the shape make_answers() writes.
// Parsing happens here, once per answer.
task::TaskDetail::Loaded decode(const Answers& answers) {
    task::TaskDetail::Loaded loaded;
    loaded.task = *sdk::from_member<sdk::Task>(sdk::JsonDocument::parse(answers.task), "task");
    // Decoded as a whole answer because two of its members are needed, the comments and the read
    // state; most other answers are reduced to a single member.
    auto comments = *sdk::decode<sdk::TaskCommentsListResult>(sdk::JsonDocument::parse(answers.comments));
    loaded.comments = std::move(comments.comments);
    loaded.read = std::move(comments.read);
    loaded.history = *sdk::from_member<std::vector<sdk::ActivityEvent>>(sdk::JsonDocument::parse(answers.events), "events");
    loaded.agent_runs = sdk::decode<sdk::AgentRunsListResult>(sdk::JsonDocument::parse(answers.runs))->runs;
    loaded.automation_runs =
        *sdk::from_member<std::vector<sdk::TasksAutomationRunsResult>>(sdk::JsonDocument::parse(answers.automation), "runs");
    auto members = *sdk::from_member<std::vector<sdk::ProjectMember>>(sdk::JsonDocument::parse(answers.members), "members");
    // Only the nested user is kept, and a membership without one is skipped, so member_users can
    // be shorter than the members list.
    for (auto& member : members)
        if (member.user) loaded.member_users.push_back(std::move(*member.user));
    return loaded;
}

// Takes a copy to sort, which leaves the caller's times in the order measured. The list must not
// be empty; with an even count the upper middle is taken, so 200 values give index 100.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Answers answers = make_answers();
    constexpr int rounds = 200;

    std::vector<double> decode_times;
    // Declared outside the loop because the last round's result feeds the second measurement and
    // the printed counts.
    task::TaskDetail::Loaded loaded;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        // From the second round on, the time also covers replacing the previous round's records.
        loaded = decode(answers);
        decode_times.push_back(ms_since(start));
    }

    realtime::Realtime hub;
    // Nothing answers there, and the event loop never runs: the model's own first load stays out.
    auto api = sdk::ApiClient::create("http://127.0.0.1:9/api/v1");
    // The model is handed the hub's address; the hub is declared earlier and so is destroyed after
    // it.
    task::TaskDetail detail(api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});

    // Receivers as the views have them: each reads the part it shows.
    std::size_t seen = 0;
    // Connected without a context object, these lambdas run directly inside the emit, so their
    // reads count towards the time of the apply_loaded() call that emits.
    QObject::connect(&detail, &task::TaskDetail::record_changed, [&] { seen += detail.task()->title.size(); });
    QObject::connect(&detail, &task::TaskDetail::comments_changed, [&] { seen += detail.comments().size(); });
    QObject::connect(&detail, &task::TaskDetail::history_changed, [&] { seen += detail.history().size(); });
    QObject::connect(&detail, &task::TaskDetail::runs_changed, [&] { seen += detail.agent_runs().size(); });
    QObject::connect(&detail, &task::TaskDetail::members_changed, [&] { seen += detail.member_users().size(); });
    QObject::connect(&detail, &task::TaskDetail::task_changed, [&](const sdk::Task& task) { seen += task.priority; });
    QObject::connect(&detail, &task::TaskDetail::changed, [&] { seen += detail.is_loaded(); });

    std::vector<double> apply_times;
    for (int i = 0; i < rounds; ++i) {
        auto copy = loaded;  // the decoded answers, made before the continuation runs
        const auto start = Clock::now();
        // Moving spares the timed call a copy of the records. The first round fills a new model;
        // later rounds apply equal data over one already loaded.
        detail.apply_loaded(std::move(copy));
        apply_times.push_back(ms_since(start));
        // Checked after the time is taken; a model that is not ready ends the bench with code 1
        // before any figures are printed.
        if (!detail.load_state().ready()) return 1;
    }

    // The counts come from the decoded records, so they show what decoding yielded, not what was
    // asked for.
    std::printf("task with %zu comments, %zu events, %zu runs, %zu members (%d rounds)\n", loaded.comments.size(),
                loaded.history.size(), loaded.agent_runs.size(), loaded.member_users.size(), rounds);
    std::printf("decode of the six answers: median %.3f ms, max %.3f ms\n", median(decode_times),
                *std::max_element(decode_times.begin(), decode_times.end()));
    std::printf("continuation to Ready, every signal delivered: median %.3f ms, max %.3f ms (target < 20 ms)\n",
                median(apply_times), *std::max_element(apply_times.begin(), apply_times.end()));
    // Printing the sum gives the receivers' reads a visible result, so the compiler can't drop
    // them as unused.
    std::printf("(receivers saw %zu)\n", seen);
    return 0;
}
