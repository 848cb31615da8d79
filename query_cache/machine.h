#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

#include "query_cache/channel.h"
#include "query_cache/erased_value.h"
#include "query_cache/key.h"
#include "query_cache/snapshot.h"
#include "query_cache/time.h"

namespace query_cache {

// How a key is fetched. The machine only stores and copies it; the client (client.h) defines
// and calls it.
struct FetchFunction;
using Fetcher = std::shared_ptr<const FetchFunction>;

// Answers whether the current data (first) equals newly fetched data (second). Called under
// the client's lock: it must be quick and must not call back into the client.
using DataComparator = std::shared_ptr<const std::function<bool(const ErasedValue&, const ErasedValue&)>>;

// The client's defaults and one subscriber's wishes share these fields.
struct QueryOptions {
    Duration stale_time = Duration::from_secs(2);
    Duration cache_time = Duration::from_secs(300);
    Duration focus_throttle = Duration::from_secs(5);
    std::optional<Duration> refresh_interval{};
    bool revalidate_on_focus = true;
    bool revalidate_on_reconnect = true;
    bool operator==(const QueryOptions&) const = default;
};
using QueryConfig = QueryOptions;

enum class TimerKind { Collect, Refresh };

struct QueryEvent {
    enum class QueryMode { AllowStale, RequireFresh, PeekOnly };

    struct Query {
        QueryMode mode = QueryMode::AllowStale;
        Fetcher fetcher{};
        DataComparator comparator{};
        QueryKey key{};
        Duration stale_time{};
        Duration cache_time{};
    };
    struct Subscribe {
        Fetcher fetcher{};
        DataComparator comparator{};
        QueryKey key{};
        QueryOptions options{};
    };
    struct Unsubscribe {
        std::uint64_t subscriber_id = 0;
        QueryKey key{};
    };
    struct Revalidate {
        QueryKey key{};
    };
    struct FetchSucceeded {
        std::uint64_t entry_id = 0;
        std::uint64_t fetch_id = 0;
        QueryKey key{};
        ErasedValue data{};
    };
    struct FetchFailed {
        std::uint64_t entry_id = 0;
        std::uint64_t fetch_id = 0;
        QueryKey key{};
        ErasedValue error{};
    };
    struct SetData {
        QueryKey key{};
        ErasedValue data{};
    };
    struct BeginMutation {
        std::optional<ErasedValue> data{};  // the optimistic value
        QueryKey key{};
    };
    // The write's own outcome: success with optional data, or failure with an error.
    struct MutationResult {
        bool ok = true;
        std::optional<ErasedValue> value{};  // data on success, the error on failure
        static MutationResult success(std::optional<ErasedValue> data = std::nullopt) { return {true, std::move(data)}; }
        static MutationResult failure(ErasedValue error) { return {false, std::move(error)}; }
    };
    struct SettleMutation {
        bool rollback_on_error = true;
        bool set_data = false;
        bool revalidate = false;
        std::optional<std::uint64_t> token{};
        QueryKey key{};
        MutationResult result{};
    };
    struct EndMutation {
        bool rollback = false;
        bool revalidate = false;
        std::optional<std::uint64_t> token{};
        QueryKey key{};
    };
    struct InvalidatePrefix {
        std::vector<KeySegment> prefix{};
    };
    struct RevalidateAll {
        bool reconnect = false;  // false: the window gained focus; true: the network came back
    };
    struct TimerFired {
        TimerKind kind = TimerKind::Collect;
        std::uint64_t generation = 0;
        QueryKey key{};
    };

    using Variant = std::variant<Query, Subscribe, Unsubscribe, Revalidate, FetchSucceeded, FetchFailed, SetData,
                                 BeginMutation, SettleMutation, EndMutation, InvalidatePrefix, RevalidateAll, TimerFired>;

    template <class E>
        requires std::is_constructible_v<Variant, E&&>
    QueryEvent(E&& event) : value(std::forward<E>(event)) {}

    Variant value;
};

struct QueryOutcome {
    struct Snapshot {
        QuerySnapshot snapshot{};
    };
    struct Pending {
        SnapshotReceiver receiver{};
        std::uint64_t fetch_id = 0;
    };
    struct NoFetcher {};
    struct Done {};
    struct Subscribed {
        SnapshotReceiver receiver{};
        std::uint64_t subscriber_id = 0;
    };
    struct MutationBegun {
        std::optional<std::uint64_t> token{};
        QueryKey key{};
    };

    using Variant = std::variant<Snapshot, Pending, NoFetcher, Done, Subscribed, MutationBegun>;

    template <class O>
        requires std::is_constructible_v<Variant, O&&>
    QueryOutcome(O&& outcome) : value(std::forward<O>(outcome)) {}

    template <class O>
    O* get() {
        return std::get_if<O>(&value);
    }

    Variant value;
};

struct QueryEffect {
    struct Fetch {
        QueryKey key{};
        Fetcher fetcher{};
        std::uint64_t entry_id = 0;
        std::uint64_t fetch_id = 0;
    };
    struct Publish {
        QuerySnapshot snapshot{};
        std::shared_ptr<SnapshotSender> sender{};
    };
    struct Timer {
        Instant deadline{};
        QueryKey key{};
        std::uint64_t generation = 0;
        TimerKind kind = TimerKind::Collect;
    };

