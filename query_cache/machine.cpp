/*
 * Runs the cache as a state machine: handle() gives each event a new mark, passes it to the
 * matching on() overload, and finish() then turns the lists gathered in Step into timer and
 * Publish effects. Handlers change entries and start fetches but emit no timers or Publish effects
 * themselves. An entry lives in entries_ and its address in ordered_, so both must gain and lose
 * it together. Fetch results and timers come back as later events and are checked against entry
 * ids, fetch ids and generations, so outdated ones are dropped. Within an entry, seq numbers both
 * fetches and data writes, which makes their ids comparable.
 */
#include "query_cache/machine.h"

#include <algorithm>

#include "query_cache/fatal.h"

namespace query_cache {

// The bookkeeping of one event: the instant, the three key lists (each key once, in the order
// first added) and the fetches started so far.
struct QueryMachine::Step {
    Instant now;
    // Starts at 1 for the first event, so it differs from the zero marks of a new entry.
    std::uint64_t mark = 0;
    std::vector<Node*> touched;
    std::vector<Node*> rearm;
    std::vector<Node*> changed;
    std::vector<QueryEffect> fetches;

    // The mark stored in the entry tells whether it is already listed, so no list has to be
    // searched. Being listed only asks finish() to consider a collection timer.
    void touch(Node& node) {
        if (node.second.touched_mark != mark) {
            node.second.touched_mark = mark;
            touched.push_back(&node);
        }
    }
    void rearm_refresh(Node& node) {
        if (node.second.rearm_mark != mark) {
            node.second.rearm_mark = mark;
            rearm.push_back(&node);
        }
    }
    // Only lists the entry; the snapshot is taken in finish(), so a handler may call this before
    // its last modification.
    void change(Node& node) {
        if (node.second.changed_mark != mark) {
            node.second.changed_mark = mark;
            changed.push_back(&node);
        }
    }
};

QueryMachine::QueryMachine(QueryConfig config) : config_(config), entries_(16, SeededKeyHash{random_hash_seed()}) {}

// The tag breaks ties between keys with equal segments. Without it ordered_ would treat two such
// keys as duplicates and keep only one.
bool QueryMachine::KeyOrder::operator()(const Node* a, const Node* b) const {
    const auto by_segments = compare_segments(a->first.segments(), b->first.segments());
    if (by_segments != 0) return by_segments < 0;
    const auto& ta = a->first.tag();
    const auto& tb = b->first.tag();
    return ta.high != tb.high ? ta.high < tb.high : ta.low < tb.low;
}

// Strictly less, so a key whose segments equal the prefix is not skipped by lower_bound.
bool QueryMachine::KeyOrder::operator()(const Node* a, const std::vector<KeySegment>& prefix) const {
    return compare_segments(a->first.segments(), prefix) < 0;
}

// The exact complement of the overload above: a bare prefix comes before keys with the same
// segments, whatever their tags.
bool QueryMachine::KeyOrder::operator()(const std::vector<KeySegment>& prefix, const Node* b) const {
    return compare_segments(prefix, b->first.segments()) <= 0;
}

const QueryEntry* QueryMachine::find(const QueryKey& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

QueryMachine::Node* QueryMachine::look_up(const QueryKey& key) {
    const auto it = entries_.find(key);
    // The address stays valid when the table rehashes, until this entry is erased.
    return it == entries_.end() ? nullptr : &*it;
}

QueryMachine::Node& QueryMachine::get_or_create(const QueryKey& key) {
    auto [it, inserted] = entries_.try_emplace(key);
    if (inserted) {
        // An entry collected and later created again under the same key gets a new id, so a late
        // result for the old entry cannot land in the new one.
        it->second.entry_id = next_entry_id_++;
        it->second.sender = std::make_shared<SnapshotSender>();
        ordered_.insert(&*it);
    }
    return *it;
}

// Data is fresh strictly before updated_at plus stale_time: written at 10 s with a stale time of 2
// s, it is fresh at 11 s and stale at 12 s. Invalidated entries and those without an update time
// are stale whatever the duration.
bool QueryMachine::is_stale(const QueryEntry& entry, Duration stale_time, Instant now) const {
    if (entry.invalidated || !entry.updated_at) return true;
    const auto fresh_until = entry.updated_at->checked_add(stale_time);
    if (!fresh_until) return false;  // cannot be represented: counts as fresh
    return now >= *fresh_until;
}

// The most demanding subscriber wins: stale times of 2 s and 10 s give 2 s. The configured default
// applies only when nobody subscribes.
Duration QueryMachine::effective_stale_time(const QueryEntry& entry) const {
    if (entry.subscribers.empty()) return config_.stale_time;
    Duration best = entry.subscribers.begin()->second.stale_time;
    for (const auto& [id, options] : entry.subscribers) best = std::min(best, options.stale_time);
    return best;
}

Duration QueryMachine::effective_focus_throttle(const QueryEntry& entry) const {
    if (entry.subscribers.empty()) return config_.focus_throttle;
    Duration best = entry.subscribers.begin()->second.focus_throttle;
    for (const auto& [id, options] : entry.subscribers) best = std::min(best, options.focus_throttle);
    return best;
}

// Takes the longest wish, unlike the stale time: subscribers asking for 60 s and 300 s and an
// entry value of 120 s give 300 s. finish() calls it for unwatched entries, where the entry's own
// value or the default decides.
Duration QueryMachine::effective_cache_time(const QueryEntry& entry) const {
    if (entry.subscribers.empty()) return entry.cache_time.value_or(config_.cache_time);
    Duration best = entry.subscribers.begin()->second.cache_time;
    for (const auto& [id, options] : entry.subscribers) best = std::max(best, options.cache_time);
    if (entry.cache_time) best = std::max(best, *entry.cache_time);
    return best;
}

// The shortest interval wins; subscribers without one are ignored, and no interval at all yields
// an empty result.
std::optional<Duration> QueryMachine::effective_refresh_interval(const QueryEntry& entry) const {
    std::optional<Duration> best;
    for (const auto& [id, options] : entry.subscribers) {
        if (options.refresh_interval && (!best || *options.refresh_interval < *best)) best = options.refresh_interval;
    }
    return best;
}

// At most one fetch runs per entry, and none starts while a mutation is pending, since its result
// could overwrite the optimistic value.
bool QueryMachine::fetch_allowed(const QueryEntry& entry) {
    return entry.fetcher && entry.pending_mutations == 0 && !entry.status.is_fetching();
}

// Checks only the fetcher; callers must already have ruled out a running fetch and pending
// mutations. The new seq becomes the fetch id that the result has to present.
std::uint64_t QueryMachine::start_fetch(Node& node, Step& step) {
    auto& entry = node.second;
    if (!entry.fetcher) fatal("start_fetch! precondition: fetcher present");
    entry.seq += 1;
    entry.status = FetchStatus::fetching(entry.seq);
    // The fetch starts after the invalidation and so answers it; callers needing the old staleness
    // must read it before this call.
    entry.invalidated = false;
    step.fetches.emplace_back(QueryEffect::Fetch{node.first, entry.fetcher, entry.entry_id, entry.seq});
    step.change(node);
    return entry.seq;
}

// Acts only if the token names the current record, so settling an older mutation leaves a newer
// optimistic update alone. A matching record is used up even when restore is false. seq is not
// turned back, so ids already handed out are not reused.
void QueryMachine::rollback(QueryEntry& entry, std::optional<std::uint64_t> token, bool restore) {
    if (!token || !entry.rollback || entry.rollback->token != *token) return;
    RollbackRecord record = std::move(*entry.rollback);
    entry.rollback.reset();
    // Restore only while the data is still the one this optimistic update wrote.
    if (restore && entry.data_seq == *token) {
        entry.data = std::move(record.data);
        entry.error = std::move(record.error);
        entry.data_seq = record.data_seq;
        entry.updated_at = record.updated_at;
    }
}

QuerySnapshot QueryMachine::snapshot_of(const QueryEntry& entry) {
    return QuerySnapshot{entry.status,   entry.updated_at, entry.data,    entry.error,
                         entry.data_seq, entry.error_seq,  entry.version, entry.pending_mutations != 0};
}

Transition QueryMachine::handle(QueryEvent event, Instant now) {
    Step step;
    step.now = now;
    step.mark = ++event_counter_;
    // Handlers receive the event by reference so that they can move its payload into the entry.
    QueryOutcome outcome = std::visit([&](auto& e) { return on(e, step); }, event.value);
    std::vector<QueryEffect> effects = std::move(step.fetches);
    finish(step, effects);
    return Transition{std::move(outcome), std::move(effects)};
}

// Runs after the handler so that each decision sees the entry's final state. The three loops keep
// the effect order promised by Transition.
void QueryMachine::finish(Step& step, std::vector<QueryEffect>& effects) {
    for (Node* node : step.touched) {
        auto& entry = node->second;
        // Watched or busy entries get no collection timer; the event that ends the activity
        // touches them again.
        if (entry.subscriber_count != 0 || entry.pending_mutations != 0 || entry.status.is_fetching()) continue;
        // Raised before the deadline is computed, so an earlier timer is void even if the new
        // deadline cannot be represented and no timer is emitted.
        entry.collect_generation += 1;
        if (const auto deadline = step.now.checked_add(effective_cache_time(entry))) {
            effects.emplace_back(QueryEffect::Timer{*deadline, node->first, entry.collect_generation, TimerKind::Collect});
        }
    }
    for (Node* node : step.rearm) {
        auto& entry = node->second;
        if (entry.subscriber_count == 0) {
            entry.refresh_generation += 1;  // voids any refresh still armed
            continue;
        }
        const auto interval = effective_refresh_interval(entry);
        if (!interval) continue;
        const auto deadline = step.now.checked_add(*interval);
        if (!deadline) continue;
        // Only the newest refresh timer counts: with a 30 s interval armed at 0 s and again at 10
        // s, the one due at 30 s is ignored and the one due at 40 s fetches.
        entry.refresh_generation += 1;
        effects.emplace_back(QueryEffect::Timer{*deadline, node->first, entry.refresh_generation, TimerKind::Refresh});
    }
    for (Node* node : step.changed) {
        auto& entry = node->second;
        // Rises once per event, however many times the handler reported a change.
        entry.version += 1;
        effects.emplace_back(QueryEffect::Publish{snapshot_of(entry), entry.sender});
    }
}

QueryOutcome QueryMachine::on(QueryEvent::Query& e, Step& step) {
    using Mode = QueryEvent::QueryMode;
    // Peeking neither creates an entry nor starts a fetch; an absent key yields a default
    // snapshot.
    if (e.mode == Mode::PeekOnly) {
        Node* node = look_up(e.key);
        if (!node) return QueryOutcome::Snapshot{QuerySnapshot{}};
        auto& entry = node->second;
        if (e.fetcher) entry.fetcher = std::move(e.fetcher);
        if (e.comparator) entry.comparator = std::move(e.comparator);
        entry.cache_time = e.cache_time;
        // Restarts the collection countdown of an idle, unwatched entry.
        step.touch(*node);
        return QueryOutcome::Snapshot{snapshot_of(entry)};
    }
    Node& node = get_or_create(e.key);
    auto& entry = node.second;
    if (e.fetcher) entry.fetcher = std::move(e.fetcher);
    if (e.comparator) entry.comparator = std::move(e.comparator);
    entry.cache_time = e.cache_time;
    step.touch(node);
    // Judged by this caller's stale time, not the subscribers', and before start_fetch clears the
    // invalidated flag.
    const bool stale = is_stale(entry, e.stale_time, step.now);

    // Existing data is returned at once even if stale, with a fetch started behind it when
    // allowed. The returned snapshot shows that fetch but still has the old version, which
    // finish() raises afterwards.
    if (entry.data && e.mode == Mode::AllowStale) {
        if (stale && fetch_allowed(entry)) start_fetch(node, step);
        return QueryOutcome::Snapshot{snapshot_of(entry)};
    }
    if (entry.data && e.mode == Mode::RequireFresh && !stale) return QueryOutcome::Snapshot{snapshot_of(entry)};

    // Reached without data, or with stale data under RequireFresh. The caller joins the running
    // fetch instead of starting a second one.
    if (entry.status.is_fetching()) return QueryOutcome::Pending{entry.sender->subscribe(), *entry.status.fetch_id};
    // No fetch may start yet, so the current seq is handed out; a fetch started once the mutations
    // end gets a higher id.
    if (entry.pending_mutations != 0) return QueryOutcome::Pending{entry.sender->subscribe(), entry.seq};
    if (!entry.fetcher) return QueryOutcome::NoFetcher{};
    const auto fetch_id = start_fetch(node, step);
    // Subscribing here puts the receiver in place before the caller carries out this event's
    // Publish effect.
    return QueryOutcome::Pending{entry.sender->subscribe(), fetch_id};
}

QueryOutcome QueryMachine::on(QueryEvent::Subscribe& e, Step& step) {
    const std::uint64_t subscriber_id = next_subscriber_id_++;
    Node& node = get_or_create(e.key);
    auto& entry = node.second;
    step.touch(node);
    if (e.fetcher) entry.fetcher = std::move(e.fetcher);
    if (e.comparator) entry.comparator = std::move(e.comparator);
    entry.cache_time = e.options.cache_time;
    const bool stale = is_stale(entry, e.options.stale_time, step.now);
    entry.subscribers.insert_or_assign(subscriber_id, e.options);
    entry.subscriber_count += 1;
    entry.collect_generation += 1;  // any pending collection is void
    // The new subscriber may bring a shorter interval, so the refresh deadline is worked out again
    // from now.
    step.rearm_refresh(node);
    if (stale && fetch_allowed(entry)) start_fetch(node, step);
    return QueryOutcome::Subscribed{entry.sender->subscribe(), subscriber_id};
}

QueryOutcome QueryMachine::on(QueryEvent::Unsubscribe& e, Step& step) {
    Node* node = look_up(e.key);
    if (!node) return QueryOutcome::Done{};
    auto& entry = node->second;
    // Only a live subscriber lowers the count: a repeated or unknown id must never let the
    // entry look unwatched while someone still watches it.
    if (entry.subscribers.erase(e.subscriber_id) != 0 && entry.subscriber_count != 0) entry.subscriber_count -= 1;
    // When the last subscriber has left, finish() uses this to arm the collection timer.
    step.touch(*node);
    // Voids the armed refresh if nobody is left; otherwise the interval is taken from those who
    // remain.
    step.rearm_refresh(*node);
    return QueryOutcome::Done{};
}

// Fetches even if the data is still fresh, but does nothing while a fetch is running or a mutation
// is pending.
QueryOutcome QueryMachine::on(QueryEvent::Revalidate& e, Step& step) {
    Node* node = look_up(e.key);
    if (!node || !node->second.fetcher) return QueryOutcome::Done{};
    step.touch(*node);
    if (fetch_allowed(node->second)) start_fetch(*node, step);
    return QueryOutcome::Done{};
}

QueryOutcome QueryMachine::on(QueryEvent::FetchSucceeded& e, Step& step) {
    Node* node = look_up(e.key);
    if (!node) return QueryOutcome::Done{};
    auto& entry = node->second;
    // Drops results for an earlier entry of this key, during a mutation, or from an abandoned
    // fetch: if fetch 3 is running and SetData raises seq to 4, a late result 3 no longer matches.
    if (entry.entry_id != e.entry_id || entry.pending_mutations != 0 || entry.status.fetch_id != e.fetch_id) {
        return QueryOutcome::Done{};
    }
    // When the comparator finds both values equal, the current object is kept, yet its sequence
    // number and update time are still renewed below.
    const bool keep_current = entry.data && entry.comparator && (*entry.comparator)(*entry.data, e.data);
    if (!keep_current) entry.data = std::move(e.data);
    entry.data_seq = e.fetch_id;
    entry.updated_at = step.now;
    entry.error.reset();
    entry.status = FetchStatus::idle();
    entry.rollback.reset();
    step.touch(*node);
    step.change(*node);
    // Counts the next refresh interval from the end of this fetch.
    step.rearm_refresh(*node);
    return QueryOutcome::Done{};
}

// Data and updated_at are left alone, so the last good value stays readable beside the error and
// its age is still measured from when it was written.
QueryOutcome QueryMachine::on(QueryEvent::FetchFailed& e, Step& step) {
    Node* node = look_up(e.key);
    if (!node) return QueryOutcome::Done{};
    auto& entry = node->second;
    if (entry.entry_id != e.entry_id || entry.pending_mutations != 0 || entry.status.fetch_id != e.fetch_id) {
        return QueryOutcome::Done{};
    }
    entry.error = std::move(e.error);
    entry.error_seq = e.fetch_id;
    entry.status = FetchStatus::idle();
    step.touch(*node);
    step.change(*node);
    step.rearm_refresh(*node);
    return QueryOutcome::Done{};
}

QueryOutcome QueryMachine::on(QueryEvent::SetData& e, Step& step) {
    Node& node = get_or_create(e.key);
    auto& entry = node.second;
    step.touch(node);
    // Moves seq past any outstanding fetch, whose late result then cannot match.
    entry.seq += 1;
    entry.data = std::move(e.data);
    entry.data_seq = entry.seq;
    entry.updated_at = step.now;
    entry.error.reset();
    entry.invalidated = false;
    entry.status = FetchStatus::idle();  // an outstanding fetch is abandoned
    entry.rollback.reset();
    step.change(node);
    return QueryOutcome::Done{};
}

QueryOutcome QueryMachine::on(QueryEvent::BeginMutation& e, Step& step) {
    Node& node = get_or_create(e.key);
    auto& entry = node.second;
    step.touch(node);
    // Raised even without an optimistic value, so a fetch started earlier is outdated. From seq 4,
    // a mutation with data goes to 5 here and its value and token get 6.
    entry.seq += 1;
    entry.pending_mutations += 1;
    entry.status = FetchStatus::idle();  // an outstanding fetch is abandoned
    step.change(node);
    std::optional<std::uint64_t> token;
    if (e.data) {
        entry.seq += 1;
        token = entry.seq;
        // Only the newest optimistic update can be rolled back: its record replaces older ones.
        entry.rollback = RollbackRecord{std::move(entry.data), entry.error, entry.data_seq, *token, entry.updated_at};
        // Must follow the building of the record, which moves the old data out. updated_at is
        // unchanged, so an optimistic value does not count as newly fetched.
        entry.data = std::move(e.data);
        entry.data_seq = *token;
    }
    return QueryOutcome::MutationBegun{token, node.first};
}

QueryOutcome QueryMachine::on(QueryEvent::SettleMutation& e, Step& step) {
    Node* node = look_up(e.key);
    if (!node) return QueryOutcome::Done{};
    auto& entry = node->second;
    step.touch(*node);
    // Stops at zero, so a surplus settle event cannot wrap the unsigned count and block fetching.
    if (entry.pending_mutations != 0) entry.pending_mutations -= 1;
    if (!e.result.ok) {
        entry.error = std::move(e.result.value);
        step.change(*node);
        rollback(entry, e.token, e.rollback_on_error);
    } else if (e.set_data && e.result.value) {
        // Data returned by the write is stored like SetData's: newly dated, with no error, and no
        // longer open to rollback.
        entry.seq += 1;
        entry.data = std::move(e.result.value);
        entry.data_seq = entry.seq;
        entry.updated_at = step.now;
        entry.error.reset();
        entry.invalidated = false;
        entry.status = FetchStatus::idle();
        entry.rollback.reset();
        step.change(*node);
    } else if (e.token && entry.rollback && entry.rollback->token == *e.token) {
        entry.rollback.reset();  // confirmed: the optimistic state stays
    }
    // Only the last mutation to settle may fetch: with two pending and the entry invalidated
    // meanwhile, the first settle leaves one and does nothing here, and the second starts the
    // fetch.
    if (entry.pending_mutations == 0 && (e.revalidate || entry.invalidated) && fetch_allowed(entry)) {
        start_fetch(*node, step);
    }
    step.change(*node);
    return QueryOutcome::Done{};
}

// Ends a mutation without a result to store: the caller decides on the rollback, and no error is
// recorded.
QueryOutcome QueryMachine::on(QueryEvent::EndMutation& e, Step& step) {
    Node* node = look_up(e.key);
    if (!node) return QueryOutcome::Done{};
    auto& entry = node->second;
    step.touch(*node);
    if (entry.pending_mutations != 0) entry.pending_mutations -= 1;
    rollback(entry, e.token, e.rollback);
    if (entry.pending_mutations == 0 && (e.revalidate || entry.invalidated) && fetch_allowed(entry)) {
        start_fetch(*node, step);
    }
    // Needed even when data and status stay the same, because the snapshot reports whether
    // mutations are pending.
    step.change(*node);
    return QueryOutcome::Done{};
}

QueryOutcome QueryMachine::on(QueryEvent::InvalidatePrefix& e, Step& step) {
    std::vector<Node*> matching;
    for (auto it = ordered_.lower_bound(e.prefix); it != ordered_.end() && (*it)->first.starts_with(e.prefix); ++it) {
        matching.push_back(*it);
    }
    for (Node* node : matching) {
        auto& entry = node->second;
        step.touch(*node);
        entry.invalidated = true;
        // With mutations pending only the flag is set: the last one to settle fetches.
        if (entry.pending_mutations != 0) continue;
        if (entry.status.is_fetching()) {
            entry.seq += 1;
            entry.status = FetchStatus::idle();  // the outstanding fetch is abandoned
        }
        step.change(*node);
        // Only watched entries fetch right away. Others keep the invalidated flag, count as stale,
        // and fetch at the next query or subscription that allows it.
        if (entry.subscriber_count != 0 && entry.fetcher) start_fetch(*node, step);
    }
    return QueryOutcome::Done{};
}

QueryOutcome QueryMachine::on(QueryEvent::RevalidateAll& e, Step& step) {
    for (auto& node : entries_) {
        auto& entry = node.second;
        if (entry.subscriber_count == 0) continue;
        // One willing subscriber is enough to make the entry a candidate.
        const bool wanted = std::any_of(entry.subscribers.begin(), entry.subscribers.end(), [&](const auto& s) {
            return e.reconnect ? s.second.revalidate_on_reconnect : s.second.revalidate_on_focus;
        });
        if (!wanted) continue;
        // The throttle applies to focus events only; a reconnect neither checks nor sets it.
        if (!e.reconnect && entry.focus_after && step.now < *entry.focus_after) continue;
        if (!is_stale(entry, effective_stale_time(entry), step.now)) continue;
        if (!fetch_allowed(entry)) continue;
        // Set only when a fetch really starts: with a 5 s throttle, a focus fetch at 10 s makes
        // focus events before 15 s pass this entry by.
        if (!e.reconnect) entry.focus_after = step.now.checked_add(effective_focus_throttle(entry));
        step.touch(node);
        start_fetch(node, step);
    }
    return QueryOutcome::Done{};
}

QueryOutcome QueryMachine::on(QueryEvent::TimerFired& e, Step& step) {
    const auto it = entries_.find(e.key);
    if (it == entries_.end()) return QueryOutcome::Done{};
    auto& entry = it->second;
    if (e.kind == TimerKind::Refresh) {
        // A timer replaced by a newer one, or voided when the last subscriber left, carries an old
        // generation.
        if (e.generation != entry.refresh_generation || entry.subscriber_count == 0) return QueryOutcome::Done{};
        if (fetch_allowed(entry)) {
            step.touch(*it);
            start_fetch(*it, step);
        }
        // Done even when the fetch was skipped, so that a busy entry does not end the periodic
        // refresh.
        step.rearm_refresh(*it);
        return QueryOutcome::Done{};
    }
    // The generation rejects timers outdated by a later touch or subscription; the other tests
    // keep an entry that is still in use.
    if (e.generation == entry.collect_generation && entry.subscriber_count == 0 && entry.pending_mutations == 0 &&
        !entry.status.is_fetching()) {
        // Must come first: ordered_ finds the node by reading its key, which the erase from
        // entries_ destroys.
        ordered_.erase(&*it);
        entries_.erase(it);  // the channel closes once no Publish effect holds its sender
    }
    return QueryOutcome::Done{};
}

}  // namespace query_cache
