/*
 * Drives a query machine by hand, one event at a time, and turns what comes back into text that
 * tests can compare. A test sets the clock, sends an event, then reads the outcome or the effects,
 * which stay available until the next event replaces them. Fetch and timer effects are recorded
 * but not carried out, so a test must itself answer each fetch and fire each timer it wants to
 * happen.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "query_cache/client.h"
#include "query_cache/machine.h"

namespace qc_test {

using namespace query_cache;

inline Instant at(std::int64_t secs, std::uint32_t nanos = 0) { return Instant{secs, nanos}; }

// The type tag is part of a key's identity, but key_text() leaves it out, so two keys that differ
// only in tag print alike.
inline QueryKey key(std::initializer_list<const char*> parts, TypeTag tag = {}) {
    std::vector<KeySegment> segments;
    for (const char* part : parts) segments.push_back(KeySegment::text(part));
    return QueryKey(std::move(segments), tag);
}

// Nothing in the harness calls this fetcher: it only has to be present for a fetch to start, and
// succeed() or fail() supplies the text that is stored.
inline Fetcher fetcher() {
    return make_fetcher([](QueryKey) -> QCoro::Task<FetchResult> { co_return FetchResult::data(ErasedValue::make(0)); });
}

inline ErasedValue text_value(std::string text) { return ErasedValue::make<std::string>(std::move(text)); }

inline std::string key_text(const QueryKey& k) {
    std::string out;
    for (const auto& s : k.segments()) {
        if (!out.empty()) out += "/";
        out += s.chars();
    }
    return out;
}

// Leaves out a zero fraction: at(310) gives "310", and at(24, 999'999'999) gives "24.999999999".
inline std::string instant_text(Instant t) {
    std::string out = std::to_string(t.secs);
    if (t.nanos) out += "." + std::to_string(t.nanos);
    return out;
}

// One line per effect, so that tables can list the effects an event must produce:
//   "fetch <key> #<fetch id>", "collect <key> @<deadline> g<generation>",
//   "refresh <key> @<deadline> g<generation>", "publish v<version> [fetching#<id>]"
inline std::string describe(const QueryEffect& effect) {
    std::ostringstream out;
    if (auto* f = std::get_if<QueryEffect::Fetch>(&effect.value)) {
        out << "fetch " << key_text(f->key) << " #" << f->fetch_id;
    } else if (auto* t = std::get_if<QueryEffect::Timer>(&effect.value)) {
        out << (t->kind == TimerKind::Collect ? "collect " : "refresh ") << key_text(t->key) << " @"
            << instant_text(t->deadline) << " g" << t->generation;
    } else if (auto* p = std::get_if<QueryEffect::Publish>(&effect.value)) {
        out << "publish v" << p->snapshot.version;
        if (p->snapshot.status.is_fetching()) out << " fetching#" << *p->snapshot.status.fetch_id;
    }
    return out.str();
}

// A machine driven by hand with a fake clock. Publish effects are carried out like the
// client does, so receivers see them.
struct Harness {
    QueryMachine machine{QueryConfig{}};
    Instant now = at(10);
    std::vector<QueryEffect> last_effects;

    // Publishing happens before the outcome is returned, so a receiver inside that outcome has
    // already been sent the new snapshot.
    QueryOutcome send(QueryEvent event) {
        Transition t = machine.handle(std::move(event), now);
        for (auto& effect : t.effects) {
            if (auto* p = std::get_if<QueryEffect::Publish>(&effect.value)) p->sender->publish_if_newer(p->snapshot);
        }
        last_effects = std::move(t.effects);
        return std::move(t.outcome);
    }

    std::vector<std::string> effects() const {
        std::vector<std::string> out;
        for (const auto& e : last_effects) out.push_back(describe(e));
        return out;
    }

    // Subscribes with a fetcher and the given options; returns the subscriber id.
    std::uint64_t subscribe(const QueryKey& k, QueryOptions options = {}, Fetcher f = fetcher()) {
        auto outcome = send(QueryEvent::Subscribe{std::move(f), nullptr, k, options});
        return outcome.get<QueryOutcome::Subscribed>()->subscriber_id;
    }

    // Throws for a missing key, so a test that expects an entry stops there with the key's name.
    const QueryEntry& entry(const QueryKey& k) const {
        const QueryEntry* e = machine.find(k);
        if (!e) throw std::runtime_error("no entry for " + key_text(k));
        return *e;
    }

    // Gives 0 when nothing is being fetched; in the tests the first fetch of an entry has id 1.
    std::uint64_t fetching_id(const QueryKey& k) const { return entry(k).status.fetch_id.value_or(0); }

    // Answers the outstanding fetch of `k` with `data`.
    void succeed(const QueryKey& k, std::string data) {
        send(QueryEvent::FetchSucceeded{entry(k).entry_id, fetching_id(k), k, text_value(std::move(data))});
    }
    void fail(const QueryKey& k, std::string error) {
        send(QueryEvent::FetchFailed{entry(k).entry_id, fetching_id(k), k, text_value(std::move(error))});
    }

    std::string data(const QueryKey& k) const {
        const auto& d = entry(k).data;
        return d ? *d->get<std::string>() : "<none>";
    }
    std::string error(const QueryKey& k) const {
        const auto& e = entry(k).error;
        return e ? *e->get<std::string>() : "<none>";
    }
};

}  // namespace qc_test
