#pragma once

// The bridge between the UI thread and the network runtime.
//
// The network runtime is two QThreads named "vuro-network", each running an event loop (and,
// lazily, its own QNetworkAccessManager). It is built on first use and never shut down.
//
//   // On the UI thread, inside a QCoro::Task coroutine of an entity:
//   QPointer<BoardModel> self(this);
//   auto pending = bridge::spawn_network(
//       [client = client_, id = task_id] { return sdk::tasks::get(client, id); });
//   auto result = co_await std::move(pending);
//   if (!bridge::alive(self)) co_return;  // entity released or the application quitting
//   ...apply result...
//
// Or without writing the coroutine: spawn_for(entity, make_task, continuation) calls
// continuation(entity, value) on the calling thread only while the entity is alive.
//
// NEVER write a lambda or a braced temporary inside a co_await expression: GCC 12 destroys the
// members of an aggregate made there twice (the captures of a lambda, `Request{...}`, or `{...}`
// given to an aggregate parameter; a shared_ptr captured that way is released one time too
// many). Make the awaitable in a statement of its own, as above, or pass a function and its
// arguments:
//   auto result = co_await bridge::spawn_network(&sdk::projects::list, client_);
// (named values and parenthesised temporaries are safe inside co_await; scripts/check-coawait.py
// refuses the other forms).
//
// The callable given to spawn_network is moved to a network thread and invoked THERE, so the
// QCoro::Task it returns runs on that thread's event loop. It must own everything it uses
// (capture by value: shared_ptr of the client, copies of ids and bodies).
//
// spawn_network starts the work at once, whether or not its awaitable is ever awaited.
// co_await on the awaitable suspends the awaiting coroutine (never the thread) and resumes it on
// the thread that awaited (which needs an event loop) with the value.
//
// Abandoning: a call whose awaitable is dropped before its value came, or whose owner is
// destroyed first (pending.stop_with(owner), which spawn_for does for its entity), is abandoned:
// its stop token is stopped, and the requests of the task watching that token are aborted on
// the network thread instead of running to their end (ApiClient::send watches it: it takes the
// token when it starts, so every send made before the task's first suspension belongs to the
// task). The awaiting coroutine, if it still waits, resumes with the task's value (as a rule a
// Connection error) and drops it after its alive() check. A task can watch the token itself
// with sdk::current_stop_token(), read before its first suspension. A POST already sent may
// still have been made.
//
//   auto pending = bridge::spawn_network(&sdk::projects::list, client_);
//   pending.stop_with(this);  // the panel closes: the request stops
//   auto result = co_await std::move(pending);
//   if (!bridge::alive(self)) co_return;
//
// An abandoned call still resumes its awaiting coroutine (which then finds its entity gone and
// ends), since only that frees the coroutine's frame. When the application object is destroyed
// while such resumes are on their way, it waits for them (at most a second) so that those frames
// are freed before the process ends.
//
// A network task that throws, or that is destroyed before it produced its value, never stops
// the program: a report line is written, and an awaiter of an sdk::Result gets
// Error::Connection; an awaiter of another type gets a value-initialised T.
//
// spawn_detached runs a callable's task on the network runtime and keeps nothing of it; the task
// reports its own failures.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "sdk/error.h"
#include "sdk/result.h"
#include "sdk/stop.h"

