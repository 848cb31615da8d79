#include "realtime/clock.h"

#include <algorithm>

#include <QMetaObject>
#include <QTimer>

namespace realtime {

namespace {

class SystemAlarm final : public Alarm {
public:
    SystemAlarm(Instant at, QObject* context, std::function<void()> fn)
        : at_(at), target_(context), fn_(std::move(fn)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // The timer lives on the calling thread; it posts to the context like the manual clock.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fire(); });
        start();
    }

private:
    // Whole milliseconds, rounded up: a wait cut short would come before `at`.
    void start() {
        const auto wait = std::chrono::ceil<Duration>(at_ - std::chrono::steady_clock::now());
        timer_.start(std::max<Duration::rep>(0, wait.count()));
    }

    // Qt counts its timers on a millisecond clock of its own, so a timeout may still come a
    // little before `at`: then it waits again for the rest. A caller that checks the time
    // when woken would otherwise find `at` not yet passed and wait for a call that never comes.
    void fire() {
        if (std::chrono::steady_clock::now() < at_) {
            start();
            return;
        }
        if (target_) QMetaObject::invokeMethod(target_.data(), fn_, Qt::QueuedConnection);
    }

    Instant at_;
    QPointer<QObject> target_;
    std::function<void()> fn_;
    QTimer timer_;
};

class SystemClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<Alarm> alarm(Instant at, QObject* context, std::function<void()> fn) override {
        return std::make_unique<SystemAlarm>(at, context, std::move(fn));
    }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

class ManualClock::ManualAlarm final : public Alarm {
public:
    explicit ManualAlarm(std::shared_ptr<std::atomic<bool>> alive) : alive_(std::move(alive)) {}
    ~ManualAlarm() override { alive_->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> alive_;
};

// Far from the epoch, so that "now minus a little" never underflows.
ManualClock::ManualClock() : now_(Instant{} + std::chrono::hours(1000)) {}

Instant ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::unique_ptr<Alarm> ManualClock::alarm(Instant at, QObject* context, std::function<void()> fn) {
    auto alive = std::make_shared<std::atomic<bool>>(true);
    bool due = false;
    {
        std::lock_guard lock(mutex_);
        due = at <= now_;
        if (!due) entries_.push_back(Entry{at, context, fn, alive});
    }
    if (due && context) {
        QMetaObject::invokeMethod(
            context, [alive, fn = std::move(fn)] { if (*alive) fn(); }, Qt::QueuedConnection);
    }
    return std::make_unique<ManualAlarm>(std::move(alive));
}

void ManualClock::advance(Duration by) {
    std::vector<Entry> due;
    {
        std::lock_guard lock(mutex_);
        now_ += by;
        auto split = std::stable_partition(entries_.begin(), entries_.end(),
                                           [this](const Entry& e) { return e.at > now_ && *e.alive; });
        for (auto it = split; it != entries_.end(); ++it) {
            if (*it->alive) due.push_back(std::move(*it));
        }
        entries_.erase(split, entries_.end());
    }
    std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    for (auto& entry : due) {
        if (!entry.context) continue;
        QMetaObject::invokeMethod(
            entry.context.data(), [alive = entry.alive, fn = std::move(entry.fn)] { if (*alive) fn(); },
            Qt::QueuedConnection);
    }
}

std::optional<Instant> ManualClock::next_alarm() const {
    std::lock_guard lock(mutex_);
    std::optional<Instant> next;
    for (const auto& e : entries_) {
        if (*e.alive && (!next || e.at < *next)) next = e.at;
    }
    return next;
}

void Notifier::notify() {
    flag_ = true;
    if (!waiter_) return;
    auto handle = std::exchange(waiter_, {});
    if (context_) QMetaObject::invokeMethod(context_.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> sleep_until(std::shared_ptr<Clock> clock, Instant at, QObject* context) {
    Notifier done(context);
    auto alarm = clock->alarm(at, context, [&done] { done.notify(); });
    co_await done.wait();
}

}  // namespace realtime
