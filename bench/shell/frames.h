#pragma once

// Frame timing for the benches that show a window: the figures of a list of times, an item by
// objectName, and a list scrolled to its end one step per frame, each frame timed from the
// scroll to its swap. Call use_timed_frames() before the application is made.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench_frames {

struct Figures {
    double max = 0;
    double p99 = 0;
    double median = 0;
};

inline Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    return {ms.back(), at(0.99), at(0.5)};
}

inline double elapsed_ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The processor time this thread has used, in ms: on a shared machine a frame's wall time also
// holds the time other programs had the processor, this does not.
inline double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Frames as fast as they are made, all on this thread, so one clock times a whole frame, drawn by
// the scene graph's software renderer: the program's choice on a machine without a GPU, as
// under Xvfb.
inline void use_timed_frames() {
    qputenv("QT_QUICK_BACKEND", "software");
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);  // not at the display's pace
    QSurfaceFormat::setDefaultFormat(format);
    qputenv("QSG_RENDER_LOOP", "basic");  // polish, sync and render on this thread
    // A window's update request otherwise waits 5 ms on a timer before the frame starts: idle
    // time inside every measured frame, not work.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

inline QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

struct ScrollRun {
    std::vector<double> frames;       // scroll to swap
    std::vector<double> before_sync;  // of which events, animations and polish (delegates made)
    std::vector<double> cpu;          // this thread's processor time in each frame
    double seconds = 0;
    bool reached_end = false;
};

// Scrolls the Flickable with that objectName by `step` logical pixels a frame, from where it
// stands to its end; the first frames (a step down and back, three times) settle before the
// clock starts.
inline ScrollRun scroll_through(QQuickWindow& window, const QString& name, double step) {
    ScrollRun run;
    QQuickItem* list = nullptr;
    QElapsedTimer frame_timer;
    double frame_cpu = 0;
    QElapsedTimer total;
    int warm_up = 6;
    QEventLoop loop;
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (!list) list = find_item(window.contentItem(), name);
        if (!list) {
            window.update();
            return;
        }
        if (warm_up > 0) {
            // A step down and back, so that the frames before the clock paint as scrolling does
            // (a window has painted many frames before anyone scrolls it).
            --warm_up;
            const double top = list->property("contentY").toDouble();
            list->setProperty("contentY", warm_up % 2 == 1 ? top + step : top - step);
            return;
        }
        if (frame_timer.isValid()) {
            run.frames.push_back(elapsed_ms(frame_timer));
            run.cpu.push_back(thread_cpu_ms() - frame_cpu);
        }
        const double content = list->property("contentHeight").toDouble() + list->property("originY").toDouble();
        const double y = list->property("contentY").toDouble();
        if (y + list->height() >= content - 1 && !run.frames.empty()) {
            run.reached_end = true;
            loop.quit();
            return;
        }
        frame_timer.restart();
        frame_cpu = thread_cpu_ms();
        list->setProperty("contentY", std::min(y + step, content - list->height()));
    });
    const auto syncing = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &loop, [&] {
        if (frame_timer.isValid()) run.before_sync.push_back(elapsed_ms(frame_timer));
    }, Qt::DirectConnection);
    total.start();
    window.update();
    loop.exec();
    run.seconds = double(total.elapsed()) / 1000;
    QObject::disconnect(swapped);
    QObject::disconnect(syncing);
    return run;
}

inline void print_scroll(const char* what, const ScrollRun& run, int rows) {
    const auto slowest = std::max_element(run.frames.begin(), run.frames.end());
    const auto scroll = figures(run.frames);
    std::printf("%s, %zu frames over %d rows: median %.2f ms, p99 %.2f ms, max %.2f ms (frame #%td; %.1f s in all)\n", what,
                run.frames.size(), rows, scroll.median, scroll.p99, scroll.max, slowest - run.frames.begin(), run.seconds);
    // The slowest frames by number (a frame's number times the step is where the list stood):
    // whether they come where a new kind of row scrolls in, or anywhere.
    std::vector<std::size_t> order(run.frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const std::size_t shown = std::min<std::size_t>(8, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [&](std::size_t a, std::size_t b) { return run.frames[a] > run.frames[b]; });
    std::printf("  slowest frames:");
    for (std::size_t i = 0; i < shown; ++i)
        std::printf(" #%zu %.1f ms (cpu %.1f)", order[i], run.frames[order[i]], run.cpu[order[i]]);
    std::printf("\n");
    const auto cpu = figures(run.cpu);
    std::printf("  this thread's processor time a frame: median %.2f ms, p99 %.2f ms, max %.2f ms\n", cpu.median, cpu.p99, cpu.max);
    const auto polish = figures(run.before_sync);
    std::printf("  of which events, animations and polish (delegates made): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                polish.median, polish.p99, polish.max);
}

}  // namespace bench_frames