    using Variant = std::variant<Fetch, Publish, Timer>;

    template <class E>
        requires std::is_constructible_v<Variant, E&&>
    QueryEffect(E&& effect) : value(std::forward<E>(effect)) {}

    Variant value;
};

struct Transition {
    QueryOutcome outcome;
    std::vector<QueryEffect> effects{};  // Fetch, then collection timers, refresh timers, Publish
};

struct RollbackRecord {
    std::optional<ErasedValue> data{};
    std::optional<ErasedValue> error{};
    std::uint64_t data_seq = 0;
    std::uint64_t token = 0;
    std::optional<Instant> updated_at{};
};

// One cached key.
struct QueryEntry {
    FetchStatus status{};
    std::optional<Instant> updated_at{};
    std::optional<Instant> focus_after{};
    std::unordered_map<std::uint64_t, QueryOptions> subscribers{};
    std::uint64_t subscriber_count = 0;
    std::optional<Duration> cache_time{};
    std::optional<RollbackRecord> rollback{};
    std::shared_ptr<SnapshotSender> sender{};
    std::uint64_t entry_id = 0;
    std::optional<ErasedValue> data{};
    std::optional<ErasedValue> error{};
    std::uint64_t data_seq = 0;
    std::uint64_t error_seq = 0;
    std::uint64_t seq = 0;
    std::uint64_t pending_mutations = 0;
    std::uint64_t collect_generation = 0;
    std::uint64_t refresh_generation = 0;
    Fetcher fetcher{};
    DataComparator comparator{};
    std::uint64_t version = 0;
    bool invalidated = false;

    // Marks of the event that last put this entry into one of the three key lists.
    std::uint64_t touched_mark = 0;
    std::uint64_t rearm_mark = 0;
    std::uint64_t changed_mark = 0;
};

// The cache's pure core: a table of entries driven by one event at a time and the instant it
// happened. It never reads a clock, fetches, waits or notifies; it returns what to do.
// Single-threaded: the caller serialises calls.
class QueryMachine {
public:
    explicit QueryMachine(QueryConfig config);
    QueryMachine(const QueryMachine&) = delete;
    QueryMachine& operator=(const QueryMachine&) = delete;

    Transition handle(QueryEvent event, Instant now);

    const QueryConfig& config() const { return config_; }
    std::size_t size() const { return entries_.size(); }
    // The entry of a key, for inspection; nullptr when absent.
    const QueryEntry* find(const QueryKey& key) const;

private:
    using Table = std::unordered_map<QueryKey, QueryEntry, SeededKeyHash>;
    using Node = Table::value_type;
    struct Step;

    // Orders nodes by their key's segments, then its tag. A bare segment list compares as the
    // first key it is a prefix of, so lower_bound(prefix) starts the range under that prefix.
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const Node* a, const Node* b) const;
        bool operator()(const Node* a, const std::vector<KeySegment>& prefix) const;
        bool operator()(const std::vector<KeySegment>& prefix, const Node* b) const;
    };

    QueryOutcome on(QueryEvent::Query& e, Step& step);
    QueryOutcome on(QueryEvent::Subscribe& e, Step& step);
    QueryOutcome on(QueryEvent::Unsubscribe& e, Step& step);
    QueryOutcome on(QueryEvent::Revalidate& e, Step& step);
    QueryOutcome on(QueryEvent::FetchSucceeded& e, Step& step);
    QueryOutcome on(QueryEvent::FetchFailed& e, Step& step);
    QueryOutcome on(QueryEvent::SetData& e, Step& step);
    QueryOutcome on(QueryEvent::BeginMutation& e, Step& step);
    QueryOutcome on(QueryEvent::SettleMutation& e, Step& step);
    QueryOutcome on(QueryEvent::EndMutation& e, Step& step);
    QueryOutcome on(QueryEvent::InvalidatePrefix& e, Step& step);
    QueryOutcome on(QueryEvent::RevalidateAll& e, Step& step);
    QueryOutcome on(QueryEvent::TimerFired& e, Step& step);

    Node* look_up(const QueryKey& key);
    Node& get_or_create(const QueryKey& key);
    bool is_stale(const QueryEntry& entry, Duration stale_time, Instant now) const;
    Duration effective_stale_time(const QueryEntry& entry) const;
    Duration effective_focus_throttle(const QueryEntry& entry) const;
    Duration effective_cache_time(const QueryEntry& entry) const;
    std::optional<Duration> effective_refresh_interval(const QueryEntry& entry) const;
    static bool fetch_allowed(const QueryEntry& entry);
    std::uint64_t start_fetch(Node& node, Step& step);
    static void rollback(QueryEntry& entry, std::optional<std::uint64_t> token, bool restore);
    static QuerySnapshot snapshot_of(const QueryEntry& entry);
    void finish(Step& step, std::vector<QueryEffect>& effects);

    QueryConfig config_;
    Table entries_;
    // Every node of entries_ (their addresses are stable), in key order: a prefix invalidation
    // visits only the keys under the prefix.
    std::set<Node*, KeyOrder> ordered_;
    std::uint64_t next_subscriber_id_ = 0;
    std::uint64_t next_entry_id_ = 0;
    std::uint64_t event_counter_ = 0;
};

}  // namespace query_cache
