// The relations blocks and the pull requests section of a busy task: 300 relations (40 tasks it
// waits for, 40 that wait for it, each with a chain of indirect ones, every chain open) and 50
// pull requests with their status answers. Prints the time from the relations model's change
// notification to every row of the Order section, its chains, the children and the dropdown
// built, and from a change of the task to every pull request row built (median and maximum of
// many rounds, two answers taking turns so that rows really change). The target is under 10 ms.

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "realtime/hub.h"
#include "task/model.h"
#include "task/pull_request_rows.h"
#include "task/relations_view.h"

namespace {

using Clock = std::chrono::steady_clock;
using sdk::Json;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::string id(const char* prefix, int i) { return prefix + std::to_string(i); }

Json entry(const std::string& task, const std::string& title, int column, const Json& extra = Json::object()) {
    Json out{{"id", task}, {"title", title}, {"column_id", "c" + std::to_string(column % 4)}, {"end_date", "2026-12-20"}};
    for (auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

// 40 + 40 direct neighbours and 110 + 110 chained tasks behind them; `round` changes the titles.
sdk::TasksRelationsResult answer(int round) {
    sdk::TasksRelationsResult out;
    const auto suffix = " (" + std::to_string(round) + ")";
    for (int i = 0; i < 40; ++i) {
        out.waits_for.push_back(entry(id("w", i), "Predecessor " + std::to_string(i) + suffix, i, {{"dependency_id", id("dw", i)}}));
        out.blocks.push_back(entry(id("b", i), "Successor " + std::to_string(i) + suffix, i + 1, {{"dependency_id", id("db", i)}}));
    }
    for (int i = 0; i < 110; ++i) {
        // Chains of up to 8 behind the first neighbours: each step runs through the previous one.
        const int chain = i / 8, step = i % 8;
        const auto earlier_via = step == 0 ? id("w", chain) : id("iw", i - 1);
        const auto later_via = step == 0 ? id("b", chain) : id("ib", i - 1);
        out.indirect_waits_for.push_back(entry(id("iw", i), "Earlier step " + std::to_string(i) + suffix, i,
                                               {{"via", {{"id", earlier_via}, {"title", "Via"}}}}));
        out.indirect_blocks.push_back(entry(id("ib", i), "Later step " + std::to_string(i) + suffix, i + 2,
                                            {{"via", {{"id", later_via}, {"title", "Via"}}}}));
    }
    return out;
}

std::vector<sdk::Column> columns() {
    std::vector<sdk::Column> out;
    for (int i = 0; i < 4; ++i) {
        sdk::Column column;
        column.id = "c" + std::to_string(i);
        column.name = "Column " + std::to_string(i);
        column.color = i == 2 ? "#17935A" : "#2C56E0";
        column.is_done = i == 3;
        out.push_back(column);
    }
    return out;
}

std::vector<sdk::TaskPullRequest> linked_pull_requests(int round) {
    std::vector<sdk::TaskPullRequest> out;
    for (int i = 0; i < 50; ++i) {
        sdk::TaskPullRequest pr;
        pr.id = id("pr", i);
        pr.task_id = "t1";
        pr.number = i + 1;
        pr.label = "#" + std::to_string(i + 1);
        pr.title = "Pull request " + std::to_string(i) + " (" + std::to_string(round) + ")";
        pr.description = "What it changes";
        pr.repository = "acme/app";
        pr.head_branch = "branch-" + std::to_string(i);
        pr.state = i % 3 == 0 ? sdk::PullRequestState::Open : i % 3 == 1 ? sdk::PullRequestState::Merged
                                                                           : sdk::PullRequestState::Closed;
        pr.is_synced = i % 2 == 0;
        pr.updated_at = sdk::Instant::from_utc(2026, 12, 1 + i % 20);
        out.push_back(pr);
    }
    return out;
}

struct Figures {
    double median, max;
};
Figures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    pull_requests::set_time_ago([](const sdk::Instant&) { return std::string("3 days ago"); });
    // Nothing listens here: the first load fails quietly later, after the rounds.
    auto api = sdk::ApiClient::create("http://127.0.0.1:9/api/v1");
    realtime::Realtime hub;

    relations_view::RelationsSection section(api, "acme", "t1", [](auto, auto) {});
    section.set_context(columns(), true, true);
    const std::array<sdk::TasksRelationsResult, 2> answers{answer(0), answer(1)};
    section.relations().apply_relations(answers[0]);
    for (int i = 0; i < 40; ++i) {
        section.toggle_chain(QString::fromStdString(id("w", i)));
        section.toggle_chain(QString::fromStdString(id("b", i)));
    }
    section.relations().show_full_chain("w0");

    constexpr int rounds = 200;
    std::vector<double> order_times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        section.relations().apply_relations(answers[std::size_t(round % 2)]);  // notifies; the rows follow
        order_times.push_back(ms_since(start));
    }
    const auto rows = section.order().size();

    sdk::Task task;
    task.id = "t1";
    task.title = "A busy task";
    task.pull_requests = linked_pull_requests(0);
    task::TaskDetail detail(api, "acme", "t1", "p1", task, task::TaskDetailOptions{&hub});
    pull_requests::PullRequestSection pr_section(&detail);
    pr_section.set_context(true, true);
    for (int i = 0; i < 50; ++i)
        pr_section.checks().pull_request_statuses[id("pr", i)] = {i % 5 == 0 ? "dirty" : "clean", 10 + i, i, 3};
    const std::array<std::vector<sdk::TaskPullRequest>, 2> lists{linked_pull_requests(0), linked_pull_requests(1)};
    std::vector<double> pr_times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        detail.set_pull_requests(lists[std::size_t(round % 2)]);  // notifies; the rows follow
        pr_times.push_back(ms_since(start));
    }

    const auto order = figures(order_times);
    const auto prs = figures(pr_times);
    std::printf("order of work, chains, children, dropdown: %zu rows, median %.3f ms, max %.3f ms\n", rows, order.median,
                order.max);
    std::printf("pull requests: %zu rows, median %.3f ms, max %.3f ms\n", pr_section.rows().size(), prs.median, prs.max);
    std::printf("both, median: %.3f ms (target under 10 ms)\n", order.median + prs.median);
    return 0;
}
