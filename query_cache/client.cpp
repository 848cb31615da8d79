/*
 * Turns events into machine steps and carries out the effects each step returns. Fetches and
 * timers run as coroutines on the runtime and come back through dispatch() as new events, while
 * snapshots are published directly on the dispatching thread.
 */
#include "query_cache/client.h"

namespace query_cache {
namespace {

// Parameters are taken by value so that they live in the coroutine frame, beyond the lambda that
// started it.
QCoro::Task<> run_fetch(QueryEffect::Fetch fetch, std::weak_ptr<QueryClient> weak_client) {
    auto task = fetch.fetcher->fetch(fetch.key);
    FetchResult result = co_await std::move(task);
    fetch.fetcher.reset();
    auto client = weak_client.lock();
    if (!client) co_return;  // the client is gone: nobody wants the answer
    if (result.ok) {
        client->dispatch(
            QueryEvent::FetchSucceeded{fetch.entry_id, fetch.fetch_id, std::move(fetch.key), std::move(result.value)});
    } else {
        client->dispatch(
            QueryEvent::FetchFailed{fetch.entry_id, fetch.fetch_id, std::move(fetch.key), std::move(result.value)});
    }
}

QCoro::Task<> run_timer(QueryEffect::Timer timer, std::shared_ptr<QueryRuntime> runtime,
                        std::weak_ptr<QueryClient> weak_client) {
    // Kept in a local for the whole wait, because a coroutine lambda reads its captures from the
    // function object.
    LazyTask sleep = runtime->sleep_until(timer.deadline);
    co_await sleep();
    // A sleep ends before its deadline only when the runtime stops: the timer fires nothing.
    const bool due = runtime->now() >= timer.deadline;
    runtime.reset();
    if (!due) co_return;
    auto client = weak_client.lock();
    if (!client) co_return;
    client->dispatch(QueryEvent::TimerFired{timer.kind, timer.generation, std::move(timer.key)});
}

}  // namespace

QueryClient::QueryClient(QueryConfig config, std::shared_ptr<QueryRuntime> runtime)
    : config_(config), runtime_(std::move(runtime)), machine_(config) {}

std::shared_ptr<QueryClient> QueryClient::create(QueryConfig config, std::shared_ptr<QueryRuntime> runtime) {
    // The constructor is private, out of reach of make_shared; shared ownership is needed for
    // weak_from_this().
    return std::shared_ptr<QueryClient>(new QueryClient(config, std::move(runtime)));
}

QueryOutcome QueryClient::dispatch(QueryEvent event) {
    const Instant now = runtime_->now();  // outside the lock
    Transition transition = [&] {
        std::lock_guard lock(mutex_);
        return machine_.handle(std::move(event), now);
    }();
    // Runs after the mutex is released: publishing calls wakers on this thread, and one that
    // dispatched again would deadlock under the lock.
    for (auto& effect : transition.effects) {
        if (auto* fetch = std::get_if<QueryEffect::Fetch>(&effect.value)) {
            // The call moves its captures out, so the task can be started only once.
            runtime_->spawn([fetch = std::move(*fetch), weak = weak_from_this()]() mutable {
                return run_fetch(std::move(fetch), std::move(weak));
            });
        } else if (auto* publish = std::get_if<QueryEffect::Publish>(&effect.value)) {
            publish->sender->publish_if_newer(std::move(publish->snapshot));
            // If this was the last reference to the sender, the channel closes here, before the
            // next effect runs.
            publish->sender.reset();
        } else if (auto* timer = std::get_if<QueryEffect::Timer>(&effect.value)) {
            runtime_->spawn([timer = std::move(*timer), runtime = runtime_, weak = weak_from_this()]() mutable {
                return run_timer(std::move(timer), std::move(runtime), std::move(weak));
            });
        }
    }
    return std::move(transition.outcome);
}

}  // namespace query_cache