namespace bridge {

// The network threads (two), built on the first call from any thread; concurrent first calls
// build them once.
QThread* network_thread(int index);
inline constexpr int network_thread_count = 2;

// The pool for blocking work of network tasks (file operations of downloads), so that the
// network threads never block. Its threads are named "vuro-network" too. Built on first use.
QThreadPool* blocking_pool();

// Where the bridge's own failure lines go (a network task that threw or ended without a
// value): report::report_failure with the action "run a network task" unless replaced (tests
// replace it to watch). Callable from any thread.
void set_failure_reporter(std::function<void(const std::string& line)> reporter);
void report_failure(const std::string& line);

// Whether a continuation should still apply its value: the entity lives and the application
// neither is gone nor quitting. Check it after every co_await.
template <class E>
bool alive(const QPointer<E>& entity) {
    return !entity.isNull() && QCoreApplication::instance() != nullptr &&
           !QCoreApplication::closingDown();
}

namespace detail {

// The network thread that gets the next task (they take turns).
QObject* next_network_context();
// A QObject living on the calling thread, to post continuations back to it.
QObject* thread_context();
// Whether the calling thread is the application object's thread.
bool on_application_thread();
// Counts the coroutines of the application's thread that await an abandoned call; the
// application's destruction waits until none is left (see the note at the top).
void count_stranded(int delta);

template <class T>
struct is_result : std::false_type {};
template <class V, class E>
struct is_result<sdk::Result<V, E>> : std::true_type {};

template <class F>
using task_of = std::invoke_result_t<F&>;

template <class Task>
struct task_value;
template <class T>
struct task_value<QCoro::Task<T>> {
    using type = T;
};

// A function with its arguments, called on the network thread (a named type, not a lambda).
template <class Function, class... Arguments>
struct Bound {
    Function function;
    std::tuple<Arguments...> arguments;
    auto operator()() { return std::apply(function, arguments); }
};

// What an awaiter gets when no value came.
template <class T>
T missing_value(const std::string& why) {
    if constexpr (is_result<T>::value) {
        return T(sdk::Error::connection(why));
    } else {
        static_assert(std::is_default_constructible_v<T>,
                      "a bridged value must be an sdk::Result or default-constructible");
        return T{};
    }
}

// The one-shot channel between a network task and its awaitable: a completed mark, one value
// slot and the awaiting coroutine. The value is delivered at most once.
template <class T>
struct Channel : std::enable_shared_from_this<Channel<T>> {
    using Slot = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    std::mutex mutex;
    Slot value{};
    bool completed = false;      // the sender is done, or the receiver is gone
    bool receiver_gone = false;
    std::string failure;         // why no value came, when known
    std::coroutine_handle<> waiter;
    QPointer<QObject> waiter_context;
    bool waiter_on_application_thread = false;
    bool stranded = false;  // abandoned while a coroutine of the application's thread waits
    // Stopped when the call is abandoned; the network task runs under its token.
    std::stop_source stop;
    QMetaObject::Connection owner_watch;  // the owner's destroyed() -> abandon()

    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() { unstrand(); }

    // Called with the mutex held (or from the destructor).
    void strand() {
        if (stranded || !waiter || !waiter_on_application_thread || receiver_gone) return;
        stranded = true;
        count_stranded(1);
    }
    void unstrand() {
        if (!stranded) return;
        stranded = false;
        count_stranded(-1);
    }

    static bool has(const Slot& slot) {
        if constexpr (std::is_void_v<T>) {
            return slot;
        } else {
            return slot.has_value();
        }
    }

    // Network side. A value nobody waits for any more is dropped here, on the network thread.
    template <class... V>
    void send(V&&... v) {
        std::unique_lock lock(mutex);
        if (completed || receiver_gone) return;
        if constexpr (std::is_void_v<T>) {
            value = true;
        } else {
            value.emplace(std::forward<V>(v)...);
        }
    }

    void fail(std::string why) {
        std::lock_guard lock(mutex);
        failure = std::move(why);
    }

    // Network side: the sending half is released, with or without a value.
    void release_sender() {
        std::coroutine_handle<> to_wake;
        QPointer<QObject> context;
        {
            std::lock_guard lock(mutex);
            if (completed) return;
            completed = true;
            to_wake = waiter;
            context = waiter_context;
        }
        if (!to_wake || context.isNull()) return;
        post_resume(to_wake, context.data());
    }

    // Resumes the awaiting coroutine from its thread's event loop. The resume runs on the
    // awaiting thread, which is also where the receiver can be dropped: re-checked there, so a
    // receiver released meanwhile is never resumed.
    void post_resume(std::coroutine_handle<> to_wake, QObject* context) {
        auto self = this->shared_from_this();
        QMetaObject::invokeMethod(
            context,
            [self, to_wake] {
                {
                    std::lock_guard lock(self->mutex);
                    if (self->receiver_gone || self->waiter != to_wake) return;
                    self->waiter = {};
                    self->unstrand();
                }
                to_wake.resume();
            },
            Qt::QueuedConnection);
    }

