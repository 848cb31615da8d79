#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "query_cache/client.h"

class QThread;

namespace query_cache {

// The background executor of the cache: one thread with its own event loop ("vuro-query"),
// so that coroutines run there can wait on timers and on queued results. Built on first use
// and shared by every client; it lives until the application object is destroyed.
class BackgroundExecutor {
public:
    static std::shared_ptr<BackgroundExecutor> shared();
    ~BackgroundExecutor();

    // Runs `job` on the executor's thread, later.
    void post(std::function<void()> job);
    QThread* thread() const { return thread_; }

    // The executor's monotonic clock; readable from any thread.
    static Instant now();

private:
    BackgroundExecutor();
    void stop();

    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;  // lives on thread_; queued jobs are delivered to it
};

// The runtime the program uses: tasks run detached on the background executor, time comes
// from its monotonic clock, sleeping waits on its timers.
class UiRuntime final : public QueryRuntime {
public:
    explicit UiRuntime(std::shared_ptr<BackgroundExecutor> executor) : executor_(std::move(executor)) {}

    Instant now() override;
    void spawn(LazyTask task) override;
    // The time left is measured when the task first runs, not when it is made.
    LazyTask sleep_until(Instant deadline) override;

    const std::shared_ptr<BackgroundExecutor>& executor() const { return executor_; }

private:
    std::shared_ptr<BackgroundExecutor> executor_;
};

// The program's defaults: stale after 2 s, kept 300 s unwatched, focus revalidation at most
// every 5 s, no periodic refresh, revalidation on focus and on reconnect.
QueryConfig default_query_config();

}  // namespace query_cache
