#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <set>

#include <QObject>
#include <QTimer>

#include "query_cache/client.h"

class QThread;

namespace query_cache {

// The background executor of the cache: one thread with its own event loop ("vuro-query"),
// so that coroutines run there can wait on timers and on queued results. Built on first use
// and shared by every client; it stops when the application object is destroyed.
class BackgroundExecutor {
public:
    static std::shared_ptr<BackgroundExecutor> shared();
    ~BackgroundExecutor();

    // Runs `job` on the executor's thread, later.
    void post(std::function<void()> job);
    QThread* thread() const { return thread_; }

    // The executor's monotonic clock; readable from any thread.
    static Instant now();

    // Ends the thread. Sleeps still waiting on it are resumed first, before their deadline, so
    // that their coroutines run to their end instead of being left suspended; jobs posted
    // later never run. Called from another thread.
    void stop();
    // Whether `stop` has begun (read on the executor's thread).
    bool stopping() const { return stopping_; }

    // An awaitable wait of `wait` on the executor's thread, resumed by its timer or by `stop`,
    // whichever comes first. Elsewhere only the timer resumes it. Await it as a named local.
    class Sleep {
    public:
        Sleep(BackgroundExecutor& executor, std::chrono::milliseconds wait) : executor_(executor), wait_(wait) {}
        Sleep(const Sleep&) = delete;
        Sleep& operator=(const Sleep&) = delete;
        ~Sleep();

        struct Awaiter {
            Sleep* sleep;
            bool await_ready() const;
            void await_suspend(std::coroutine_handle<> waiter);
            void await_resume() const {}
        };
        Awaiter operator co_await() { return Awaiter{this}; }

    private:
        friend class BackgroundExecutor;
        void start(std::coroutine_handle<> waiter);
        void wake();

        BackgroundExecutor& executor_;
        std::chrono::milliseconds wait_;
        QTimer timer_;
        std::coroutine_handle<> waiter_;
        bool registered_ = false;
    };

private:
    BackgroundExecutor();
    void wake_sleeps();

    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;  // lives on thread_; queued jobs are delivered to it
    // Both only touched on thread_.
    std::set<Sleep*> sleeps_;
    bool stopping_ = false;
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
