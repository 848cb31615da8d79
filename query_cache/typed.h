#pragma once

#include <coroutine>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <variant>

#include <qcoro/qcorotask.h>

#include "query_cache/client.h"
#include "query_cache/fatal.h"

class QObject;

namespace query_cache {

// What a view reads of one cached query. Replaced whole at each change; data and error are
// shared with the cache, never copied.
template <class T, class E>
struct QueryState {
    std::shared_ptr<const T> data;    // present once a fetch succeeded; kept after a failed refetch
    std::shared_ptr<const E> error;   // the latest failed fetch; none after a success
    bool is_loading = false;          // a fetch is outstanding and there is no data yet
    bool is_fetching = false;         // a fetch is outstanding
    std::optional<Instant> updated_at;  // when data was last stored

    bool operator==(const QueryState&) const = default;  // same shared objects, same flags

    static QueryState from_snapshot(const QuerySnapshot& snapshot) {
        QueryState state;
        if (snapshot.data) state.data = snapshot.data->template get<T>();
        if (snapshot.error) state.error = snapshot.error->template get<E>();
        state.is_fetching = snapshot.status.is_fetching();
        state.is_loading = state.is_fetching && !snapshot.data;
        state.updated_at = snapshot.updated_at;
        return state;
    }
};

// Reads a value or an error; what a typed fetcher yields.
template <class T, class E>
using TypedResult = std::variant<T, E>;

// Starts reading the value of a key (given its segments) and yields it or an error.
template <class T, class E>
using TypedFetcher = std::function<QCoro::Task<TypedResult<T, E>>(std::vector<KeySegment>)>;

namespace detail {

// A fixed tag per (T, E) pair, so that typed queries of different types never share entries.
template <class T, class E>
TypeTag type_tag() {
    auto fnv = [](std::uint64_t h, const char* text) {
        for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 0x100000001b3ULL;
        return h;
    };
    const char* t = typeid(T).name();
    const char* e = typeid(E).name();
    return TypeTag{fnv(fnv(0xcbf29ce484222325ULL, t), e), fnv(fnv(0x84222325cbf29ce4ULL, e), t)};
}

template <class T, class E>
QCoro::Task<FetchResult> run_typed(std::shared_ptr<const TypedFetcher<T, E>> fetcher, QueryKey key) {
    auto task = (*fetcher)(key.segments());
    TypedResult<T, E> result = co_await std::move(task);
    if (result.index() == 0) co_return FetchResult::data(ErasedValue::make<T>(std::get<0>(std::move(result))));
    co_return FetchResult::failure(ErasedValue::make<E>(std::get<1>(std::move(result))));
}

// One wait for the next publication of a receiver, resumed on the waiting thread's event
// loop. The wake-up goes through a guard, so a wait that is destroyed while suspended is never
// resumed. It lives as a named local of its coroutine; the awaiter handed to co_await is a
// plain pointer to it, so compilers may copy awaiters freely.
class ChangeWait {
public:
    explicit ChangeWait(SnapshotReceiver& receiver) : receiver_(&receiver) {}
    ChangeWait(const ChangeWait&) = delete;
    ChangeWait& operator=(const ChangeWait&) = delete;
    ~ChangeWait();

    struct Awaiter {
        ChangeWait* wait;
        bool await_ready() const { return wait->ready(); }
        bool await_suspend(std::coroutine_handle<> awaiting) { return wait->suspend(awaiting); }
        bool await_resume() const { return wait->resume(); }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool ready() const;
    bool suspend(std::coroutine_handle<> awaiting);
    bool resume();  // true: a newer snapshot (now marked seen); false: the channel closed

