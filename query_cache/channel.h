#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "query_cache/snapshot.h"

namespace query_cache {

namespace detail {
struct ChannelState;
}

class SnapshotReceiver;

// The sending side of one entry's latest-value channel. The entry holds the only sender in a
// shared box; Publish effects hold copies. When the last copy goes, the channel closes and
// waiting receivers wake.
class SnapshotSender {
public:
    SnapshotSender();
    ~SnapshotSender();
    SnapshotSender(const SnapshotSender&) = delete;
    SnapshotSender& operator=(const SnapshotSender&) = delete;

    // Stores the snapshot when its version is greater than the stored one and wakes the
    // waiting receivers; an older or equal version is dropped and wakes nobody. Returns whether
    // it was stored.
    bool publish_if_newer(QuerySnapshot snapshot);

    // A receiver that counts the current snapshot as already seen.
    SnapshotReceiver subscribe() const;

    // Live receivers of the channel.
    std::size_t receiver_count() const;

private:
    std::shared_ptr<detail::ChannelState> state_;
};

// The receiving side. Any thread may read the current snapshot; waiting registers a one-shot
// waker that is called, on the publishing thread, at the next publication or at closing.
class SnapshotReceiver {
public:
    enum class Poll { Changed, Closed, Waiting };

    SnapshotReceiver() = default;
    ~SnapshotReceiver();
    SnapshotReceiver(SnapshotReceiver&& other) noexcept;
    SnapshotReceiver& operator=(SnapshotReceiver&& other) noexcept;
    SnapshotReceiver(const SnapshotReceiver&) = delete;
    SnapshotReceiver& operator=(const SnapshotReceiver&) = delete;

    bool valid() const { return state_ != nullptr; }

    // The stored snapshot; does not mark it seen.
    QuerySnapshot borrow() const;
    // The stored snapshot, marked seen.
    QuerySnapshot borrow_and_update();

    // Whether a snapshot newer than the last one seen was stored.
    bool has_changed() const;
    bool is_closed() const;

    // Reports Changed or Closed at once when there is something to report (Changed first);
    // otherwise registers `waker` and reports Waiting. At most one waker per receiver: a new
    // registration replaces the previous one.
    Poll poll_change(std::function<void()> waker);
    // Forgets a registered waker (one already being called may still run).
    void cancel_wait();

    // Drops the receiver now, lowering the channel's receiver count.
    void reset();

private:
    friend class SnapshotSender;
    explicit SnapshotReceiver(std::shared_ptr<detail::ChannelState> state);

    std::shared_ptr<detail::ChannelState> state_;
    std::uint64_t seen_ = 0;
    std::uint64_t waker_id_ = 0;  // 0: none registered
};

}  // namespace query_cache
