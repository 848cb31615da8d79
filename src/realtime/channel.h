#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace realtime {

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_alive = true;
    // Where and what to call when a value arrives or the last sender goes; always posted,
    // so a sender never runs receiver code in its own call stack.
    QPointer<QObject> notify_context;
    std::function<void()> notify;

    // Posted under the lock: the receiver clears the context under the same lock before its
    // thread may delete it, so the object is alive while the call is queued.
    void post_notify() {
        std::lock_guard lock(mutex);
        if (notify_context && notify) {
            QMetaObject::invokeMethod(notify_context.data(), notify, Qt::QueuedConnection);
        }
    }
};

}  // namespace detail

// The sending end of an unbounded channel: any thread, never waits. Copies share the channel;
// the channel counts as closed once every copy is gone. A send after the receiver is gone is
// dropped.
template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(const Sender& other) : Sender(other.state_) {}
    Sender(Sender&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { reset(); }

    // Whether the value was queued (false: the receiver is gone, or this sender is empty).
    bool send(T value) const {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->queue.push_back(std::move(value));
        }
        state_->post_notify();
        return true;
    }

    bool receiver_alive() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->receiver_alive;
    }

    // Drops this sender; the last one closes the channel.
    void reset() {
        if (!state_) return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) state_->post_notify();
        state_.reset();
    }

    explicit operator bool() const { return state_ != nullptr; }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The one receiving end. Used from one thread; `set_notify` names the object on that thread
// whose event loop is told when something arrives or the channel closes.
template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    void set_notify(QObject* context, std::function<void()> fn) {
        if (!state_) return;
        bool wake = false;
        {
            std::lock_guard lock(state_->mutex);
            state_->notify_context = context;
            state_->notify = std::move(fn);
            wake = context && (!state_->queue.empty() || state_->senders == 0);
        }
        if (wake) state_->post_notify();
    }

    std::optional<T> try_recv() {
        if (!state_) return std::nullopt;
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) return std::nullopt;
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        return value;
    }

    bool has_pending() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return !state_->queue.empty();
    }

    // Every sender is gone (values already queued may still be taken).
    bool closed() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0;
    }

    // Closed with nothing left to take.
    bool finished() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0 && state_->queue.empty();
    }

    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->queue.clear();
        state_->notify = nullptr;
        state_->notify_context = nullptr;
    }

    explicit operator bool() const { return state_ != nullptr; }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace realtime
