// Prints the board model's figures on a 5,000-task board in 10 columns. The task records come
// from the local service's seed ("atlas" with --tasks 5000, every page read); they are dealt into
// 10 columns of 500 and handed to the board as answer text through a recording network, so the
// figures are the client's own work: reading the answers and building the model, applying 1,000
// "TaskUpdated" events (full task records) while a view holds a snapshot, and a task move with
// its optimistic update.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/model.h"
#include "board_model/board_harness.h"
#include "support/service/local_service.h"

namespace {

using board_test::FakeNetwork;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms_since(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

struct Answers {
    std::string project;
    std::string columns;
    std::vector<std::string> pages;  // one per column
    std::vector<sdk::Json> tasks;    // every task record, for the events
};

// Every task of "atlas", page by page, dealt into 10 columns.
bool read_seed(const test_support::LocalService& service, const QString& token, Answers& out) {
    const auto project = service.api("GET", "/p/atlas", token);
    const auto columns = service.api("GET", "/p/atlas/columns", token);
    if (project.status != 200 || columns.status != 200) return false;
    for (const auto& column : columns.body["columns"]) {
        std::string after;
        for (;;) {
            QString path = "/p/atlas/columns/" + QString::fromStdString(column["id"].get<std::string>()) + "/tasks";
            if (!out.tasks.empty() && !after.empty())
                path += "?after_rank=" + QUrl::toPercentEncoding(QString::fromStdString(out.tasks.back()["rank"].get<std::string>())) +
                        "&after_id=" + QString::fromStdString(after);
            const auto page = service.api("GET", path, token);
            if (page.status != 200) return false;
            for (const auto& task : page.body["tasks"]) out.tasks.push_back(task);
            if (!page.body["has_more"].get<bool>() || page.body["tasks"].empty()) break;
            after = out.tasks.back()["id"].get<std::string>();
        }
    }
    out.project = project.body.dump();
    sdk::Json ten = sdk::Json::array();
    const auto& seeded = columns.body["columns"];
    std::vector<std::vector<sdk::Json>> dealt(10);
    for (int i = 0; i < 10; ++i) {
        sdk::Json column = seeded[std::size_t(i % seeded.size())];
        column["id"] = "col-" + std::to_string(i);
        column["rank"] = std::string(1, char('a' + i));
        column["tasks_count"] = nullptr;
        ten.push_back(column);
    }
    for (std::size_t i = 0; i < out.tasks.size(); ++i) {
        auto& task = out.tasks[i];
        task["column_id"] = "col-" + std::to_string(i % 10);
        dealt[i % 10].push_back(task);
    }
    for (auto& list : dealt) {
        std::sort(list.begin(), list.end(), [](const sdk::Json& a, const sdk::Json& b) {
            return std::make_pair(a["rank"].get<std::string>(), a["id"].get<std::string>()) <
                   std::make_pair(b["rank"].get<std::string>(), b["id"].get<std::string>());
        });
        out.pages.push_back(sdk::Json{{"tasks", list}, {"has_more", false}}.dump());
    }
    out.columns = sdk::Json{{"columns", ten}}.dump();
    return true;
}

void answer_text(FakeNetwork& network, const std::string& method, const std::string& path, const std::string& text) {
    FakeNetwork::answer(network.get(method, path), sdk::JsonDocument::parse(std::string_view(text)));
}

// A board loaded from the answers; the time from its creation to the loaded model.
double load(const Answers& answers, FakeNetwork& network, std::unique_ptr<board::Board>& board,
            const std::shared_ptr<board_test::FakeHub>& hub, const std::shared_ptr<FakeNetwork>& shared) {
    board::Services services;
    services.network = shared;
    services.hub = hub;
    board.reset();  // the previous run's board goes before the clock starts
    QElapsedTimer clock;
    clock.start();
    board = std::make_unique<board::Board>(services, "atlas");
    answer_text(network, "GET", "/p/atlas", answers.project);
    answer_text(network, "GET", "/p/atlas/columns", answers.columns);
    for (int i = 0; i < 10; ++i)
        answer_text(network, "GET", "/p/atlas/columns/col-" + std::to_string(i) + "/tasks", answers.pages[std::size_t(i)]);
    answer_text(network, "GET", "/p/atlas/members", R"({"members":[]})");
    return ms_since(clock);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test_support::LocalService service({.seed = 1, .tasks = 5000, .notifications = 10});
    if (!service.start(120000)) {
        std::fprintf(stderr, "bench_board_model: %s\n", qPrintable(service.error()));
        return 1;
    }
    Answers answers;
    if (!read_seed(service, service.seeded_token(), answers)) {
        std::fprintf(stderr, "bench_board_model: could not read the seeded board\n");
        return 1;
    }
    service.stop();
    std::size_t answer_bytes = answers.project.size() + answers.columns.size();
    for (const auto& page : answers.pages) answer_bytes += page.size();

    auto network = std::make_shared<FakeNetwork>();
    auto hub = std::make_shared<board_test::FakeHub>();
    std::unique_ptr<board::Board> board;

    constexpr int runs = 15;
    std::vector<double> load_ms;
    for (int i = 0; i < runs; ++i) {
        network->sent.clear();
        load_ms.push_back(load(answers, *network, board, hub, network));
    }
    std::size_t loaded = 0;
    for (const auto& column : *board->columns()) loaded += column->tasks.size();
    std::printf("load: %zu tasks in %zu columns (%.1f MB of answers) read and built, median of %d: %.2f ms (best %.2f ms)\n",
                loaded, board->columns()->size(), double(answer_bytes) / 1e6, runs, median(load_ms),
                *std::min_element(load_ms.begin(), load_ms.end()));

    // 1,000 events, each a full task record with a changed title, spread over the board, while a
    // view holds the snapshot it draws from and receives the row changes.
    std::vector<realtime::RealtimeEvent> events;
    for (int i = 0; i < 1000; ++i) {
        sdk::Json task = answers.tasks[std::size_t(i * 5) % answers.tasks.size()];
        task["title"] = "Changed " + std::to_string(i);
        events.push_back(realtime::RealtimeEvent::Message{*board->channel(), "TaskUpdated", sdk::Json{{"task", std::move(task)}}});
    }
    std::size_t rows_told = 0;
    QObject::connect(board.get(), &board::Board::rows_changed,
                     [&](const board::BoardChange& change) { for (const auto& c : change.tasks) rows_told += c.rows.size(); });
    std::vector<double> event_ms;
    const auto titles = [](const board::Columns& columns) {
        std::vector<std::string> out;
        for (const auto& column : columns)
            for (const auto& task : column->tasks) out.push_back(task->title);
        return out;
    };
    for (int run = 0; run < 5; ++run) {
        const auto snapshot = board->columns();
        const auto shown = titles(*snapshot);
        QElapsedTimer clock;
        clock.start();
        for (const auto& event : events) hub->emit_event(event);
        event_ms.push_back(ms_since(clock));
        if (titles(*snapshot) != shown || (run == 0 && titles(*board->columns()) == shown)) {
            std::fprintf(stderr, "bench_board_model: the held snapshot changed, or the board did not\n");
            return 1;
        }
    }
    std::printf("1000 TaskUpdated events (full records) with a snapshot held, median of 5: %.2f ms in all (%.2f us each; %zu row changes told)\n",
                median(event_ms), median(event_ms), rows_told);

    // Moves: each card of the first column to the top of the second, optimistic update included.
    std::vector<double> move_us;
    const auto first = board->columns()->at(0);
    const std::string target = board->columns()->at(1)->column.id;
    for (std::size_t i = 0; i < 200 && i < first->tasks.size(); ++i) {
        const std::string id = first->tasks[i]->id;
        QElapsedTimer clock;
        clock.start();
        board->move_task(id, target, 0);
        move_us.push_back(double(clock.nsecsElapsed()) / 1e3);
    }
    std::printf("move_task with its optimistic update (500-card columns), median of %zu: %.1f us (max %.1f us)\n",
                move_us.size(), median(move_us), *std::max_element(move_us.begin(), move_us.end()));
    return 0;
}
