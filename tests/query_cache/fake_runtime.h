#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "query_cache/client.h"

namespace qc_test {

using namespace query_cache;

// Something a coroutine waits on until the test opens it, on the test's thread.
template <class T>
struct Gate {
    std::optional<T> value;
    std::coroutine_handle<> waiter;

    void open(T v) {
        value = std::move(v);
        if (auto h = std::exchange(waiter, nullptr)) h.resume();
    }
    bool is_open() const { return value.has_value(); }

    // Plain pointer: the waiting coroutine keeps the gate alive in a named local.
    struct Awaiter {
        explicit Awaiter(Gate* g) : gate(g) {}
        Gate* gate;
        bool await_ready() const { return gate->is_open(); }
        void await_suspend(std::coroutine_handle<> h) { gate->waiter = h; }
        T await_resume() { return std::move(*gate->value); }
    };
};

// A runtime driven by hand: spawned tasks wait in a queue until the test runs them, and
// sleeps end when the test moves the fake clock past their deadline.
class FakeRuntime final : public QueryRuntime {
public:
    Instant clock{10, 0};
    std::deque<LazyTask> queue;
    std::size_t spawned = 0;

    Instant now() override { return clock; }
    void spawn(LazyTask task) override {
        ++spawned;
        queue.push_back(std::move(task));
    }
    LazyTask sleep_until(Instant deadline) override {
        return [this, deadline]() -> QCoro::Task<> {
            if (clock >= deadline || stopped_) co_return;
            auto gate = std::make_shared<Gate<bool>>();
            sleepers_.push_back({deadline, gate});
            typename Gate<bool>::Awaiter woken(gate.get());
            co_await woken;
        };
    }

    // Runs every queued task until it first waits.
    void run_spawned() {
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            (void)task();
        }
    }

    // Moves the clock and wakes the sleeps that are due.
    void advance_to(Instant t) {
        clock = t;
        std::vector<Sleeper> due;
        std::erase_if(sleepers_, [&](const Sleeper& s) {
            if (s.deadline > t) return false;
            due.push_back(s);
            return true;
        });
        for (auto& s : due) s.gate->open(true);
        run_spawned();
    }

    std::size_t sleeping() const { return sleepers_.size(); }

    // What a runtime does when it stops: queued tasks never run, and every sleep ends at once,
    // before its deadline, so that no coroutine is left suspended (their frames hold this
    // runtime: left waiting, they would keep it and themselves alive for good).
    void stop() {
        stopped_ = true;
        queue.clear();
        auto waiting = std::move(sleepers_);
        sleepers_.clear();
        for (auto& s : waiting) s.gate->open(false);
        queue.clear();
    }

private:
    struct Sleeper {
        Instant deadline;
        std::shared_ptr<Gate<bool>> gate;
    };
    std::vector<Sleeper> sleepers_;
    bool stopped_ = false;
};

// A fetcher whose calls wait until the test answers them.
struct ScriptedFetcher {
    struct Call {
        QueryKey key;
        std::shared_ptr<Gate<FetchResult>> gate;
    };
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

    Fetcher make() const {
        return make_fetcher([calls = calls](QueryKey key) -> QCoro::Task<FetchResult> {
            auto gate = std::make_shared<Gate<FetchResult>>();
            calls->push_back({key, gate});
            typename Gate<FetchResult>::Awaiter answered(gate.get());
            FetchResult result = co_await answered;
            co_return result;
        });
    }

    // Answers every call still waiting with `result`, so that no fetch is left suspended.
    void answer_waiting(const FetchResult& result) const {
        for (std::size_t i = 0; i < calls->size(); ++i) {
            const auto gate = (*calls)[i].gate;
            if (!gate->is_open()) gate->open(result);
        }
    }
};

}  // namespace qc_test
