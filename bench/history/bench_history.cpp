// Prints the time from a decoded history answer of 5,000 changes (many days, sessions of one to
// six changes by four people over many tasks) to the first frame of the page showing the feed,
// the median of several runs, and the number of row delegates that exist.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "appearance.h"
#include "project_pages/history.h"
#include "qml_plugins.h"
#include "tests/support/quick.h"

namespace {

sdk::ProjectHistoryGetResult make_answer(int changes) {
    sdk::ProjectHistoryGetResult answer;
    for (int p = 0; p < 4; ++p) {
        sdk::UserBrief person;
        person.id = "u" + std::to_string(p);
        person.email = person.id + "@example.com";
        person.display_name = "Person " + std::to_string(p);
        answer.members.push_back(person);
    }
    std::int64_t at = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < changes; ++i) {
        // A new session every few changes, an hour's pause every so often: many days in all.
        at -= (i % 5 == 0) ? 3600 : 240;
        sdk::ActivityEvent event;
        event.id = "event-" + std::to_string(i);
        event.batch_id = "batch-" + std::to_string(i);
        event.verb = i % 7 == 0 ? "task_moved" : "task_updated";
        event.subject_type = "task";
        event.subject_id = "task-" + std::to_string(i / 5 % 400);
        event.subject_label = "A task with a title of ordinary length " + std::to_string(i / 5 % 400);
        event.actor = answer.members[std::size_t(i / 5 % 4)];
        event.is_revertible = true;
        event.created_at = sdk::Instant::from_unix(at);
        sdk::ProjectHistoryGetResultCommit commit;
        commit.batch_id = event.batch_id;
        commit.created_at = event.created_at->to_rfc3339();
        commit.events.push_back(std::move(event));
        answer.commits.push_back(std::move(commit));
    }
    return answer;
}

int count_named(QQuickItem* item, const QString& prefix) {
    int count = item->objectName().startsWith(prefix) ? 1 : 0;
    for (QQuickItem* child : item->childItems()) count += count_named(child, prefix);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    const auto answer = make_answer(5000);
    std::vector<double> times;
    int delegates = 0;
    for (int run = 0; run < 5; ++run) {
        // No client: the page asks for nothing, the answer is handed to it as the network would.
        project_pages::HistoryPage page(nullptr, "atlas", nullptr);
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1100, 700, R"(
    id: window
    required property HistoryPage history
    Kit.WindowRoot { anchors.fill: parent; HistoryView { anchors.fill: parent; page: window.history } })",
                                                {{QStringLiteral("history"), QVariant::fromValue(&page)}});
        if (!window) return 1;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || !test_support::wait_for_frame(window.get())) return 1;
        bool swapped = false;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { swapped = true; });
        auto decoded = answer;  // handed over as the network's continuation hands it: moved
        QElapsedTimer timer;
        timer.start();
        page.apply_history(std::move(decoded), false, 1, 1);
        while (!swapped) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        delegates = count_named(window->contentItem(), QStringLiteral("history-change-"));
    }
    std::sort(times.begin(), times.end());
    std::printf("history: 5000 changes, decoded answer to first frame: median %.1f ms (min %.1f, max %.1f); %d row delegates\n",
                times[times.size() / 2], times.front(), times.back(), delegates);
    return 0;
}
