#include "query_cache/ui_runtime.h"

#include <chrono>
#include <climits>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace query_cache {
namespace {

std::mutex executor_lock;
std::shared_ptr<BackgroundExecutor> executor_instance;

void stop_shared_executor() {
    std::shared_ptr<BackgroundExecutor> executor;
    {
        std::lock_guard lock(executor_lock);
        executor.swap(executor_instance);
    }
    // Clients still holding it keep the object; its thread is stopped with the application.
    if (executor) executor->stop();
}

QCoro::Task<> sleep_until_deadline(Instant deadline, std::shared_ptr<BackgroundExecutor> executor) {
    for (;;) {
        const Instant now = BackgroundExecutor::now();
        if (now >= deadline) co_return;
        const Duration left = deadline.saturating_since(now);
        // Whole milliseconds rounded up, capped so that a far deadline waits in several rounds.
        std::uint64_t ms = left.secs * 1000 + (left.nanos + 999'999) / 1'000'000;
        ms = std::min<std::uint64_t>(ms, INT_MAX / 2);
        // A sleep that the executor's stop ends early returns with its deadline still ahead.
        if (executor->stopping()) co_return;
        BackgroundExecutor::Sleep sleep(*executor, std::chrono::milliseconds(ms));
        co_await sleep;
    }
}

}  // namespace

BackgroundExecutor::BackgroundExecutor() {
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("vuro-query"));
    context_ = new QObject;
    context_->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

BackgroundExecutor::~BackgroundExecutor() {
    // Stopping from the executor's own thread cannot wait for itself: the thread is then
    // left to end with the process. No sleep is waiting here: each keeps the executor alive.
    if (QThread::currentThread() == thread_) {
        thread_->quit();
        return;
    }
    thread_->quit();
    thread_->wait();
    delete thread_;
}

void BackgroundExecutor::stop() {
    if (thread_->isRunning()) {
        QMetaObject::invokeMethod(context_, [this] { wake_sleeps(); }, Qt::BlockingQueuedConnection);
    }
    thread_->quit();
    thread_->wait();
}

void BackgroundExecutor::wake_sleeps() {
    stopping_ = true;
    // Each resumed coroutine runs on to its end or to its next wait, which `stopping_` skips.
    while (!sleeps_.empty()) (*sleeps_.begin())->wake();
}

BackgroundExecutor::Sleep::~Sleep() {
    if (registered_) executor_.sleeps_.erase(this);
}

bool BackgroundExecutor::Sleep::Awaiter::await_ready() const {
    return QThread::currentThread() == sleep->executor_.thread_ && sleep->executor_.stopping_;
}

void BackgroundExecutor::Sleep::Awaiter::await_suspend(std::coroutine_handle<> waiter) { sleep->start(waiter); }

void BackgroundExecutor::Sleep::start(std::coroutine_handle<> waiter) {
    waiter_ = waiter;
    timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { wake(); });
    if (QThread::currentThread() == executor_.thread_) {
        executor_.sleeps_.insert(this);
        registered_ = true;
    }
    timer_.start(wait_);
}

void BackgroundExecutor::Sleep::wake() {
    if (registered_) executor_.sleeps_.erase(this);
    registered_ = false;
    timer_.stop();
    // The coroutine may end, and destroy this, when resumed.
    std::exchange(waiter_, nullptr).resume();
}

std::shared_ptr<BackgroundExecutor> BackgroundExecutor::shared() {
    std::lock_guard lock(executor_lock);
    if (!executor_instance) {
        executor_instance.reset(new BackgroundExecutor);
        if (QCoreApplication::instance()) qAddPostRoutine(stop_shared_executor);
    }
    return executor_instance;
}

void BackgroundExecutor::post(std::function<void()> job) {
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

Instant BackgroundExecutor::now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return Instant{ns / 1'000'000'000, static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

Instant UiRuntime::now() { return BackgroundExecutor::now(); }

void UiRuntime::spawn(LazyTask task) {
    // Dropping the QCoro task detaches it: the coroutine runs on to its end.
    executor_->post([task = std::move(task)] { (void)task(); });
}

LazyTask UiRuntime::sleep_until(Instant deadline) {
    return [deadline, executor = executor_] { return sleep_until_deadline(deadline, executor); };
}

QueryConfig default_query_config() {
    return QueryConfig{
        .stale_time = Duration::from_secs(2),
        .cache_time = Duration::from_secs(300),
        .focus_throttle = Duration::from_secs(5),
        .refresh_interval = std::nullopt,
        .revalidate_on_focus = true,
        .revalidate_on_reconnect = true,
    };
}

std::shared_ptr<QueryClient> QueryClient::new_for_ui() {
    return create(default_query_config(), std::make_shared<UiRuntime>(BackgroundExecutor::shared()));
}

}  // namespace query_cache
