// A program that ends while two abandoned calls still wait for their resumes: one awaited by an
// entity's coroutine, one through spawn_for. Each coroutine frame says so on stdout when it is
// freed; the bridge test runs it and reads that.
#include <QCoreApplication>
#include <QPointer>

#include <cstdio>
#include <memory>

#include "bridge.h"
#include "sdk/api_client.h"
#include "support/http_server.h"

namespace {

struct SaysFreed {
    const char* what;
    explicit SaysFreed(const char* name) : what(name) {}
    SaysFreed(const SaysFreed&) = delete;
    SaysFreed& operator=(const SaysFreed&) = delete;
    ~SaysFreed() {
        std::printf("%s freed\n", what);
        std::fflush(stdout);
    }
};

QCoro::Task<sdk::Result<sdk::JsonDocument>> fetch(std::shared_ptr<sdk::ApiClient> client,
                                                  std::string path) {
    auto result = co_await client->send("GET", std::move(path));
    co_return result;
}

class Panel : public QObject {
public:
    explicit Panel(std::shared_ptr<sdk::ApiClient> client) : client_(std::move(client)) {}

    QCoro::Task<> load() {
        QPointer<Panel> self(this);
        const SaysFreed marker("coroutine");
        auto pending = bridge::spawn_network(&fetch, client_, std::string("/a"));
        pending.stop_with(this);
        auto result = co_await std::move(pending);
        if (!bridge::alive(self)) co_return;
        std::puts("applied after its owner was gone");
    }

private:
    std::shared_ptr<sdk::ApiClient> client_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test_support::HttpServer server;
    server.set_handler([](const auto&) { return test_support::Reply::hang(); });
    auto client = sdk::ApiClient::create(server.origin_std() + "/api/v1");

    auto* panel = new Panel(client);
    panel->load();
    auto marker = std::make_shared<SaysFreed>("continuation");
    bridge::spawn_for(
        panel, [client] { return client->send("GET", "/b"); },
        [marker](Panel&, const sdk::Result<sdk::JsonDocument>&) {
            std::puts("applied after its owner was gone");
        });
    marker.reset();
    if (!server.wait_for_requests(2)) return 2;
    delete panel;  // both calls are abandoned; the program ends before their resumes come
    return 0;
}
