// Cost of the query cache under load: 10,000 subscribed keys, then 100,000 events of a mixed
// workload dispatched through the client (lock, machine step, publication to live receivers).
// Prints milliseconds per 1,000 events; one frame is 16 ms.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "query_cache/client.h"

using namespace query_cache;
using Clock = std::chrono::steady_clock;

namespace {

// Tasks are dropped unrun: the benchmark answers fetches itself, so only the cost of the
// cache's own bookkeeping is measured.
class NullRuntime final : public QueryRuntime {
public:
    Instant clock{1000, 0};
    Instant now() override { return clock; }
    void spawn(LazyTask) override {}
    LazyTask sleep_until(Instant) override {
        return []() -> QCoro::Task<> { co_return; };
    }
};

struct Subscriber {
    QueryKey key;
    SnapshotReceiver receiver;
    std::uint64_t id = 0;
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}


// Runs `count` events of the mixed workload; one in `invalidate_every` is an invalidation of one
// key's prefix (0: none). Returns the milliseconds taken.
double run_mixed(QueryClient& client, NullRuntime& runtime, std::vector<Subscriber>& subscribers, const Fetcher& fetcher,
                 int count, int invalidate_every, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto data = ErasedValue::make(std::string("payload"));
    const auto key_count = subscribers.size();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        runtime.clock.nanos = static_cast<std::uint32_t>(i % 1'000'000'000);
        if (i % 1000 == 999) runtime.clock.secs += 1;
        auto& s = subscribers[rng() % key_count];
        const auto roll = rng() % 100;
        if (invalidate_every != 0 && i % invalidate_every == 0) {
            // Invalidation visits only the keys under the prefix.
            client.dispatch(QueryEvent::InvalidatePrefix{s.key.segments()});
        } else if (roll < 40) {
            // Answer the outstanding fetch when there is one, else ask for a new one.
            const auto snapshot = s.receiver.borrow_and_update();
            if (snapshot.status.is_fetching()) {
                const std::uint64_t entry_id = client.inspect([&](const QueryMachine& m) { return m.find(s.key)->entry_id; });
                client.dispatch(QueryEvent::FetchSucceeded{entry_id, *snapshot.status.fetch_id, s.key, data});
            } else {
                client.dispatch(QueryEvent::Revalidate{s.key});
            }
        } else if (roll < 60) {
            // A second reader comes and goes.
            auto outcome = client.dispatch(QueryEvent::Subscribe{fetcher, nullptr, s.key, {}});
            const auto id = outcome.get<QueryOutcome::Subscribed>()->subscriber_id;
            client.dispatch(QueryEvent::Unsubscribe{id, s.key});
        } else if (roll < 75) {
            client.dispatch(QueryEvent::SetData{s.key, data});
        } else if (roll < 85) {
            client.dispatch(QueryEvent::Revalidate{s.key});
        } else {
            client.dispatch(QueryEvent::TimerFired{TimerKind::Collect, 0, s.key});  // a void timer
        }
    }
    return ms_since(start);
}

}  // namespace

int main() {
    constexpr int key_count = 10'000;
    constexpr int event_count = 100'000;

    auto runtime = std::make_shared<NullRuntime>();
    auto client = QueryClient::create(QueryConfig{}, runtime);
    Fetcher fetcher = make_fetcher([](QueryKey) -> QCoro::Task<FetchResult> { co_return FetchResult::data(ErasedValue::make(0)); });

    std::vector<Subscriber> subscribers;
    subscribers.reserve(key_count);
    const auto setup_start = Clock::now();
    for (int i = 0; i < key_count; ++i) {
        QueryKey key({KeySegment::text("projects"), KeySegment::integer(i)});
        auto outcome = client->dispatch(QueryEvent::Subscribe{fetcher, nullptr, key, {}});
        auto* s = outcome.get<QueryOutcome::Subscribed>();
        subscribers.push_back({key, std::move(s->receiver), s->subscriber_id});
    }
    const double setup_ms = ms_since(setup_start);

    const double plain_ms = run_mixed(*client, *runtime, subscribers, fetcher, event_count, 0, 7);
    const double mixed_ms = run_mixed(*client, *runtime, subscribers, fetcher, event_count, 100, 8);
    std::mt19937_64 rng(9);

    // Invalidation alone: it finds its keys through the ordered index, so its cost grows with
    // the keys under the prefix, not with the table.
    constexpr int invalidate_rounds = 1000;
    const auto inv_start = Clock::now();
    for (int i = 0; i < invalidate_rounds; ++i) {
        client->dispatch(QueryEvent::InvalidatePrefix{subscribers[rng() % key_count].key.segments()});
    }
    const double inv_ms = ms_since(inv_start);

    std::printf("query cache: %d subscribed keys\n", key_count);
    std::printf("  subscribe all keys:        %8.2f ms (%.3f us per key)\n", setup_ms, setup_ms * 1000 / key_count);
    std::printf("  %d events, no invalidation:   %8.2f ms = %6.3f ms per 1,000 (one frame is 16 ms)\n", event_count,
                plain_ms, plain_ms * 1000 / event_count);
    std::printf("  %d events, 1%% invalidations: %8.2f ms = %6.3f ms per 1,000\n", event_count, mixed_ms,
                mixed_ms * 1000 / event_count);
    std::printf("  %d prefix invalidations over %d keys: %8.3f ms in all (target: under 16 ms)\n", invalidate_rounds,
                key_count, inv_ms);
    return 0;
}