    // Awaiting side. Released before the value came: the call is abandoned.
    void release_receiver() {
        Slot dropped{};
        bool pending;
        QMetaObject::Connection watch;
        {
            std::lock_guard lock(mutex);
            pending = !completed;
            receiver_gone = true;
            completed = true;
            waiter = {};
            unstrand();
            std::swap(dropped, value);
            std::swap(watch, owner_watch);
        }
        QObject::disconnect(watch);
        if (pending) stop.request_stop();
    }

    // Any thread: the value is no longer wanted; the network task's requests stop.
    void abandon() {
        {
            std::lock_guard lock(mutex);
            strand();
        }
        stop.request_stop();
    }
};

// Makes the caller's task with the call's stop token current, so that the requests it starts
// watch it.
template <class F>
auto start_task(F& make_task, std::stop_token stop) {
    const sdk::StopScope scope(std::move(stop));
    return std::invoke(make_task);
}

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    Sender(const Sender&) = delete;
    ~Sender() {
        if (channel_) channel_->release_sender();
    }
    Channel<T>& channel() { return *channel_; }

private:
    std::shared_ptr<Channel<T>> channel_;
};

// The network task: awaits the caller's task to its end and sends its value. The Sender lives in
// this frame: however the frame ends, the awaiting side is woken.
template <class T, class F>
QCoro::Task<> run_network(F make_task, Sender<T> sender) {
    std::string failure;
    try {
        auto task = start_task(make_task, sender.channel().stop.get_token());
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            sender.channel().send();
        } else {
            T value = co_await std::move(task);
            sender.channel().send(std::move(value));
        }
        co_return;
    } catch (const std::exception& e) {
        failure = std::string("the network task failed: ") + e.what();
    } catch (...) {
        failure = "the network task failed: unknown exception";
    }
    report_failure(failure);
    sender.channel().fail(failure);
}

template <class F>
QCoro::Task<> run_detached(F make_task) {
    std::string failure;
    try {
        co_await std::invoke(make_task);
        co_return;
    } catch (const std::exception& e) {
        failure = std::string("the detached network task failed: ") + e.what();
    } catch (...) {
        failure = "the detached network task failed: unknown exception";
    }
    report_failure(failure);
}

}  // namespace detail