    struct Guard {
        std::mutex lock;
        QObject* target = nullptr;  // lives on the awaiting thread; queued resumes go to it
        bool armed = false;         // the coroutine may still be resumed (once)
    };
    SnapshotReceiver* receiver_;
    std::shared_ptr<Guard> guard_;
};

QCoro::Task<bool> wait_for_change(SnapshotReceiver* receiver);

}  // namespace detail

template <class T, class E>
class QueryBinding;

// One live subscription to a typed query. Releasing it ends the subscription.
template <class T, class E>
class QueryHandle {
public:
    QueryHandle(SnapshotReceiver receiver, QueryKey key, std::weak_ptr<QueryClient> client, std::uint64_t subscriber_id)
        : receiver_(std::move(receiver)), key_(std::move(key)), client_(std::move(client)), subscriber_id_(subscriber_id) {}
    ~QueryHandle() { release(); }
    QueryHandle(QueryHandle&& other) noexcept
        : receiver_(std::move(other.receiver_)),
          key_(std::move(other.key_)),
          client_(std::move(other.client_)),
          subscriber_id_(other.subscriber_id_),
          live_(std::exchange(other.live_, false)) {}
    QueryHandle& operator=(QueryHandle&& other) noexcept {
        if (this != &other) {
            release();
            receiver_ = std::move(other.receiver_);
            key_ = std::move(other.key_);
            client_ = std::move(other.client_);
            subscriber_id_ = other.subscriber_id_;
            live_ = std::exchange(other.live_, false);
        }
        return *this;
    }

    // The newest state; never waits.
    QueryState<T, E> state() const { return QueryState<T, E>::from_snapshot(receiver_.borrow()); }
    // The newest state, marked seen.
    QueryState<T, E> take_state() { return QueryState<T, E>::from_snapshot(receiver_.borrow_and_update()); }

    // Completes with true once a snapshot newer than the last seen one is published (it is
    // then seen), with false when the channel closed (the client and its entries are gone).
    // Runs on the calling thread's event loop; the handle must stay put while it waits.
    QCoro::Task<bool> changed() { return detail::wait_for_change(&receiver_); }

    const QueryKey& key() const { return key_; }
    std::uint64_t subscriber_id() const { return subscriber_id_; }
    std::weak_ptr<QueryClient> client() const { return client_; }
    SnapshotReceiver& receiver() { return receiver_; }
    bool is_live() const { return live_; }

    // Binds the handle to a new UI entity on the calling (UI) thread; see binding.h.
    QueryBinding<T, E> bind_entity(const std::shared_ptr<QueryClient>& client) &&;

    // Ends the subscription now: Unsubscribe when the client still exists, then the receiver
    // goes. Further calls do nothing.
    void release() {
        if (!live_) return;
        live_ = false;
        if (auto client = client_.lock()) client->dispatch(QueryEvent::Unsubscribe{subscriber_id_, key_});
        receiver_.reset();
    }

private:
    SnapshotReceiver receiver_;
    QueryKey key_;
    std::weak_ptr<QueryClient> client_;
    std::uint64_t subscriber_id_ = 0;
    bool live_ = true;
};

// Subscribes a typed query under one text key.
template <class T, class E>
QueryHandle<T, E> subscribe(const std::shared_ptr<QueryClient>& client, std::string_view key_text,
                            TypedFetcher<T, E> fetcher, QueryOptions options) {
    QueryKey key = QueryKey::from_text(key_text, detail::type_tag<T, E>());
    auto shared = std::make_shared<const TypedFetcher<T, E>>(std::move(fetcher));
    Fetcher erased = make_fetcher([shared](QueryKey k) { return detail::run_typed<T, E>(shared, std::move(k)); });
    QueryOutcome outcome = client->dispatch(QueryEvent::Subscribe{std::move(erased), nullptr, key, options});
    auto* subscribed = outcome.get<QueryOutcome::Subscribed>();
    if (!subscribed) fatal("internal error: entered unreachable code: Subscribe events yield Subscribed outcomes");
    return QueryHandle<T, E>(std::move(subscribed->receiver), std::move(key), client, subscribed->subscriber_id);
}

// The key a typed query of (T, E) uses for `text`.
template <class T, class E>
QueryKey typed_key(std::string_view text) {
    return QueryKey::from_text(text, detail::type_tag<T, E>());
}

}  // namespace query_cache
