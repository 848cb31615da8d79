/*
 * Keeps one latest snapshot in a state that the sender and its receivers share. Publishing stores
 * the value and advances a counter under the value lock, then runs the registered wakers with no
 * lock held. A receiver compares that counter with the one it last saw, so several publications
 * between two looks count as one change.
 */
#include "query_cache/channel.h"

#include <algorithm>
#include <utility>

namespace query_cache::detail {

struct ChannelState {
    mutable std::shared_mutex value_lock;
    QuerySnapshot value;
    std::atomic<std::uint64_t> counter{0};  // advanced under value_lock when a value is stored
    std::atomic<bool> closed{false};
    std::atomic<std::size_t> receivers{0};

    // Wakers are registered and taken under this lock. A receiver checks `counter` and `closed`
    // while holding it, so a publication either is seen by that check or finds the waker.
    std::mutex wake_lock;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers;
    std::uint64_t next_waker_id = 1;

    void wake_all() {
        // Swapping the list out makes each waker one-shot and lets it call poll_change() again,
        // which would deadlock if wake_lock were still held.
        std::vector<std::pair<std::uint64_t, std::function<void()>>> taken;
        {
            std::lock_guard lock(wake_lock);
            taken.swap(wakers);
        }
        for (auto& [id, waker] : taken) waker();
    }
};

}  // namespace query_cache::detail

namespace query_cache {

SnapshotSender::SnapshotSender() : state_(std::make_shared<detail::ChannelState>()) {}

SnapshotSender::~SnapshotSender() {
    {
        // Closing under wake_lock means a concurrent poll_change() either sees the flag or has
        // already left its waker for wake_all().
        std::lock_guard lock(state_->wake_lock);
        state_->closed.store(true);
    }
    state_->wake_all();
}

bool SnapshotSender::publish_if_newer(QuerySnapshot snapshot) {
    {
        std::unique_lock lock(state_->value_lock);
        // With version 5 stored, 4 and 5 are refused and 6 goes in.
        if (snapshot.version <= state_->value.version) return false;
        std::swap(state_->value, snapshot);  // the old value is released below, outside the lock
        state_->counter.fetch_add(1);
    }
    state_->wake_all();
    return true;
}

SnapshotReceiver SnapshotSender::subscribe() const { return SnapshotReceiver(state_); }

std::size_t SnapshotSender::receiver_count() const { return state_->receivers.load(); }

SnapshotReceiver::SnapshotReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {
    // The lock keeps a publication from falling between reading the counter and joining the count.
    std::shared_lock lock(state_->value_lock);
    seen_ = state_->counter.load();
    state_->receivers.fetch_add(1);
}

SnapshotReceiver::~SnapshotReceiver() { reset(); }

SnapshotReceiver::SnapshotReceiver(SnapshotReceiver&& other) noexcept
    : state_(std::move(other.state_)), seen_(other.seen_), waker_id_(std::exchange(other.waker_id_, 0)) {}

SnapshotReceiver& SnapshotReceiver::operator=(SnapshotReceiver&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        seen_ = other.seen_;
        waker_id_ = std::exchange(other.waker_id_, 0);
    }
    return *this;
}

void SnapshotReceiver::reset() {
    if (!state_) return;
    // Must come before state_ is released, since the waker list lives there.
    cancel_wait();
    state_->receivers.fetch_sub(1);
    state_.reset();
}

QuerySnapshot SnapshotReceiver::borrow() const {
    std::shared_lock lock(state_->value_lock);
    return state_->value;
}

QuerySnapshot SnapshotReceiver::borrow_and_update() {
    std::shared_lock lock(state_->value_lock);
    // Read under the same lock as the value; a later read could mark a snapshot as seen that the
    // caller never got.
    seen_ = state_->counter.load();
    return state_->value;
}

bool SnapshotReceiver::has_changed() const { return state_->counter.load() != seen_; }

bool SnapshotReceiver::is_closed() const { return state_->closed.load(); }

SnapshotReceiver::Poll SnapshotReceiver::poll_change(std::function<void()> waker) {
    std::lock_guard lock(state_->wake_lock);
    auto& wakers = state_->wakers;
    if (waker_id_ != 0) {
        std::erase_if(wakers, [&](const auto& w) { return w.first == waker_id_; });
        waker_id_ = 0;
    }
    // Tested before closed, so a last snapshot published just before closing is still reported.
    if (state_->counter.load() != seen_) return Poll::Changed;
    if (state_->closed.load()) return Poll::Closed;
    waker_id_ = state_->next_waker_id++;
    wakers.emplace_back(waker_id_, std::move(waker));
    return Poll::Waiting;
}

void SnapshotReceiver::cancel_wait() {
    if (!state_ || waker_id_ == 0) return;
    std::lock_guard lock(state_->wake_lock);
    // Finds nothing if wake_all() has already taken the waker, whose id stays set here until the
    // next poll or cancel.
    std::erase_if(state_->wakers, [&](const auto& w) { return w.first == waker_id_; });
    waker_id_ = 0;
}

}  // namespace query_cache
