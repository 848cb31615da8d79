#pragma once

#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace realtime {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::milliseconds;

// A pending call at an instant; dropping it cancels the call.
class Alarm {
public:
    virtual ~Alarm() = default;
};

// The monotonic clock of the realtime client. The session reads the time and sets its
// deadlines only through it, so tests move time forward by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Calls `fn` on the thread of `context` once `at` has passed (at once, posted, when it has
    // already). The call is always posted through the context's event loop.
    virtual std::unique_ptr<Alarm> alarm(Instant at, QObject* context, std::function<void()> fn) = 0;

    // The steady clock of the machine, with Qt timers.
    static std::shared_ptr<Clock> system();
};

// A clock that moves only when told. Alarms that come due are posted to their contexts in
// the order of their instants.
class ManualClock final : public Clock {
public:
    ManualClock();
    Instant now() const override;
    std::unique_ptr<Alarm> alarm(Instant at, QObject* context, std::function<void()> fn) override;
    void advance(Duration by);
    // The earliest instant of an alarm still pending, or nothing.
    std::optional<Instant> next_alarm() const;

private:
    struct Entry {
        Instant at;
        QPointer<QObject> context;
        std::function<void()> fn;
        std::shared_ptr<std::atomic<bool>> alive;
    };
    class ManualAlarm;
    mutable std::mutex mutex_;
    Instant now_;
    std::vector<Entry> entries_;
};

// One waiter, woken by `notify`. The wake-up is level-triggered: a notify that comes while
// nobody waits makes the next wait return at once. The waiter is resumed through the event
// loop of `context`, never inside the caller of `notify`. Use on the context's thread only.
class Notifier {
public:
    explicit Notifier(QObject* context) : context_(context) {}
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    void notify();

    struct Awaiter {
        Notifier* self;
        bool await_ready() const noexcept { return self->flag_; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { self->waiter_ = handle; }
        void await_resume() const noexcept { self->flag_ = false; }
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    QPointer<QObject> context_;
    bool flag_ = false;
    std::coroutine_handle<> waiter_;
};

// Waits until `at` on `clock`, resuming on the thread of `context`.
QCoro::Task<> sleep_until(std::shared_ptr<Clock> clock, Instant at, QObject* context);

}  // namespace realtime
