/*
 * Keeps one entry per client with a clock, an optional JSON state and the time of its last change,
 * and exchanges entries with peers as encoded updates. The clock decides which version of an entry
 * wins: local changes raise it, and incoming entries are taken only if theirs is newer or if they
 * remove a state at the same clock. Removing a state keeps its entry, so the clock still holds off
 * older news. The caller supplies the time and must call check_timeouts regularly for renewal and
 * expiry to happen.
 */
#include "crdt/awareness.h"

namespace crdt {

namespace {
bool is_null_state(const std::string& json) {
    // Text that does not parse as JSON counts as a state, not as a removal.
    auto v = Any::from_json(json);
    return v && v->is_null();
}
}  // namespace

Awareness::Awareness(ClientId local_client, std::int64_t now_ms) : client_(local_client & max_safe_integer) {
    entries_[client_] = Entry{0, std::string("{}"), now_ms};
}

void Awareness::set_local_state(std::optional<std::string> state_json, std::int64_t now_ms) {
    auto it = entries_.find(client_);
    // Peers ignore an entry whose clock has not grown, so even setting the same state again needs
    // a new clock.
    std::uint32_t clock = it == entries_.end() ? 0 : it->second.clock + 1;
    entries_[client_] = Entry{clock, std::move(state_json), now_ms};
}

std::optional<std::string> Awareness::local_state() const {
    auto it = entries_.find(client_);
    return it == entries_.end() ? std::nullopt : it->second.state;
}

std::map<ClientId, std::string> Awareness::states() const {
    std::map<ClientId, std::string> out;
    for (const auto& [c, e] : entries_)
        if (e.state) out[c] = *e.state;
    return out;
}

Bytes Awareness::encode_update(const std::vector<ClientId>& clients) const {
    Encoder e;
    std::vector<const std::pair<const ClientId, Entry>*> present;
    for (ClientId c : clients) {
        auto it = entries_.find(c);
        // Clients without an entry are dropped before writing, because the count goes first and
        // must match what follows.
        if (it != entries_.end()) present.push_back(&*it);
    }
    e.write_var_uint(present.size());
    for (const auto* p : present) {
        e.write_var_uint(p->first);
        e.write_var_uint(p->second.clock);
        e.write_string(p->second.state ? *p->second.state : std::string("null"));
    }
    return e.take();
}

Result<std::vector<Awareness::DecodedEntry>> Awareness::decode_update(const Bytes& update) {
    try {
        Decoder d(update);
        auto n = d.read_var_uint();
        // An entry takes up at least one byte, so a count above the bytes left must be false and
        // is refused before the loop.
        if (n > d.remaining()) throw DecodeError("entry count out of range");
        std::vector<DecodedEntry> out;
        for (std::uint64_t i = 0; i < n; ++i) {
            DecodedEntry e;
            e.client = d.read_var_uint();
            auto clock = d.read_var_uint();
            // Entries hold a 32-bit clock, and a larger value would be cut to a wrong one by the
            // cast.
            if (clock > 0xffffffffull) throw DecodeError("clock out of range");
            e.clock = static_cast<std::uint32_t>(clock);
            e.state_json = d.read_string();
            out.push_back(std::move(e));
        }
        return out;
    } catch (const DecodeError& e) {
        return Error{std::string("malformed awareness update: ") + e.what()};
    }
}

Result<AwarenessChanges> Awareness::apply_update(const Bytes& update, std::int64_t now_ms) {
    auto decoded = decode_update(update);
    if (!decoded) return decoded.error();
    AwarenessChanges changes;
    for (auto& d : *decoded) {
        bool null_state = is_null_state(d.state_json);
        auto it = entries_.find(d.client);
        bool known = it != entries_.end();
        std::uint32_t current = known ? it->second.clock : 0;
        bool has_state = known && it->second.state.has_value();
        // With clock 5 held, an incoming 5 with a state is ignored, 5 with null removes an
        // existing state, and 6 is accepted either way. An unknown client counts as clock 0, so
        // its first entry needs at least clock 1.
        if (!(current < d.clock || (current == d.clock && null_state && has_state))) continue;
        std::uint32_t clock = d.clock;
        std::optional<std::string> state;
        if (null_state) {
            if (d.client == client_ && local_state()) {
                // Another client may not remove this one's state; announce that it still exists.
                ++clock;
                // Read here because the entry is overwritten just below.
                state = local_state();
            }
        } else {
            state = d.state_json;
        }
        entries_[d.client] = Entry{clock, state, now_ms};
        // A client whose state was removed earlier still has an entry, so its return counts as
        // updated, not added. An unknown client that arrives with null is stored but not reported.
        if (!known && !null_state) changes.added.push_back(d.client);
        else if (known && null_state) changes.removed.push_back(d.client);
        else if (!null_state) changes.updated.push_back(d.client);
    }
    return changes;
}

AwarenessChanges Awareness::remove_states(const std::vector<ClientId>& clients, std::int64_t now_ms) {
    AwarenessChanges changes;
    for (ClientId c : clients) {
        auto it = entries_.find(c);
        if (it == entries_.end() || !it->second.state) continue;
        it->second.state.reset();
        // Only the local clock may be raised here, as other clients own theirs. A remote state
        // that is merely silent returns once its owner sends a higher clock.
        if (c == client_) {
            it->second.clock += 1;
            it->second.last_updated_ms = now_ms;
        }
        changes.removed.push_back(c);
    }
    return changes;
}

AwarenessChanges Awareness::check_timeouts(std::int64_t now_ms) {
    auto local = entries_.find(client_);
    // Renewal keeps the state and raises its clock. With the 30000 ms timeout it happens from
    // 15000 ms on, which leaves peers time to hear of it before they expire this client.
    if (local != entries_.end() && local->second.state &&
        outdated_timeout_ms / 2 <= now_ms - local->second.last_updated_ms)
        set_local_state(local->second.state, now_ms);
    std::vector<ClientId> stale;
    // The local client is left out, so it is not expired by its own silence.
    for (const auto& [c, e] : entries_)
        if (c != client_ && e.state && outdated_timeout_ms <= now_ms - e.last_updated_ms) stale.push_back(c);
    return remove_states(stale, now_ms);
}

}  // namespace crdt