// The awaitable of a bridged call. Move-only; dropping it releases the receiving half.
template <class T>
class [[nodiscard]] Awaitable {
public:
    explicit Awaitable(std::shared_ptr<detail::Channel<T>> channel) : channel_(std::move(channel)) {}
    Awaitable(Awaitable&& other) noexcept = default;
    Awaitable& operator=(Awaitable&& other) noexcept {
        if (this != &other) {
            release();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    Awaitable(const Awaitable&) = delete;
    Awaitable& operator=(const Awaitable&) = delete;
    ~Awaitable() { release(); }

    // Abandons the call when `owner` is destroyed before the value came (call on the owner's
    // thread; one owner per call).
    Awaitable& stop_with(const QObject* owner) {
        if (!channel_ || owner == nullptr) return *this;
        const std::weak_ptr<detail::Channel<T>> weak = channel_;
        auto watch = QObject::connect(owner, &QObject::destroyed, [weak] {
            if (const auto channel = weak.lock()) channel->abandon();
        });
        std::lock_guard lock(channel_->mutex);
        QObject::disconnect(channel_->owner_watch);
        channel_->owner_watch = std::move(watch);
        return *this;
    }

    // Awaited once. GCC 12 moves the awaitable into its own temporary when it is awaited, so a
    // named one is awaited as `co_await std::move(pending)`.
    // Never ready on the spot: the awaiting coroutine always goes on from its thread's event
    // loop, even when the value came before the co_await. A caller that starts a call and then
    // notes what it waits for (a flag, a pending id) sees the answer only after that, however
    // quick the network thread was.
    bool await_ready() { return !channel_; }

    bool await_suspend(std::coroutine_handle<> awaiting) {
        QObject* context = detail::thread_context();
        std::lock_guard lock(channel_->mutex);
        if (channel_->completed) {
            if (!context) return false;
            channel_->waiter = awaiting;
            channel_->waiter_context = context;
            channel_->waiter_on_application_thread = detail::on_application_thread();
            channel_->post_resume(awaiting, context);
            return true;
        }
        channel_->waiter = awaiting;
        channel_->waiter_context = context;
        channel_->waiter_on_application_thread = detail::on_application_thread();
        if (channel_->stop.stop_requested()) channel_->strand();
        return true;
    }

    T await_resume() {
        typename detail::Channel<T>::Slot slot{};
        std::string failure;
        if (channel_) {
            std::lock_guard lock(channel_->mutex);
            std::swap(slot, channel_->value);
            failure = channel_->failure;
        } else {
            failure = "the bridged value was already taken";
        }
        release();
        if (detail::Channel<T>::has(slot)) {
            if constexpr (std::is_void_v<T>) {
                return;
            } else {
                return std::move(*slot);
            }
        }
        // Mended: a task that ended without a value is an error value, not a stop.
        if (failure.empty()) {
            failure = "the network task ended without a value";
            report_failure(failure);
        }
        if constexpr (!std::is_void_v<T>) return detail::missing_value<T>(failure);
    }

private:
    void release() {
        if (channel_) {
            channel_->release_receiver();
            channel_.reset();
        }
    }

    std::shared_ptr<detail::Channel<T>> channel_;
};

// Runs make_task() on a network thread and returns the awaitable of its value. Callable from any
// thread; never blocks (apart from building the runtime on first use).
template <class Callable, class F = std::decay_t<Callable>>
    requires std::is_invocable_v<F&>
auto spawn_network(Callable&& make_task) {
    using T = typename detail::task_value<detail::task_of<F>>::type;
    auto channel = std::make_shared<detail::Channel<T>>();
    auto job = std::make_shared<std::optional<std::pair<F, detail::Sender<T>>>>();
    job->emplace(std::forward<Callable>(make_task), detail::Sender<T>(channel));
    QMetaObject::invokeMethod(
        detail::next_network_context(),
        [job] {
            auto [task_maker, sender] = std::move(**job);
            job->reset();
            detail::run_network<T>(std::move(task_maker), std::move(sender));
        },
        Qt::QueuedConnection);
    return Awaitable<T>(std::move(channel));
}

// Runs function(arguments...) on a network thread; the arguments are copied (or moved) first.
// Safe to write inside a co_await expression (see the note at the top).
template <class Function, class First, class... Rest>
    requires std::is_invocable_v<std::decay_t<Function>&, std::decay_t<First>&,
                                 std::decay_t<Rest>&...>
auto spawn_network(Function&& function, First&& first, Rest&&... rest) {
    return spawn_network(detail::Bound<std::decay_t<Function>, std::decay_t<First>,
                                       std::decay_t<Rest>...>{
        std::forward<Function>(function),
        std::tuple<std::decay_t<First>, std::decay_t<Rest>...>(std::forward<First>(first),
                                                                std::forward<Rest>(rest)...)});
}

// A task made on the calling thread would run there: hand over a callable that makes it.
template <class T>
auto spawn_network(QCoro::Task<T>&&) = delete;

// Runs make_task() on a network thread; its value is discarded and nothing is handed back.
template <class Callable, class F = std::decay_t<Callable>>
    requires std::is_invocable_v<F&>
void spawn_detached(Callable&& make_task) {
    auto job = std::make_shared<std::optional<F>>(std::forward<Callable>(make_task));
    QMetaObject::invokeMethod(
        detail::next_network_context(),
        [job] {
            F task_maker = std::move(**job);
            job->reset();
            detail::run_detached(std::move(task_maker));
        },
        Qt::QueuedConnection);
}

template <class T>
void spawn_detached(QCoro::Task<T>&&) = delete;

// Runs make_task() on the network runtime and, back on the calling thread, hands its value to
// continuation(entity, value) only while the entity is alive (see alive()); otherwise the value
// is dropped silently. The call is abandoned when the entity is destroyed first.
namespace detail {
template <class E, class T, class K>
QCoro::Task<> deliver_to(QPointer<E> weak, Awaitable<T> awaitable, K then) {
    auto value = co_await std::move(awaitable);
    if (!alive(weak)) co_return;
    std::invoke(then, *weak, std::move(value));
}
}  // namespace detail

template <class E, class F, class K>
void spawn_for(E* entity, F make_task, K continuation) {
    auto awaitable = spawn_network(std::move(make_task));
    awaitable.stop_with(entity);
    detail::deliver_to(QPointer<E>(entity), std::move(awaitable), std::move(continuation));
}

}  // namespace bridge
