// The bell with 10,000 notifications: building the row model from decoded notifications (a first
// load, and a reload of the same ids), and scrolling the bell's list through every row, one
// step per frame, each frame timed from the scroll to its swap. Needs a display: run it under
// scripts/test-env.sh (software rendering on Xvfb).
//
//   bash scripts/test-env.sh build/bench/inbox/bench_inbox
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "appearance.h"
#include "avatar.h"
#include "inbox/inbox.h"
#include "qml_plugins.h"

namespace {

constexpr int notification_count = 10'000;
constexpr double step_px = 240;

std::vector<inbox::Notification> fixtures(int version) {
    const char* kinds[] = {"mention", "assigned", "commented", "agent_run", "task_completed", "automation"};
    sdk::Json list = sdk::Json::array();
    for (int i = 0; i < notification_count; ++i) {
        list.push_back({{"id", "n" + std::to_string(i)},
                        {"type", kinds[i % 6]},
                        {"read_at", i % 4 == 0 ? sdk::Json(nullptr) : sdk::Json("2026-01-01T00:00:00Z")},
                        {"created_at", "2026-01-01T09:00:00Z"},
                        {"actor", {{"id", "u" + std::to_string(i % 40)}, {"email", "p@example.test"},
                                   {"display_name", "Person " + std::to_string(i % 40)}, {"is_agent", i % 9 == 0}}},
                        {"project", {{"slug", "atlas"}, {"name", "Atlas"}}},
                        {"task", {{"id", "t" + std::to_string(i)}, {"title", "Task number " + std::to_string(i + version)}}},
                        {"automation", {{"name", "Nightly"}}},
                        {"text", "moved the card"},
                        {"status", i % 2 ? "succeeded" : "failed"}});
    }
    return inbox::parse_notifications(list);
}

struct Figures {
    double max = 0;
    double p99 = 0;
    double median = 0;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    return {ms.back(), at(0.99), at(0.5)};
}

double elapsed_ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);  // frames as fast as they are made, not at the display's pace
    QSurfaceFormat::setDefaultFormat(format);
    qputenv("QSG_RENDER_LOOP", "basic");  // polish, sync and render on this thread: one clock
    // A window's update request otherwise waits 5 ms on a timer before the frame starts: idle
    // time inside every measured frame, not work.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    appearance::init();

    // 1. The model, from decoded notifications.
    const auto first = fixtures(0);
    const auto again = fixtures(1);  // the same ids, other titles: every row's text changes
    const auto roles = inbox::notification_roles([](const sdk::Instant&) { return std::string("2 h"); },
        [](const sdk::UserBrief& user) { return QVariant::fromValue(avatar::user_avatar(user, 28)); });
    std::vector<double> builds, reloads;
    for (int run = 0; run < 20; ++run) {
        inbox::NotificationList list(roles);
        // The inbox moves a decoded answer into its list: the copies are made before the clock.
        auto first_copy = first;
        auto again_copy = again;
        QElapsedTimer timer;
        timer.start();
        list.replace(std::move(first_copy));
        builds.push_back(elapsed_ms(timer));
        timer.restart();
        list.replace(std::move(again_copy));
        reloads.push_back(elapsed_ms(timer));
    }
    const auto build = figures(builds);
    const auto reload = figures(reloads);
    std::printf("model build, %d notifications: median %.2f ms, max %.2f ms\n", notification_count, build.median, build.max);
    std::printf("model reload, same ids:        median %.2f ms, max %.2f ms\n", reload.median, reload.max);

    // What a delegate costs the model: every role of a row read once (its line worded, its time
    // and avatar made), over every row.
    {
        inbox::NotificationList list(roles);
        auto copy = first;
        list.replace(std::move(copy));
        const auto names = list.roleNames();
        QElapsedTimer timer;
        timer.start();
        std::size_t chars = 0;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex index = list.index(row);
            for (auto it = names.begin(); it != names.end(); ++it) chars += std::size_t(list.data(index, it.key()).toString().size());
        }
        const double ms = elapsed_ms(timer);
        std::printf("row roles read, every row once: %.2f ms in all, %.2f us a row (%zu chars)\n", ms,
                    1000 * ms / notification_count, chars);
    }

    // 2. Scrolling the bell's list, one step per frame.
    inbox::Inbox::Services services;
    services.time_ago = [](const sdk::Instant&) { return std::string("2 h"); };
    services.avatar = [](const sdk::UserBrief& user) { return QVariant::fromValue(avatar::user_avatar(user, 28)); };
    inbox::Inbox inbox(services);
    for (auto it = first.rbegin(); it != first.rend(); ++it) inbox.receive_notification(it->data);

    QQmlEngine engine;
    qml_plugins::prepare(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Vuro.Kit as Kit
        import Vuro.Inbox
        Window {
            id: root
            required property Inbox inbox
            width: 420; height: 560
            color: Kit.Theme.colors["popover.background"]
            BellList { x: 20; y: 20; inbox: root.inbox }
        })", QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("inbox"), QVariant::fromValue(&inbox)}})));
    if (!window) {
        std::fprintf(stderr, "bench_inbox: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->show();
    QQuickItem* list = nullptr;
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == QStringLiteral("bell-list")) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child)) return found;
        return nullptr;
    };

    std::vector<double> frames;
    std::vector<double> before_sync;  // the share of each frame spent before the scene graph sync
    QElapsedTimer frame_timer;
    QElapsedTimer total;
    bool done = false;
    int warm_up = 5;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, &app, [&] {
        if (!list) list = find(window->contentItem());
        if (!list) return;
        if (warm_up > 0) {
            --warm_up;
            window->update();
            return;
        }
        if (frame_timer.isValid()) frames.push_back(elapsed_ms(frame_timer));
        const double content = list->property("contentHeight").toDouble();
        const double y = list->property("contentY").toDouble();
        if (y + list->height() >= content - 1 && !frames.empty()) {
            done = true;
            app.quit();
            return;
        }
        frame_timer.restart();
        list->setProperty("contentY", std::min(y + step_px, content - list->height()));
    });
    QObject::connect(window.get(), &QQuickWindow::beforeSynchronizing, &app, [&] {
        if (frame_timer.isValid() && warm_up == 0) before_sync.push_back(elapsed_ms(frame_timer));
    }, Qt::DirectConnection);
    total.start();
    app.exec();
    if (!done) {
        std::fprintf(stderr, "bench_inbox: the list did not scroll to its end\n");
        return 1;
    }
    const auto slowest = std::max_element(frames.begin(), frames.end());
    if (slowest != frames.end())
        std::printf("  slowest frame: #%td of %zu\n", slowest - frames.begin(), frames.size());
    const auto scroll = figures(frames);
    std::printf("bell scroll, %zu frames over %d rows: median %.2f ms, p99 %.2f ms, max %.2f ms (%.1f s in all)\n",
                frames.size(), notification_count, scroll.median, scroll.p99, scroll.max, double(total.elapsed()) / 1000);
    const auto polish = figures(before_sync);
    std::printf("  of which events, animations and polish (delegates made): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                polish.median, polish.p99, polish.max);
    return 0;
}
