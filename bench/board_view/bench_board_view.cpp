// Prints: the time from the board's data arriving to its first frame; the 99th percentile of the
// work of each frame (events, the view's frame pass, synchronising and rendering) and the longest
// interval between frames while a card is dragged across the columns with auto-scroll; the
// resident memory with the board open; the number of card delegates that exist.

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "appearance.h"
#include "board/network.h"
#include "board/view.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "tests/support/quick.h"
#include "tests/support/service/local_service.h"

namespace {

// The calling thread's CPU time: unlike the wall clock, it leaves out the time the thread waits
// for the CPU on a loaded machine.
qint64 thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Lists the items under `root` that draw something, by type: what each frame synchronises and
// renders.
void print_drawn_items(QQuickItem* root, const char* when) {
    std::map<QString, int> kinds;
    int total = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->flags() & QQuickItem::ItemHasContents) {
            ++total;
            ++kinds[QString::fromLatin1(item->metaObject()->className())];
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    std::printf("items that draw %s: %d\n", when, total);
    for (const auto& [kind, count] : kinds) std::printf("  %5d %s\n", count, qPrintable(kind));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();

    test_support::LocalService::Options options;
    options.tasks = 5000;
    test_support::LocalService service(options);
    if (!service.start()) {
        std::fprintf(stderr, "the local service did not start: %s\n", qPrintable(service.error()));
        return 1;
    }
    const QString token = service.seeded_token();
    for (int i = 0; i < 5; ++i) {  // the seed has five columns; the board has ten
        service.api("POST", "/p/atlas/columns", token, {{"name", "Extra " + std::to_string(i + 1)}});
    }
    auto client = sdk::ApiClient::create((service.origin() + "/api/v1").toStdString());
    client->set_token(token.toStdString());

    QQmlEngine engine;
    qml_plugins::prepare(engine);
    board::Services services;
    services.network = board::api_network(client);
    board::BoardView view(services, "atlas");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Window\nimport Vuro.App\nimport Vuro.Board\n"
                      "Window { id: root; width: 1440; height: 900; visible: true; color: Appearance.background\n"
                      " property BoardView board_view\n"
                      " BoardPage { anchors.fill: parent; view: root.board_view }\n}",
                      QUrl());
    if (component.isError()) {
        std::fprintf(stderr, "the page did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties({{"board_view", QVariant::fromValue(&view)}})));
    if (!window) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }

    // First frame after the data.
    QElapsedTimer clock;
    qint64 loaded_at = -1;
    qint64 first_frame_at = -1;
    std::atomic<qint64> loaded_seen{-1};
    std::atomic<qint64> first_frame{-1};
    // Whether the frame being drawn holds card delegates, read while it synchronises (the page's
    // thread is blocked then, or it is the one drawing), and the first such frame's swap.
    std::atomic<bool> cards_synchronised{false};
    std::atomic<qint64> first_cards_frame{-1};
    const auto holds_cards = [&] {
        const auto columns = view.board().columns();
        if (!columns) return false;
        for (const auto& c : *columns) {
            if (view.column_cards(QString::fromStdString(c->column.id))->model().rowCount() > 0) return true;
        }
        return false;
    };
    QObject::connect(&view, &board::BoardView::changed, [&] {
        if (loaded_at < 0 && view.load_state().ready()) loaded_seen = loaded_at = clock.nsecsElapsed();
    });
    // Frames may be swapped on the render thread.
    std::mutex swaps_lock;
    std::vector<qint64> swaps;
    std::vector<qint64> frame_begins;  // beforeFrameBegin of each frame (sync and render follow)
    std::vector<qint64> sync_ends;     // afterSynchronizing of each frame (rendering follows)
    std::vector<qint64> cpu_marks;     // the rendering thread's CPU time at each mark above
    const auto swap_count = [&] {
        std::lock_guard lock(swaps_lock);
        return swaps.size();
    };
    QObject::connect(window.get(), &QQuickWindow::beforeFrameBegin, window.get(), [&] {
        std::lock_guard lock(swaps_lock);
        frame_begins.push_back(clock.nsecsElapsed());
        cpu_marks.push_back(thread_cpu_ns());
    }, Qt::DirectConnection);
    QObject::connect(window.get(), &QQuickWindow::afterSynchronizing, window.get(), [&] {
        std::lock_guard lock(swaps_lock);
        sync_ends.push_back(clock.nsecsElapsed());
        if (loaded_seen >= 0 && !cards_synchronised) cards_synchronised = holds_cards();
    }, Qt::DirectConnection);
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
        std::lock_guard lock(swaps_lock);
        swaps.push_back(clock.nsecsElapsed());
        cpu_marks.push_back(thread_cpu_ns());
        if (loaded_seen >= 0 && first_frame < 0) first_frame = clock.nsecsElapsed();
        if (cards_synchronised && first_cards_frame < 0) first_cards_frame = clock.nsecsElapsed();
    }, Qt::DirectConnection);
    clock.start();
    if (!QTest::qWaitFor([&] { return first_frame >= 0; }, 60000)) {
        std::fprintf(stderr, "the board did not load\n");
        return 1;
    }
    std::printf("columns: %zu, tasks loaded: %zu\n", view.board().columns()->size(), [&] {
        std::size_t n = 0;
        for (const auto& c : *view.board().columns()) n += c->tasks.size();
        return n;
    }());
    // The first frame that shows cards.
    if (!QTest::qWaitFor([&] { return first_cards_frame >= 0; }, 10000)) {
        std::fprintf(stderr, "no card was drawn\n");
        return 1;
    }
    first_frame_at = first_cards_frame;
    std::printf("first frame with the cards after the data: %.1f ms\n", double(first_frame_at - loaded_at) / 1e6);
    // BENCH_FIRST=1 lists the frames from the data to the first frame with cards, and what they drew.
    if (qEnvironmentVariableIsSet("BENCH_FIRST")) {
        std::lock_guard lock(swaps_lock);
        for (std::size_t i = 0; i < swaps.size() && i < frame_begins.size() && i < sync_ends.size(); ++i) {
            if (swaps[i] < loaded_at) continue;
            std::printf("  frame begins %+.1f ms, synchronised %+.1f ms, shown %+.1f ms\n",
                        double(frame_begins[i] - loaded_at) / 1e6, double(sync_ends[i] - loaded_at) / 1e6,
                        double(swaps[i] - loaded_at) / 1e6);
        }
        print_drawn_items(window->contentItem(), "in the first frame with cards");
    }
    QTest::qWait(500);

    // Drag the first card of the first column to the right edge and hold it there.
    const auto& first = *(*view.board().columns())[0];
    QQuickItem* card = test_support::find_item(window->contentItem(), QString::fromStdString(first.tasks.front()->id));
    if (!card) {
        std::fprintf(stderr, "no card to drag\n");
        return 1;
    }
    const QPoint from = card->mapToScene(QPointF(card->width() / 2, 30)).toPoint();
    const QPoint edge(window->width() - 20, 300);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    std::vector<double> work_ms;    // per frame: the C++ frame pass plus synchronising and rendering
    std::vector<double> pass_ms;
    std::vector<double> sync_ms;    // beforeFrameBegin to the end of synchronising
    std::vector<double> render_ms;  // the end of synchronising to the swap
    std::vector<double> cpu_ms;     // CPU time of synchronising and rendering (without waits)
    const std::size_t swaps_before = swap_count();
    const int moves = 240;
    for (int i = 1; i <= moves; ++i) {
        const QPoint at = i < moves / 2 ? from + (edge - from) * (2 * i) / moves : edge + QPoint(0, (i % 2) * 2);
        const std::size_t seen = swap_count();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(at), window->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window.get(), &move);
        // BENCH_ITEMS=1 lists what the frames of the auto-scroll draw.
        if (i == moves * 3 / 4 && qEnvironmentVariableIsSet("BENCH_ITEMS")) {
            print_drawn_items(window->contentItem(), "while the row auto-scrolls");
        }
        if (!QTest::qWaitFor([&] { return swap_count() > seen; }, 200)) continue;
        const double pass = double(view.last_frame_pass().count()) / 1e6;
        std::lock_guard lock(swaps_lock);
        if (frame_begins.empty() || sync_ends.empty()) continue;
        pass_ms.push_back(pass);
        work_ms.push_back(pass + double(swaps.back() - frame_begins.back()) / 1e6);
        sync_ms.push_back(double(sync_ends.back() - frame_begins.back()) / 1e6);
        render_ms.push_back(double(swaps.back() - sync_ends.back()) / 1e6);
        if (cpu_marks.size() >= 2) cpu_ms.push_back(double(cpu_marks.back() - cpu_marks[cpu_marks.size() - 2]) / 1e6);
    }
    const long rss = resident_kib();
    std::size_t delegates = 0;
    for (const auto& c : *view.board().columns()) {
        delegates += std::size_t(view.column_cards(QString::fromStdString(c->column.id))->model().rowCount());
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, edge);
    std::lock_guard lock(swaps_lock);
    // BENCH_FRAMES=1 lists every frame of the drag, to see which ones are slow.
    if (qEnvironmentVariableIsSet("BENCH_FRAMES")) {
        for (std::size_t i = 0; i < work_ms.size(); ++i) {
            std::printf("frame %3zu: work %6.2f pass %5.2f sync %5.2f render %6.2f cpu %6.2f\n", i, work_ms[i], pass_ms[i],
                        sync_ms[i], render_ms[i], i < cpu_ms.size() ? cpu_ms[i] : 0.0);
        }
    }
    double longest_interval = 0;
    for (std::size_t i = swaps_before + 1; i < swaps.size(); ++i) {
        longest_interval = std::max(longest_interval, double(swaps[i] - swaps[i - 1]) / 1e6);
    }
    std::printf("drag across the columns: %zu frames; frame work (pass + sync + render) p50 %.2f ms, p99 %.2f ms; "
                "frame pass alone p99 %.3f ms; longest interval %.1f ms\n",
                swaps.size() - swaps_before, percentile(work_ms, 0.5), percentile(work_ms, 0.99),
                percentile(pass_ms, 0.99), longest_interval);
    std::printf("  of which: frame pass p50 %.2f ms, p99 %.2f ms; sync p50 %.2f ms, p99 %.2f ms; render p50 %.2f ms, "
                "p99 %.2f ms; frames over 8 ms: %zu of %zu\n",
                percentile(pass_ms, 0.5), percentile(pass_ms, 0.99), percentile(sync_ms, 0.5), percentile(sync_ms, 0.99),
                percentile(render_ms, 0.5), percentile(render_ms, 0.99),
                std::size_t(std::count_if(work_ms.begin(), work_ms.end(), [](double ms) { return ms > 8; })), work_ms.size());
    std::printf("  CPU time of sync + render (no waits): p50 %.2f ms, p99 %.2f ms\n", percentile(cpu_ms, 0.5),
                percentile(cpu_ms, 0.99));
    std::printf("columns row scrolled to x %.0f of %zu columns\n", view.layout().columns_scroll_x(), view.board().columns()->size());
    std::printf("resident memory with the board open: %.1f MB\n", double(rss) / 1024.0);
    std::printf("card delegates: %zu of %zu loaded tasks\n", delegates, [&] {
        std::size_t n = 0;
        for (const auto& c : *view.board().columns()) n += c->tasks.size();
        return n;
    }());
    return 0;
}
