// The dashboard on a large account: 200 projects with columns, 600 of the user's tasks, 60 agent
// runs, 10,000 activity events and 500 unread notifications, already decoded (the answers are
// made before the clock starts).
//  1. The model: the first apply (every row model built), a second apply of the same answers
//     (the row diff) and a search keystroke, the median of several rounds each. Target: 20 ms.
//  2. The page in a 1400 by 900 window: from the answers' arrival (the apply) to the first frame
//     swapped after it, several rounds, each in a new window. Target: 100 ms.
//  3. The aside scrolled through its 10,600 rows (agents' cards, notifications, the activity)
//     one step per frame, each frame timed from the scroll to its swap. Target: every frame
//     under 16 ms (max and p99 printed, with this thread's processor time: on a shared machine
//     a slow frame of little processor time waited for another program).
// Needs a display: run it under scripts/test-env.sh (software rendering on Xvfb).
//
//   bash scripts/test-env.sh build/bench/shell/bench_shell

#include <QDate>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../shell/frames.h"
#include "appearance.h"
#include "avatar.h"
#include "i18n.h"
#include "inbox/inbox.h"
#include "qml_plugins.h"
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

constexpr int unread_count = 500;

sdk::Json notification(int i) {
    const char* kinds[] = {"mention", "assigned", "commented", "agent_run", "task_completed", "automation"};
    return {{"id", "n" + std::to_string(i)},
            {"type", kinds[i % 6]},
            {"read_at", nullptr},
            {"created_at", "2026-01-01T09:00:00Z"},
            {"actor", {{"id", "u" + std::to_string(i % 40)}, {"email", "p@example.test"},
                       {"display_name", "Person " + std::to_string(i % 40)}, {"is_agent", i % 9 == 0}}},
            {"project", {{"slug", "p1"}, {"name", "Project"}}},
            {"task", {{"id", "t" + std::to_string(i)}, {"title", "Task number " + std::to_string(i)}}},
            {"automation", {{"name", "Nightly"}}},
            {"text", "moved the card"},
            {"status", i % 2 ? "succeeded" : "failed"}};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The dashboard's page alone in a window of the shell's size.
constexpr const char* page_window = R"(
import QtQuick
import QtQuick.Window
import Vuro.Kit as Kit
import Vuro.Shell
Window {
    id: window
    required property Dashboard dashboard
    width: 1400
    height: 900
    color: Kit.Theme.colors.background
    DashboardPage { anchors.fill: parent; model: window.dashboard }
})";

// Shows the page with nothing loaded yet, then times the apply of the answers and the first
// frame swapped after it; the window is left open, loaded.
struct PageRun {
    std::unique_ptr<dashboard::Dashboard> model;
    std::unique_ptr<QQuickWindow> window;
    double apply_ms = 0;
    double first_frame_ms = -1;  // from the apply's start to the swap; -1: no frame came
};

PageRun show_and_load(QQmlEngine& engine, inbox::Inbox& inbox, const dashboard::LoadAnswers& answers) {
    PageRun run;
    run.model = std::make_unique<dashboard::Dashboard>(dashboard::Dashboard::Services{
        .user_label = [] { return QStringLiteral("Ada Lovelace"); }, .load_at_start = false, .inbox = &inbox});
    QQmlComponent component(&engine);
    component.setData(page_window, QUrl());
    run.window.reset(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("dashboard"), QVariant::fromValue(run.model.get())}})));
    if (!run.window) {
        std::fprintf(stderr, "bench_shell: %s\n", qPrintable(component.errorString()));
        return run;
    }
    run.window->show();
    // A few frames of the loading page first: shaders made, fonts cached.
    for (int frames = 0; frames < 5;) {
        QEventLoop wait;
        QObject::connect(run.window.get(), &QQuickWindow::frameSwapped, &wait, &QEventLoop::quit);
        run.window->update();
        wait.exec();
        ++frames;
    }
    QElapsedTimer timer;
    QEventLoop wait;
    QObject::connect(run.window.get(), &QQuickWindow::frameSwapped, &wait, [&] {
        run.first_frame_ms = bench_frames::elapsed_ms(timer);
        wait.quit();
    });
    auto copy = answers;
    timer.start();
    run.model->apply_load(0, std::move(copy));
    run.apply_ms = bench_frames::elapsed_ms(timer);
    wait.exec();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    bench_frames::use_timed_frames();
    QGuiApplication app(argc, argv);
    appearance::init();
    i18n::set_current_locale("en");
    const auto data = make_dashboard(QDate::currentDate());
    const auto activity = make_activity();
    const auto answers = [&] {
        dashboard::LoadAnswers a;
        a.dashboard.emplace(data);
        a.activity.emplace(activity);
        return a;
    };

    // 1. The model.
    std::vector<double> first, again, search;
    std::size_t tasks = 0, projects = 0, events = 0;
    for (int round = 0; round < 7; ++round) {
        dashboard::Dashboard model(dashboard::Dashboard::Services{.load_at_start = false});
        model.toggle_all_projects();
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

    // 2. The page: data arrival to the first swapped frame.
    inbox::Inbox::Services notes;
    notes.time_ago = [](const sdk::Instant&) { return std::string("2 h"); };
    notes.avatar = [](const sdk::UserBrief& user) { return QVariant::fromValue(avatar::user_avatar(user, 28)); };
    inbox::Inbox inbox(notes);
    for (int i = unread_count - 1; i >= 0; --i) inbox.receive_notification(notification(i));
    QQmlEngine engine;
    qml_plugins::prepare(engine);
    const auto loaded = answers();
    std::vector<double> arrivals, applies;
    PageRun page;
    for (int round = 0; round < 5; ++round) {
        page.window.reset();  // the window reads its model: it goes first
        page = show_and_load(engine, inbox, loaded);
        if (page.first_frame_ms < 0) return 1;
        arrivals.push_back(page.first_frame_ms);
        applies.push_back(page.apply_ms);
    }
    const auto arrival = bench_frames::figures(arrivals);
    const auto apply = bench_frames::figures(applies);
    std::printf("data arrival to the first swapped frame (page, 1400x900): median %.2f ms, max %.2f ms (of which the apply: median %.2f ms)\n",
                arrival.median, arrival.max, apply.median);

    // 3. The aside, from its top to its end.
    const int aside_rows = page.model->aside_rows()->rowCount();
    const auto run = bench_frames::scroll_through(*page.window, QStringLiteral("dashboard-aside"), 240);
    if (!run.reached_end) {
        std::fprintf(stderr, "bench_shell: the aside did not scroll to its end\n");
        return 1;
    }
    bench_frames::print_scroll("aside scroll", run, aside_rows);
    return 0;
}
