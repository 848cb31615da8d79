// Times of the task panel, printed as median and maximum over several runs:
//   first frame   from the moment the full load's answers are decoded (the model turns Ready)
//                 to the first frame drawn after it;
//   priority edit from the edit to the next frame, the PATCH held by the service; of it the
//                 panel's own call, and the frame's synchronising and rendering (the rest is the
//                 wait for the render loop's next frame);
//   attribute edit the same for adding an attribute, and of it the panel's own call.
// The edits come 150 ms after the first frame; the load average is printed beside the figures.
// Run under Xvfb (make bench, or bash scripts/test-env.sh build/bench/task_panel/bench_task_panel).

#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "appearance.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "task/panel.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_test::Json;
using task_test::Reply;
using task_test::Service;

namespace {

constexpr int runs = 15;

Json big_task() {
    auto task = Service::task_json("t1", "Move the invoices export to the new storage", 4);
    task["body"] = "The export writes to the legacy bucket.";
    task["attributes"] = Json::array({{{"id", "ty1"}, {"name", "Bug"}, {"color", "#F9DEDC"}, {"text_color", "#410E0B"}}});
    task["assignees"] = Json::array({Service::user_json("u2")});
    return task;
}

sdk::Project project() {
    sdk::Project p;
    p.id = "p1";
    p.slug = "acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"tasks_priority", "tasks_attributes", "tasks_dates", "tasks_assign", "comments_create"})
        abilities.emplace(name, sdk::Json(true));
    p.abilities = abilities;
    p.task_types = std::vector<sdk::TaskType>{{"ty1", "Bug", std::nullopt, "#F9DEDC", "#410E0B"},
                                              {"ty2", "Feature", std::nullopt, "#D3E3FD", "#041E49"}};
    return p;
}

double ms(qint64 ns) { return double(ns) / 1e6; }

void print(const char* name, std::vector<double> values) {
    std::string each;
    for (const double value : values) each += " " + std::to_string(int(value + 0.5));
    std::sort(values.begin(), values.end());
    std::printf("%-16s median %7.2f ms   max %7.2f ms   (%zu runs; in order, ms:%s)\n", name, values[values.size() / 2],
                values.back(), values.size(), each.c_str());
}

// Runs the event loop until `done` holds, checked whenever the window has put a frame on the
// screen; false after `timeout_ms`. No sleeping between checks (QTest::qWaitFor sleeps 10 ms
// at a time, which would hold back the frame being timed).
template <class Done>
bool run_until_frame(QQuickWindow* window, Done done, int timeout_ms = 10000) {
    if (done()) return true;
    QEventLoop loop;
    const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (done()) loop.quit();
    }, Qt::QueuedConnection);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(swapped);
    return done();
}

// Nanoseconds from `start` to the end of the next frame the window shows.
qint64 until_next_frame(QQuickWindow* window, const QElapsedTimer& clock, qint64 start) {
    qint64 swapped = -1;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (swapped < 0) swapped = clock.nsecsElapsed();
    }, Qt::DirectConnection);
    window->update();
    const bool shown = run_until_frame(window, [&] { return swapped >= 0; }, 5000);
    QObject::disconnect(connection);
    return shown ? swapped - start : -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    appearance::set_theme("light");
    QQmlEngine engine;
    qml_plugins::prepare(engine);
    realtime::Realtime hub;

    Json comments = Json::array();
    for (int i = 0; i < 200; ++i) comments.push_back(Service::comment_json("c" + std::to_string(i)));
    Json events = Json::array();
    for (int i = 0; i < 500; ++i) events.push_back(Service::event_json("e" + std::to_string(i)));

    std::vector<double> first_frame, priority_edit, priority_call, priority_render, attribute_edit, attribute_call;
    int slots_filled = 0;
    int slot_count = 0;
    for (int run = 0; run < runs; ++run) {
        Service service;
        service.answer_load(big_task(), comments, Service::default_read(), events);
        service.set("PATCH", "/p/acme/tasks/t1", Reply::hang());

        task_panel::TaskPanel panel(service.api, project(), {}, "t1", std::nullopt, task::TaskDetailOptions{&hub});
        const auto window = task_test::panel_window(engine, &panel, 720, 800);
        if (!window) return 1;
        QElapsedTimer clock;
        clock.start();
        qint64 decoded = -1;
        qint64 drawn = -1;
        QObject::connect(panel.detail(), &task::TaskDetail::changed, &panel, [&] {
            if (decoded < 0 && panel.detail()->is_loaded()) decoded = clock.nsecsElapsed();
        });
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            if (decoded >= 0 && drawn < 0) drawn = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || !run_until_frame(window.get(), [&] { return drawn >= 0; })) {
            std::fprintf(stderr, "the task did not show\n");
            return 1;
        }
        first_frame.push_back(ms(drawn - decoded));
        if (!test_support::wait_for_frame(window.get())) return 1;
        // A person edits well after the panel shows. Right after a full-window frame the X
        // server may still be copying that frame out of the shared image, and the next paint
        // waits for it (tens of milliseconds on a loaded machine): a cost of the display, not of
        // the edit, so the window is left idle first.
        QTest::qWait(150);

        // The frame's own work (synchronising and rendering) apart from the wait for the frame.
        qint64 sync_at = -1;
        qint64 render_at = -1;
        const auto c1 = QObject::connect(window.get(), &QQuickWindow::beforeSynchronizing, window.get(), [&] {
            if (sync_at < 0) sync_at = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        const auto c2 = QObject::connect(window.get(), &QQuickWindow::afterRendering, window.get(), [&] {
            if (render_at < 0) render_at = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        qint64 start = clock.nsecsElapsed();
        panel.commit_priority(run % 2 ? 9 : 2);
        priority_call.push_back(ms(clock.nsecsElapsed() - start));
        priority_edit.push_back(ms(until_next_frame(window.get(), clock, start)));
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        if (sync_at >= 0 && render_at >= sync_at) priority_render.push_back(ms(render_at - sync_at));

        start = clock.nsecsElapsed();
        panel.toggle_attribute("ty2");
        attribute_call.push_back(ms(clock.nsecsElapsed() - start));
        attribute_edit.push_back(ms(until_next_frame(window.get(), clock, start)));

        slot_count = 0;
        slots_filled = 0;
        for (const char* name : {"task-description", "comment-slot", "task-activity", "task-relations",
                                 "task-attachments", "task-pull-requests"}) {
            auto* slot = test_support::find_item(window->contentItem(), QString::fromLatin1(name));
            ++slot_count;
            if (slot && slot->property("item").value<QObject*>()) ++slots_filled;
        }
    }
    QFile load_average(QStringLiteral("/proc/loadavg"));
    if (load_average.open(QIODevice::ReadOnly))
        std::printf("load average     %s", load_average.readLine().constData());
    print("first frame", first_frame);
    print("priority edit", priority_edit);
    print("  of it the call", priority_call);
    print("  and the render", priority_render);
    print("attribute edit", attribute_edit);
    print("  of it the call", attribute_call);
    std::printf("slots filled     %d of %d (the description shows its text until the editor comes)\n", slots_filled,
                slot_count);
    return 0;
}
