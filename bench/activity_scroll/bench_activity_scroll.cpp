// The activity of a task of 2,000 entries (threads with replies, agent and automation runs,
// changes, GitHub events) scrolled from top to bottom in the task panel, 120 px a step, with the
// software renderer: the time from each step to the frame that shows it, median and 95th
// percentile (the goal is under 16 ms). Gaps below reveal 20 entries as they come into view, so
// the list grows while it is scrolled; the number of rows at the end is printed.
// Xvfb paces frames at about 60 Hz, so the time to the frame holds a wait for the display's next
// tick; the step's own work is printed apart: the handlers the scroll runs, then the frame from
// its update request to its swap (polish, sync, render).
// Run under Xvfb (bash scripts/test-env.sh build/bench/activity_scroll/bench_activity_scroll).

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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
using task_test::Service;

namespace {

std::string at(int seconds) { return sdk::Instant::from_unix(1'700'000'000 + seconds).to_rfc3339(); }

sdk::Project project() {
    sdk::Project p;
    p.id = "p1";
    p.slug = "acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"comments_create", "history_revert"}) abilities.emplace(name, sdk::Json(true));
    p.abilities = abilities;
    return p;
}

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

// Notes when the window's next frame starts: the update request that runs polish, sync and render.
class FrameStart : public QObject {
public:
    explicit FrameStart(QElapsedTimer& clock) : clock_(clock) {}
    qint64 at = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && at < 0) at = clock_.nsecsElapsed();
        return false;
    }

private:
    QElapsedTimer& clock_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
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

    Json comments = Json::array(), events = Json::array(), runs = Json::array(), automations = Json::array();
    for (int i = 0; i < 400; ++i) {
        const auto id = "c" + std::to_string(i);
        comments.push_back(Service::comment_json(id, "u" + std::to_string(i % 5), at(i * 100)));
        for (int r = 0; r < (i % 3 == 0 ? 3 : i % 3 == 1 ? 1 : 0); ++r) {
            auto reply = Service::comment_json(id + "r" + std::to_string(r), "u2", at(i * 100 + 10 + r));
            reply["parent_id"] = id;
            comments.push_back(reply);
        }
    }
    for (int i = 0; i < 200; ++i) {
        auto run = Service::run_json("r" + std::to_string(i));
        run["status"] = i % 2 ? "succeeded" : "failed";
        run["created_at"] = at(i * 200 + 50);
        runs.push_back(run);
    }
    for (int i = 0; i < 100; ++i) {
        auto automation = Service::automation_json("a" + std::to_string(i));
        automation["created_at"] = at(i * 400 + 70);
        automations.push_back(automation);
    }
    for (int i = 0; i < 1100; ++i) {
        auto event = Service::event_json("e" + std::to_string(i));
        event["created_at"] = at(i * 37);
        event["actor"] = Service::user_json("u" + std::to_string(i % 4));
        if (i % 11 == 0) {
            event["verb"] = "github_pr_opened";
            event["payload"] = {{"number", i}, {"title", "A pull request"}};
        } else {
            event["field"] = "priority";
            event["old_value"] = i % 10;
            event["new_value"] = (i + 1) % 10;
        }
        events.push_back(event);
    }
    Service service;
    service.answer_load(Service::task_json("t1", "A busy task"), comments, Service::default_read(), events, runs, automations);

    task_panel::TaskPanel panel(service.api, project(), {}, "t1", std::nullopt, task::TaskDetailOptions{&hub});
    const auto window = task_test::panel_window(engine, &panel, 720, 800);
    if (!window) return 1;
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()) ||
        !run_until_frame(window.get(), [&] { return !panel.activity()->load_state().loading(); })) {
        std::fprintf(stderr, "the task did not show\n");
        return 1;
    }
    test_support::wait_for_frame(window.get());
    auto* scroll = test_support::find_item(window->contentItem(), QStringLiteral("task-scroll"));
    if (!scroll) return 1;

    QElapsedTimer clock;
    clock.start();
    FrameStart frame_start(clock);
    window->installEventFilter(&frame_start);
    std::vector<double> frames, plain, revealing, work;
    double y = 0;
    for (int step = 0; step < 3000; ++step) {
        const double bottom = scroll->property("contentHeight").toDouble() - scroll->height();
        if (y >= bottom) break;
        y = std::min(bottom, y + 120);
        qint64 swapped = -1;
        const auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            if (swapped < 0) swapped = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        const int rows_before = panel.activity()->model()->rowCount();
        frame_start.at = -1;
        const qint64 start = clock.nsecsElapsed();
        scroll->setProperty("contentY", y);
        const qint64 handled = clock.nsecsElapsed();
        if (!run_until_frame(window.get(), [&] { return swapped >= 0; }, 5000)) break;
        QObject::disconnect(connection);
        const double frame = double(swapped - start) / 1e6;
        frames.push_back(frame);
        const qint64 begun = frame_start.at >= handled ? frame_start.at : handled;
        work.push_back(double(handled - start + swapped - begun) / 1e6);
        (panel.activity()->model()->rowCount() == rows_before ? plain : revealing).push_back(frame);
    }
    if (frames.empty()) return 1;
    QFile load_average(QStringLiteral("/proc/loadavg"));
    if (load_average.open(QIODevice::ReadOnly)) std::printf("load average  %s", load_average.readLine().constData());
    std::printf("scroll frames median %.2f ms, p95 %.2f ms, max %.2f ms (%zu steps, %d rows at the end)\n",
                percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1.0), frames.size(),
                panel.activity()->model()->rowCount());
    std::printf("  own work of a step (handlers, polish, sync, render): median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                percentile(work, 0.5), percentile(work, 0.95), percentile(work, 1.0));
    if (!plain.empty())
        std::printf("  steps that only scroll: median %.2f ms, p95 %.2f ms (%zu)\n", percentile(plain, 0.5),
                    percentile(plain, 0.95), plain.size());
    if (!revealing.empty())
        std::printf("  steps that reveal 20 more: median %.2f ms, p95 %.2f ms (%zu)\n", percentile(revealing, 0.5),
                    percentile(revealing, 0.95), revealing.size());
    return 0;
}
