// The activity timeline of a big task: 2,000 entries from 400 threads (with 600 replies), 200
// agent runs, 100 automation runs, 900 history changes and 200 GitHub events. Prints the time of
// the model's part of a rebuild (threads and replies, result runs and runs in threads, merge of
// the changes, folds, the reading window and its gaps, day dividers), and of the view-model's
// whole rebuild over a loaded task (rows for the list included), first and after one more
// comment (median and 95th percentile of many rounds). The target for the whole rebuild is under
// 20 ms. `bench_activity N` runs every measure N times (a small N under a profiler).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "realtime/hub.h"
#include "task/activity_block.h"
#include "task/activity_view.h"
#include "task/model.h"
#include "task/timeline.h"
#include "task/timeline_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using timeline::TimelineItem;

sdk::Instant at(int seconds) { return sdk::Instant::from_unix(1'700'000'000 + seconds); }

struct Task {
    std::vector<sdk::TaskComment> comments;
    std::vector<sdk::AgentRun> runs;
    std::vector<sdk::TasksAutomationRunsResult> automations;
    std::vector<sdk::ActivityEvent> events;
};

Task make_task() {
    Task task;
    for (int i = 0; i < 400; ++i) {
        sdk::TaskComment root;
        root.id = "c" + std::to_string(i);
        root.created_at = at(i * 100);
        sdk::UserBrief author;
        author.id = i % 5 == 0 ? "agent" : "u" + std::to_string(i % 7);
        author.is_agent = i % 5 == 0;
        root.author = author;
        root.body = "A comment with some **words** in it, number " + std::to_string(i);
        task.comments.push_back(root);
        for (int r = 0; r < (i % 3 == 0 ? 3 : (i % 3 == 1 ? 1 : 0)); ++r) {
            sdk::TaskComment reply;
            reply.id = root.id + "r" + std::to_string(r);
            reply.parent_id = r == 0 ? root.id : root.id + "r" + std::to_string(r - 1);
            reply.created_at = at(i * 100 + 10 + r);
            task.comments.push_back(reply);
        }
    }
    for (int i = 0; i < 200; ++i) {
        sdk::AgentRun run;
        run.id = "r" + std::to_string(i);
        run.created_at = at(i * 200 + 50);
        run.agent_id = "agent";
        run.status = i % 3 == 0 ? sdk::AgentRunStatus::Succeeded : sdk::AgentRunStatus::Failed;
        if (i % 2 == 0) run.comment_ids = std::vector<std::string>{"c" + std::to_string(i * 2)};
        task.runs.push_back(run);
    }
    for (int i = 0; i < 100; ++i) {
        sdk::TasksAutomationRunsResult run;
        run.id = "a" + std::to_string(i);
        run.created_at = at(i * 400 + 70).to_rfc3339();
        task.automations.push_back(run);
    }
    for (int i = 0; i < 1100; ++i) {
        sdk::ActivityEvent event;
        event.id = "e" + std::to_string(i);
        event.verb = i % 11 == 0 ? "github_push" : "task_updated";
        event.field = "priority";
        event.created_at = at(i * 37);
        sdk::UserBrief actor;
        actor.id = "u" + std::to_string(i % 4);
        event.actor = actor;
        task.events.push_back(event);
    }
    return task;
}

std::size_t rebuild(const Task& task) {
    const timeline::DesktopZone zone;  // as the view's rebuild reads it
    auto assembly = activity::assemble(task.comments, task.runs, task.automations, task.events);
    auto folded = activity::folded(std::move(assembly.items), {});
    const auto window = timeline_window::visible_ranges(folded, {"c100", "c300r0"}, at(30'000));
    const auto shown = activity::with_day_dividers(timeline_window::apply(std::move(folded), window));
    return activity::rows(shown, window.focus_key).size();
}

int rounds_override = 0;

template <class Work>
void measure(const char* name, int rounds, Work work) {
    if (rounds_override > 0) rounds = rounds_override;
    std::vector<double> times;
    std::size_t rows = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        rows = work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const auto p95 = times[std::min(times.size() - 1, (times.size() * 95 + 99) / 100 - 1)];
    std::printf("%-48s median %.2f ms, p95 %.2f ms, max %.2f ms (%zu rows)\n", name, times[times.size() / 2], p95,
                times.back(), rows);
}

task::TaskDetail::Loaded loaded_of(const Task& task) {
    task::TaskDetail::Loaded loaded;
    loaded.task.id = "t1";
    loaded.task.title = "A busy task";
    loaded.comments = task.comments;
    loaded.history = task.events;
    loaded.agent_runs = task.runs;
    loaded.automation_runs = task.automations;
    sdk::TaskCommentsListResultRead read;
    read.read_until = at(30'000).to_rfc3339();
    read.notified_comment_ids = {"c100", "c300r0"};
    loaded.read = read;
    return loaded;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1) rounds_override = std::atoi(argv[1]);
    auto task = make_task();
    measure("timeline, first build", 50, [&] { return rebuild(task); });

    realtime::Realtime hub;
    // Nothing answers there, and the event loop never runs: the model's own load stays out.
    auto api = sdk::ApiClient::create("http://127.0.0.1:9/api/v1");
    task::TaskDetail detail(api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    detail.apply_loaded(loaded_of(task));
    std::unique_ptr<activity::ActivityView> view;
    measure("view-model, first build (comment editors made)", 5, [&] {
        view = std::make_unique<activity::ActivityView>(&detail, sdk::Project{}, std::vector<sdk::Column>{});
        return std::size_t(view->rows().rowCount());
    });
    measure("view-model, rebuild of an unchanged task", 50, [&] {
        view->rebuild();
        return std::size_t(view->rows().rowCount());
    });

    sdk::TaskComment added;
    added.id = "new";
    added.created_at = at(100'000);
    task.comments.push_back(added);
    measure("timeline, rebuild after a comment", 50, [&] { return rebuild(task); });
    int n = 0;
    measure("view-model, rebuild after a comment", 50, [&] {
        auto comment = added;
        comment.id = "new" + std::to_string(n++);
        detail.comments_for_update().push_back(comment);
        detail.notify_comments();
        view->rebuild();  // what the notification schedules
        return std::size_t(view->rows().rowCount());
    });
}
