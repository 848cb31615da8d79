// The network runtime and the bridge: threads, where code runs, what happens to values whose
// awaiter or entity is gone, and failures inside network tasks.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <thread>

#include <qcoro/qcorotimer.h>

#include "bridge.h"
#include "sdk/api_client.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using sdk::ApiClient;
using sdk::Json;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// How many threads of this process carry the operating-system name "vuro-network".
int threads_named_network() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "vuro-network") ++count;
    }
    return count;
}

bool is_network_thread(QThread* thread) {
    return thread == bridge::network_thread(0) || thread == bridge::network_thread(1);
}

// A value that remembers the thread it was destroyed on.
struct Tracked {
    std::shared_ptr<std::atomic<QThread*>> destroyed_on;
    Tracked() = default;
    explicit Tracked(std::shared_ptr<std::atomic<QThread*>> where) : destroyed_on(std::move(where)) {}
    Tracked(Tracked&& other) noexcept = default;
    Tracked& operator=(Tracked&& other) noexcept = default;
    ~Tracked() {
        if (destroyed_on) destroyed_on->store(QThread::currentThread());
    }
};

// A value that counts its destruction (the last of its moves).
struct Counted {
    std::shared_ptr<std::atomic<int>> destroyed;
    Counted() = default;
    explicit Counted(std::shared_ptr<std::atomic<int>> counter) : destroyed(std::move(counter)) {}
    Counted(Counted&& other) noexcept = default;
    Counted& operator=(Counted&& other) noexcept = default;
    ~Counted() {
        if (destroyed) ++*destroyed;
    }
};

QCoro::Task<sdk::Result<sdk::JsonDocument>> fetch(std::shared_ptr<ApiClient> client,
                                                  std::string path) {
    auto result = co_await client->send("GET", std::move(path));
    co_return result;
}

// An entity of the UI side that loads a value through the bridge, as models do.
class Board : public QObject {
public:
    explicit Board(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

    // The pattern every model follows: weak handle, await, re-check, apply.
    QCoro::Task<> load(std::shared_ptr<std::atomic<int>> applied, bool stop_with_this = false,
                       std::shared_ptr<std::atomic<int>> ended = nullptr) {
        QPointer<Board> self(this);
        auto pending = bridge::spawn_network(
            [client = client_] { return client->send("GET", "/board"); });
        if (stop_with_this) pending.stop_with(this);
        auto result = co_await std::move(pending);
        if (ended) ++*ended;
        if (!bridge::alive(self)) co_return;  // released meanwhile: drop the value
        ++*applied;
        loaded = result.has_value();
        resumed_on = QThread::currentThread();
    }

    bool loaded = false;
    QThread* resumed_on = nullptr;
    std::shared_ptr<ApiClient> client_;
};

}  // namespace

class BridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First: nothing else has built the runtime yet.
    void builds_the_runtime_once_on_first_use() {
        QCOMPARE(threads_named_network(), 0);
        std::vector<std::thread> callers;
        std::vector<QThread*> seen(8);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            callers.emplace_back([&seen, i] { seen[i] = bridge::network_thread(int(i % 2)); });
        }
        for (auto& caller : callers) caller.join();
        QVERIFY(seen[0] != seen[1]);
        for (std::size_t i = 0; i < seen.size(); ++i) QCOMPARE(seen[i], seen[i % 2]);
        QVERIFY(bridge::network_thread(0)->isRunning());
        QVERIFY(test_support::wait_until([] { return threads_named_network() == 2; }));
        QCOMPARE(bridge::network_thread(1), seen[1]);
        QCOMPARE(threads_named_network(), 2);

        // Blocking work of network tasks runs on a pool of the same name.
        std::atomic<bool> ran{false};
        bridge::blocking_pool()->start([&ran] { ran = true; });
        QVERIFY(bridge::blocking_pool()->waitForDone(5000));
        QVERIFY(ran);
        QCOMPARE(bridge::blocking_pool()->objectName(), QStringLiteral("vuro-network"));
    }

    void runs_on_a_network_thread_and_resumes_on_the_awaiting_thread() {
        HttpServer server;
        server.enqueue(Reply::json(200, R"({"id":1})").after(200ms));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        auto invoked_on = std::make_shared<std::atomic<QThread*>>(nullptr);

        auto awaitable = bridge::spawn_network([client, invoked_on] {
            invoked_on->store(QThread::currentThread());
            return client->send("GET", "/projects");
        });
        // The UI thread keeps turning while the request is out.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10ms);
        QThread* resumed_on = nullptr;
        int ticks_at_answer = -1;
        auto result = test_support::await_value(
            [](bridge::Awaitable<sdk::Result<sdk::JsonDocument>> pending, QThread*& resumed,
               int& ticks_seen, const int& tick_count) -> QCoro::Task<sdk::Result<sdk::JsonDocument>> {
                auto value = co_await std::move(pending);
                resumed = QThread::currentThread();
                ticks_seen = tick_count;
                co_return value;
            }(std::move(awaitable), resumed_on, ticks_at_answer, ticks));
        QVERIFY(result.has_value());
        QVERIFY(result->to_json() == Json::parse(R"({"id":1})"));
        QVERIFY(is_network_thread(invoked_on->load()));
        QCOMPARE(resumed_on, QThread::currentThread());
        QVERIFY2(ticks_at_answer >= 3, "the UI thread ran its timers while the request was out");
    }

    // A caller starts a call and then notes what it waits for: the answer must not run inside
    // the call even when the network thread was done before the co_await.
    void a_value_that_came_before_the_await_still_arrives_from_the_event_loop() {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto awaitable = bridge::spawn_network([finished]() -> QCoro::Task<int> {
            finished->store(true);
            co_return 7;
        });
        QVERIFY(QTest::qWaitFor([&] { return finished->load(); }, 5000));
        QThread::msleep(50);  // the network side releases the channel after the value
        int got = 0;
        bool waiting = false;
        bool noted_first = false;
        auto consumer = [](bridge::Awaitable<int> pending, int& out, const bool& noted,
                           bool& noted_before) -> QCoro::Task<> {
            out = co_await std::move(pending);
            noted_before = noted;
        };
        auto running = consumer(std::move(awaitable), got, waiting, noted_first);
        QCOMPARE(got, 0);
        waiting = true;
        QVERIFY(QTest::qWaitFor([&] { return got == 7; }, 5000));
        QVERIFY(noted_first);
    }

    void a_released_entity_drops_its_value() {
        HttpServer server;
        server.set_handler([](const auto&) { return Reply::json(200, "{}").after(150ms); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        auto applied = std::make_shared<std::atomic<int>>(0);

        auto kept = std::make_unique<Board>(client);
        auto released = std::make_unique<Board>(client);
        kept->load(applied);
        released->load(applied);
        QVERIFY(server.wait_for_requests(2));
        released.reset();  // the entity goes before its answer comes
        QVERIFY(test_support::wait_until([&] { return applied->load() >= 1; }));
        QTest::qWait(300);  // time for the second answer to arrive and be dropped
        QCOMPARE(applied->load(), 1);
        QVERIFY(kept->loaded);
        QCOMPARE(kept->resumed_on, QThread::currentThread());

        // The same through spawn_for.
        auto received = std::make_shared<int>(0);
        auto failure = std::make_shared<std::string>();
        auto gone = std::make_unique<Board>(client);
        auto alive = std::make_unique<Board>(client);
        for (Board* board : {gone.get(), alive.get()}) {
            bridge::spawn_for(
                board, [client] { return client->send("GET", "/x"); },
                [received, failure](Board& target, sdk::Result<sdk::JsonDocument> value) {
                    if (!value.has_value()) *failure = value.error().to_string();
                    target.loaded = value.has_value();
                    ++*received;
                });
        }
        gone.reset();
        QVERIFY(test_support::wait_until([&] { return *received >= 1; }));
        QTest::qWait(300);
        QCOMPARE(*received, 1);
        QVERIFY2(alive->loaded, failure->c_str());
    }

    // An awaitable dropped before its value came abandons the call: the request in flight is
    // aborted on the network thread (the server sees its connection closed), a GET is not
    // retried, and the task's value is dropped there.
    void dropping_the_awaitable_abandons_the_request() {
        HttpServer server;
        server.set_handler([](const auto&) { return Reply::hang(); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        auto destroyed_on = std::make_shared<std::atomic<QThread*>>(nullptr);
        {
            auto dropped = bridge::spawn_network([client, destroyed_on]() -> QCoro::Task<Tracked> {
                auto result = co_await client->send("GET", "/attachments/1/download");
                co_return result.has_value() ? Tracked() : Tracked(destroyed_on);
            });
            QVERIFY(server.wait_for_requests(1));
            QVERIFY(server.wait_for_open_connections(1));
        }  // dropped while the answer is awaited
        QVERIFY(server.wait_for_open_connections(0, 5s));
        QVERIFY(test_support::wait_until([&] { return destroyed_on->load() != nullptr; }, 5s));
        QVERIFY2(is_network_thread(destroyed_on->load()),
                 "a value nobody awaits is dropped on the network thread");
        QCOMPARE(server.request_count(), 1);

        // Dropped during the wait before a retry: no further attempt.
        server.reset();
        server.set_handler([](const auto&) { return Reply::json(503, "{}"); });
        destroyed_on->store(nullptr);
        {
            auto dropped = bridge::spawn_network([client, destroyed_on]() -> QCoro::Task<Tracked> {
                auto result = co_await client->send("GET", "/x");
                co_return result.has_value() ? Tracked() : Tracked(destroyed_on);
            });
            QVERIFY(server.wait_for_requests(1));
        }
        QVERIFY(test_support::wait_until([&] { return destroyed_on->load() != nullptr; }, 5s));
        QCOMPARE(server.request_count(), 1);
    }

    // A panel opened and closed ten times leaves no download running, and no continuation runs.
    void closing_the_owner_abandons_its_calls() {
        HttpServer server;
        server.set_handler([](const auto&) { return Reply::hang(); });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        auto applied = std::make_shared<int>(0);
        auto delivered = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < 10; ++i) {
            auto panel = std::make_unique<Board>(client);
            bridge::spawn_for(
                panel.get(),
                [client, delivered]() -> QCoro::Task<Counted> {
                    co_await client->send("GET", "/attachments/1/download");
                    co_return Counted(delivered);
                },
                [applied](Board&, Counted) { ++*applied; });
            QVERIFY(server.wait_for_requests(i + 1));
        }  // each panel closes while its download runs
        // Every call ends although the server never answers (its request was aborted), and its
        // value comes back to this thread and is dropped there, unapplied.
        QVERIFY(test_support::wait_until([&] { return delivered->load() == 10; }, 20s));
        // The aborted requests' connections close. Under heavy load Qt 6.4 can keep the socket
        // of a request aborted just as it went out (about one run in twenty with twelve runs at
        // once), although its reply has ended: one such socket is tolerated, never more.
        if (!server.wait_for_open_connections(0, 5s)) QVERIFY(server.open_connection_count() <= 1);
        const int kept_open = server.open_connection_count();
        QCOMPARE(*applied, 0);
        QCOMPARE(server.request_count(), 10);

        // The same for a coroutine of the owner that ties its call with stop_with: the call ends
        // (the server never answers) and its value is dropped.
        auto panel = std::make_unique<Board>(client);
        auto loads = std::make_shared<std::atomic<int>>(0);
        auto ended = std::make_shared<std::atomic<int>>(0);
        panel->load(loads, /*stop_with_this=*/true, ended);
        QVERIFY(server.wait_for_requests(11));
        panel.reset();
        QVERIFY(test_support::wait_until([&] { return ended->load() == 1; }, 20s));
        QCOMPARE(loads->load(), 0);
        if (!server.wait_for_open_connections(0, 5s)) QVERIFY(server.open_connection_count() <= kept_open + 1);
    }

    // A program that ends while abandoned calls are still on their way back frees their waiting
    // coroutines (and what they hold) before it ends, instead of leaving them suspended.
    void ending_the_program_frees_coroutines_of_abandoned_calls() {
        QProcess child;
        child.setProgram(qEnvironmentVariable("VURO_BINARY_DIR") +
                         QStringLiteral("/tests/bridge/bridge_exit_child"));
        child.start();
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(out.contains("coroutine freed"), out.constData());
        QVERIFY2(out.contains("continuation freed"), out.constData());
        QVERIFY2(!out.contains("applied"), out.constData());
    }

    // Both safe forms keep the client's reference count exact (the compiler releases captures of
    // a lambda written inside co_await twice).
    void hands_over_function_and_arguments_or_a_named_awaitable() {
        HttpServer server;
        server.set_handler([](const test_support::RecordedRequest& request) {
            return Reply::json(200, "\"" + request.path + "\"");
        });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        auto paths = test_support::await_value(
            [](std::shared_ptr<ApiClient> shared) -> QCoro::Task<std::vector<std::string>> {
                std::vector<std::string> got;
                for (int i = 0; i < 3; ++i) {
                    auto direct = co_await bridge::spawn_network(&fetch, shared,
                                                                 "/direct/" + std::to_string(i));
                    got.push_back(direct.has_value() ? direct->to_json().get<std::string>() : "");
                    auto pending = bridge::spawn_network(
                        [shared, i] { return fetch(shared, "/named/" + std::to_string(i)); });
                    auto named = co_await std::move(pending);
                    got.push_back(named.has_value() ? named->to_json().get<std::string>() : "");
                }
                co_return got;
            }(client));
        QCOMPARE(paths.size(), std::size_t(6));
        QCOMPARE(paths[0], std::string("/api/v1/direct/0"));
        QCOMPARE(paths[5], std::string("/api/v1/named/2"));
        QVERIFY(test_support::wait_until([&] { return client.use_count() == 1; }));
    }

    void calls_complete_in_any_order() {
        HttpServer server;
        server.set_handler([](const test_support::RecordedRequest& request) {
            return Reply::json(200, "{}").after(request.path.endsWith("slow") ? 250ms : 0ms);
        });
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        std::vector<std::string> order;
        auto track = [](bridge::Awaitable<sdk::Result<sdk::JsonDocument>> pending,
                        std::vector<std::string>& log, std::string name) -> QCoro::Task<> {
            auto value = co_await std::move(pending);
            if (value.has_value()) log.push_back(name);
        };
        auto slow = track(bridge::spawn_network([client] { return client->send("GET", "/slow"); }),
                          order, "slow");
        auto fast = track(bridge::spawn_network([client] { return client->send("GET", "/fast"); }),
                          order, "fast");
        QVERIFY(test_support::wait_until([&] { return order.size() == 2; }));
        QCOMPARE(order, (std::vector<std::string>{"fast", "slow"}));
    }

    void a_failing_network_task_becomes_an_error_value() {
        std::vector<std::string> lines;
        std::mutex lines_mutex;
        bridge::set_failure_reporter([&](const std::string& line) {
            std::lock_guard lock(lines_mutex);
            lines.push_back(line);
        });

        auto thrown = test_support::await_value(bridge::spawn_network(
            []() -> QCoro::Task<sdk::Result<int>> {
                co_await QCoro::sleepFor(1ms);
                throw std::runtime_error("invariant broken");
            }));
        QVERIFY(!thrown.has_value());
        QVERIFY(thrown.error().is_connection());
        QCOMPARE(thrown.error().to_string(),
                 std::string("connection: the network task failed: invariant broken"));

        // The callable itself throwing, with a result type that is not an sdk::Result.
        auto plain = test_support::await_value(bridge::spawn_network(
            []() -> QCoro::Task<int> { throw std::logic_error("no task"); }));
        QCOMPARE(plain, 0);

        std::atomic<bool> detached_ran{false};
        bridge::spawn_detached([&detached_ran]() -> QCoro::Task<> {
            detached_ran = true;
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("revoke failed");
        });
        QVERIFY(test_support::wait_until([&] {
            std::lock_guard lock(lines_mutex);
            return lines.size() == 3;
        }));
        bridge::set_failure_reporter(nullptr);
        QVERIFY(detached_ran);
        QCOMPARE(lines[0], std::string("the network task failed: invariant broken"));
        QCOMPARE(lines[1], std::string("the network task failed: no task"));
        QCOMPARE(lines[2], std::string("the detached network task failed: revoke failed"));
    }

    void detached_calls_run_on_the_network_runtime() {
        HttpServer server;
        server.enqueue(Reply::empty(204));
        auto client = ApiClient::create(server.origin_std() + "/api/v1");
        auto ran_on = std::make_shared<std::atomic<QThread*>>(nullptr);
        bridge::spawn_detached([client, ran_on]() -> QCoro::Task<> {
            ran_on->store(QThread::currentThread());
            auto result = co_await client->send("POST", "/notifications/read");
            (void)result;
        });
        QVERIFY(server.wait_for_requests(1));
        QCOMPARE(server.request(0).target, QByteArray("/api/v1/notifications/read"));
        QVERIFY(is_network_thread(ran_on->load()));
    }
};

QTEST_GUILESS_MAIN(BridgeTest)
#include "bridge_test.moc"
