#include "bridge.h"

#include "report.h"

#include <QElapsedTimer>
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

// Coroutines of the application's thread awaiting an abandoned call (see count_stranded).
std::atomic<int> stranded_count{0};

// Runs while the application object is destroyed: abandoned calls end promptly (their requests
// are aborted), and their resumes come back to this thread. Letting them run ends the waiting
// coroutines, which free their frames; a call that ignores its stop is not waited for long.
void resume_stranded_before_exit() {
    QElapsedTimer waited;
    waited.start();
    while (stranded_count.load() > 0 && waited.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (stranded_count.load() > 0) QThread::msleep(1);
    }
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

bool on_application_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->thread() == QThread::currentThread();
}

void count_stranded(int delta) {
    if (delta > 0) {
        // Once per application object, on its thread (where waiters are counted).
        static std::atomic<const QCoreApplication*> watched{nullptr};
        const QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && watched.exchange(app) != app) {
            qAddPostRoutine(&resume_stranded_before_exit);
        }
    }
    stranded_count.fetch_add(delta);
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
