// Loads the 5,000-task board ("atlas" with --tasks 5000) from the local service through
// loading::load_board and prints the time from the first request to the board in memory, then
// the service's own time per request (from its control API), and the answer times of the large
// inbox and the dashboard.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

#include "board/loading.h"
#include "sdk/api_client.h"
#include "support/service/local_service.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void time_answer(const test_support::LocalService& service, const QString& token, const QString& path, int runs) {
    std::vector<double> ms;
    qint64 bytes = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto reply = service.api("GET", path, token);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        bytes = reply.raw.size();
    }
    std::printf("  GET %-40s %8lld bytes, round trip median %.2f ms\n", qPrintable(path), static_cast<long long>(bytes), median(ms));
}

// Loads the board into `out`; waitFor needs a result it can build empty, which Result is not.
QCoro::Task<void> load_into(std::shared_ptr<sdk::ApiClient> client, std::optional<sdk::Result<loading::LoadedBoard>>* out) {
    auto load = loading::load_board(std::move(client), "atlas");
    auto result = co_await std::move(load);
    out->emplace(std::move(result));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test_support::LocalService service({.seed = 1, .tasks = 5000, .notifications = 10000});
    if (!service.start(120000)) {
        std::fprintf(stderr, "bench_service_board: %s\n", qPrintable(service.error()));
        return 1;
    }
    const QString token = service.seeded_token();
    auto client = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
    client->set_token(token.toStdString());

    constexpr int runs = 20;
    std::vector<double> ms;
    std::size_t tasks = 0;
    std::size_t columns = 0;
    for (int i = 0; i <= runs; ++i) {
        if (i == 1) service.control("DELETE", "/timings");  // the first load warms the connections
        QElapsedTimer clock;
        clock.start();
        std::optional<sdk::Result<loading::LoadedBoard>> loaded;
        QCoro::waitFor(load_into(client, &loaded));
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        const auto& board = *loaded;
        if (!board) {
            std::fprintf(stderr, "bench_service_board: the board did not load: %s\n", board.error().to_string().c_str());
            return 1;
        }
        columns = board->columns.size();
        tasks = 0;
        for (const auto& c : board->columns) tasks += c.tasks.size();
        if (i > 0) ms.push_back(elapsed);
    }
    std::printf("board of 5000 tasks (%zu columns, %zu tasks in first pages): first request to board in memory, median of %d: %.2f ms (best %.2f ms)\n",
                columns, tasks, runs, median(ms), *std::min_element(ms.begin(), ms.end()));

    std::printf("service time per request (inside the service, microseconds):\n");
    const auto timings = service.control("GET", "/timings");
    for (const auto& [route, t] : timings.body["timings"].items()) {
        if (route.rfind("GET /_control", 0) == 0) continue;
        std::printf("  %-45s count %4lld  mean %6lld us  max %6lld us\n", route.c_str(), static_cast<long long>(t.value("count", 0)),
                    static_cast<long long>(t.value("mean_us", 0)), static_cast<long long>(t.value("max_us", 0)));
    }
    std::printf("large answers:\n");
    time_answer(service, token, "/notifications", 20);
    time_answer(service, token, "/dashboard", 20);
    time_answer(service, token, "/projects", 20);
    return 0;
}
