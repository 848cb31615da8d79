// The bell with 10,000 notifications: building the row model from decoded notifications (a first
// load, and a reload of the same ids), and scrolling the bell's list through every row, one
// step per frame, each frame timed from the scroll to its swap. Needs a display: run it under
// scripts/test-env.sh (the software renderer on Xvfb).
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
#include "../shell/frames.h"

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

using bench_frames::elapsed_ms;
using bench_frames::figures;

}  // namespace

int main(int argc, char** argv) {
    bench_frames::use_timed_frames();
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
    const auto run = bench_frames::scroll_through(*window, QStringLiteral("bell-list"), step_px);
    if (!run.reached_end) {
        std::fprintf(stderr, "bench_inbox: the list did not scroll to its end\n");
        return 1;
    }
    bench_frames::print_scroll("bell scroll", run, notification_count);
    return 0;
}
