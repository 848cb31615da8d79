#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <qcoro/qcorotask.h>

#include "query_cache/machine.h"

namespace query_cache {

// The answer of one fetch: data or an error, both type-erased.
struct FetchResult {
    bool ok = true;
    ErasedValue value;
    static FetchResult data(ErasedValue v) { return {true, std::move(v)}; }
    static FetchResult failure(ErasedValue v) { return {false, std::move(v)}; }
};

// Fetches one key. Called on a thread of the runtime; the task it returns runs there too.
struct FetchFunction {
    std::function<QCoro::Task<FetchResult>(QueryKey)> fetch;
};

inline Fetcher make_fetcher(std::function<QCoro::Task<FetchResult>(QueryKey)> fetch) {
    return std::make_shared<const FetchFunction>(FetchFunction{std::move(fetch)});
}

// A unit of asynchronous work that does nothing until the runtime first runs it. QCoro tasks
// start when called, so work is handed over as the call that makes the task.
using LazyTask = std::function<QCoro::Task<>()>;

// What the client needs of its environment: a monotonic clock, somewhere to run tasks to
// completion, and sleeping.
class QueryRuntime {
public:
    virtual ~QueryRuntime() = default;
    virtual Instant now() = 0;
    // Runs the task to completion; nobody waits for it or cancels it.
    virtual void spawn(LazyTask task) = 0;
    // A task that completes at or after `deadline` (of the same clock as `now`), or earlier
    // when the runtime stops (a timer it was waiting for then fires nothing).
    virtual LazyTask sleep_until(Instant deadline) = 0;
};

// The shared cache client: one machine behind a mutex and the runtime that carries out its
// effects. Its creator holds it strongly; tasks and handles hold weak references, so a result
// arriving after the client is gone is dropped.
class QueryClient : public std::enable_shared_from_this<QueryClient> {
public:
    static std::shared_ptr<QueryClient> create(QueryConfig config, std::shared_ptr<QueryRuntime> runtime);
    // A client on the shared background executor with the program's defaults (ui_runtime.cpp).
    static std::shared_ptr<QueryClient> new_for_ui();

    QueryClient(const QueryClient&) = delete;
    QueryClient& operator=(const QueryClient&) = delete;

    // The single way in: one event, one atomic step of the machine, then its effects with the
    // lock released. Callable from any thread.
    QueryOutcome dispatch(QueryEvent event);

    const QueryConfig& config() const { return config_; }
    const std::shared_ptr<QueryRuntime>& runtime() const { return runtime_; }

    // Runs `inspect` on the machine under the lock (tests and diagnostics).
    template <class F>
    auto inspect(F&& inspect) const {
        std::lock_guard lock(mutex_);
        return inspect(machine_);
    }

private:
    QueryClient(QueryConfig config, std::shared_ptr<QueryRuntime> runtime);

    const QueryConfig config_;
    const std::shared_ptr<QueryRuntime> runtime_;
    mutable std::mutex mutex_;
    QueryMachine machine_;
};

}  // namespace query_cache
