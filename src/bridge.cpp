#include "bridge.h"

#include "report.h"

#include <QThreadPool>

#include <array>
#include <atomic>
#include <memory>

namespace bridge {

namespace {

struct Runtime {
    std::array<QThread*, network_thread_count> threads{};
    std::array<QObject*, network_thread_count> contexts{};
    std::atomic<unsigned> turn{0};

    Runtime() {
        for (int i = 0; i < network_thread_count; ++i) {
            auto* thread = new QThread();
            // The thread takes its operating-system name from the object name when it starts.
            thread->setObjectName(QStringLiteral("vuro-network"));
            auto* context = new QObject();
            context->moveToThread(thread);
            thread->start();
            threads[static_cast<std::size_t>(i)] = thread;
            contexts[static_cast<std::size_t>(i)] = context;
        }
    }
};

// Built once under the language's one-time initialisation; never shut down: the threads end
// with the process and work still running then is abandoned.
Runtime& runtime() {
    static Runtime* const instance = new Runtime();
    return *instance;
}

std::mutex reporter_mutex;
std::function<void(const std::string&)>& reporter_slot() {
    static auto* slot = new std::function<void(const std::string&)>();
    return *slot;
}

}  // namespace

QThreadPool* blocking_pool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool();
        // Qt names a pool's threads after the pool.
        made->setObjectName(QStringLiteral("vuro-network"));
        return made;
    }();
    return pool;
}

QThread* network_thread(int index) {
    return runtime().threads.at(static_cast<std::size_t>(index));
}

void set_failure_reporter(std::function<void(const std::string& line)> reporter) {
    std::lock_guard lock(reporter_mutex);
    reporter_slot() = std::move(reporter);
}

void report_failure(const std::string& line) {
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard lock(reporter_mutex);
        reporter = reporter_slot();
    }
    if (reporter) {
        reporter(line);
    } else {
        report::report_failure("run a network task", line);
    }
}

namespace detail {

QObject* next_network_context() {
    Runtime& rt = runtime();
    const unsigned turn = rt.turn.fetch_add(1, std::memory_order_relaxed);
    return rt.contexts[turn % network_thread_count];
}

QObject* thread_context() {
    // One per thread that awaits a bridged call, deleted when the thread ends: resumes still
    // queued to it are dropped with it (channels hold it weakly).
    thread_local std::unique_ptr<QObject> context;
    if (!context || context->thread() != QThread::currentThread()) {
        context = std::make_unique<QObject>();
    }
    return context.get();
}

}  // namespace detail
}  // namespace bridge
