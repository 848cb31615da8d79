// Cost of the dashboard's model on a large account: 200 projects with columns, 600 of the user's
// tasks, 60 agent runs and 10,000 activity events, already decoded (the answers are made before
// the clock starts). Prints the time of the first apply (every row model built), of a second
// apply of the same answers (the row diff), and of a search keystroke (the tasks and projects
// again), the median of several rounds each, and the row counts. The target is under 20 ms.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "i18n.h"
#include "shell/dashboard/dashboard.h"

namespace {

sdk::DashboardGetResult make_dashboard(QDate today) {
    sdk::DashboardGetResult data;
    for (int p = 0; p < 200; ++p) {
        sdk::Project project;
        project.id = "p" + std::to_string(p);
        project.slug = project.id;
        project.name = "Project " + std::to_string(p);
        project.color = "#3984FF";
        project.updated_at = sdk::Instant::from_unix(1'700'000'000 + p * 37);
        project.columns.emplace();
        for (int c = 0; c < 5; ++c) {
            sdk::Column column;
            column.id = project.id + "-c" + std::to_string(c);
            column.tasks_count = c * 3;
            column.color = "#16A878";
            project.columns->push_back(column);
        }
        data.projects.push_back(project);
        data.my_tasks.projects[project.id] = {p % 7, p % 3};
    }
    for (int t = 0; t < 600; ++t) {
        sdk::DashboardGetResultMyTasksItem item;
        item.id = "t" + std::to_string(t);
        item.title = "Task number " + std::to_string(t);
        item.end_date = today.addDays(t % 20 - 5).toString(Qt::ISODate).toStdString();
        item.project = {"p" + std::to_string(t % 200), "p" + std::to_string(t % 200), "Project", "#6750A4"};
        data.my_tasks.items.push_back(item);
    }
    for (int r = 0; r < 60; ++r) {
        sdk::DashboardGetResultAgentRun run;
        run.id = "r" + std::to_string(r);
        run.status = "running";
        run.agent.id = "bot" + std::to_string(r % 5);
        run.agent.is_agent = true;
        run.task = sdk::DashboardGetResultAgentRunTask{"t" + std::to_string(r), "Task"};
        run.project = {"p" + std::to_string(r), "p" + std::to_string(r), "Project", std::nullopt};
        data.agent_runs.push_back(run);
    }
    for (int d = 0; d < 7; ++d) data.my_tasks.week.push_back({today.addDays(d).toString(Qt::ISODate).toStdString(), d});
    data.my_tasks.counts = {600, 150, 30, 120, 0};
    return data;
}

sdk::ActivityListResult make_activity() {
    sdk::ActivityListResult page;
    for (int e = 0; e < 10'000; ++e) {
        sdk::ActivityEvent event;
        event.id = "e" + std::to_string(e);
        event.verb = e % 2 ? "task_moved" : "task_created";
        event.subject_label = "Task number " + std::to_string(e);
        event.project = sdk::ActivityEventProject{"p1", "p1", "Project", "#6750A4"};
        event.actor = sdk::UserBrief{};
        event.actor->id = "u" + std::to_string(e % 9);
        event.actor->display_name = "Person " + std::to_string(e % 9);
        event.created_at = sdk::Instant::from_unix(1'765'000'000 - e * 600);
        page.events.push_back(std::move(event));
    }
    page.next_cursor = "next";
    return page;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    i18n::set_current_locale("en");
    const auto data = make_dashboard(QDate::currentDate());
    const auto activity = make_activity();
    std::vector<double> first, again, search;
    std::size_t tasks = 0, projects = 0, events = 0;
    for (int round = 0; round < 7; ++round) {
        dashboard::Dashboard model(dashboard::Dashboard::Services{.load_at_start = false});
        model.toggle_all_projects();
        auto answers = [&] {
            dashboard::LoadAnswers a;
            a.dashboard.emplace(data);
            a.activity.emplace(activity);
            return a;
        };
        auto first_answers = answers();
        auto second_answers = answers();
        auto start = std::chrono::steady_clock::now();
        model.apply_load(0, std::move(first_answers));
        first.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        model.apply_load(0, std::move(second_answers));
        again.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        model.set_search_text(QStringLiteral("task number 1"));
        search.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        model.set_search_text({});
        tasks = model.task_row_records().size();
        projects = model.project_row_records().size();
        events = model.activity_row_records().size();
    }
    std::printf("rows: %zu task rows, %zu project rows, %zu activity rows\n", tasks, projects, events);
    std::printf("first apply (models built): median %.2f ms, max %.2f ms\n", median(first), *std::max_element(first.begin(), first.end()));
    std::printf("second apply (row diff):    median %.2f ms, max %.2f ms\n", median(again), *std::max_element(again.begin(), again.end()));
    std::printf("search keystroke:           median %.2f ms, max %.2f ms\n", median(search), *std::max_element(search.begin(), search.end()));
    return 0;
}
