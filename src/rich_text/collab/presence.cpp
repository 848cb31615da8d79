/*
 * Holds the local user's presence state next to the states received from other clients, and turns
 * them into updates to send and cursors to draw. A local change rebuilds the whole state JSON,
 * stores it in the awareness object and encodes that one entry. An incoming update is decoded,
 * stripped of the local client's entry, encoded again and applied, and its arrival time is noted
 * per client so that silent ones can be dropped later. Callers hand in nanoseconds, while the
 * awareness object is given milliseconds.
 */
#include "rich_text/collab/presence.h"

#include <algorithm>

#include "crdt/encoding.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/schema.h"

namespace rich_text::collab {

namespace {

int64_t to_ms(int64_t ns) { return ns / 1'000'000; }

// The string at state[outer][inner], if there is one.
const std::string* string_at(const sdk::Json& state, const char* outer, const char* inner) {
    if (!state.is_object()) return nullptr;
    auto o = state.find(outer);
    if (o == state.end() || !o->is_object()) return nullptr;
    auto i = o->find(inner);
    return i != o->end() && i->is_string() ? i->get_ptr<const std::string*>() : nullptr;
}

// Whether `value` nests no deeper than `levels` (a scalar is one level). The walk stops at the
// bound, so a hostile value never recurses further than that.
bool nests_within(const sdk::Json& value, int levels) {
    // The bound is tested before the value, so a scalar needs a level too: {"a":{"b":1}} passes
    // with 3 levels but not with 2, where the scalar is reached with 0 left. An empty object
    // passes with 1.
    if (levels <= 0) return false;
    if (!value.is_structured()) return true;
    for (const auto& child : value)
        if (!nests_within(child, levels - 1)) return false;
    return true;
}

}  // namespace

Presence::Presence(const SharedDoc& shared, sdk::Json user, int64_t now_ns)
    : user_(std::move(user)), awareness_(shared.doc->client_id(), to_ms(now_ns)), now_ns_(now_ns) {
    set_local_state();
}

void Presence::set_local_state() {
    sdk::Json state = sdk::Json::object();
    state["user"] = user_;
    // A missing cursor is written as an explicit null, so the key is present in either case.
    state["cursor"] = cursor_ ? *cursor_ : sdk::Json(nullptr);
    awareness_.set_local_state(state.dump(), to_ms(now_ns_));
}

std::optional<std::string> Presence::set_cursor(std::optional<sdk::Json> cursor) {
    // Two missing cursors count as the same, and so do two equal ones whatever their key order. An
    // unmoved cursor therefore leaves the awareness state untouched and gives nothing to send.
    const bool same = (!cursor && !cursor_) || (cursor && cursor_ && schema::json_equal(*cursor, *cursor_));
    if (same) return std::nullopt;
    cursor_ = std::move(cursor);
    set_local_state();
    return encode_base64();
}

std::optional<std::string> Presence::encode_base64() const {
    const auto local = awareness_.client_id();
    if (!awareness_.entries().contains(local)) return std::nullopt;
    return base64::encode(awareness_.encode_update({local}));
}

bool Presence::apply_remote(std::string_view base64_update, int64_t now_ns) {
    // The stored time never moves back, and it advances even when the update below does not
    // decode.
    now_ns_ = std::max(now_ns_, now_ns);
    const auto bytes = base64::decode(base64_update);
    if (!bytes) return false;
    auto decoded = crdt::Awareness::decode_update(*bytes);
    if (!decoded) return false;
    std::vector<crdt::Awareness::DecodedEntry> remote;
    for (auto& entry : *decoded)
        if (entry.client != awareness_.client_id()) remote.push_back(std::move(entry));
    // The awareness object takes encoded bytes, so the kept entries are written out again: their
    // count, then client, clock and state for each.
    crdt::Encoder encoder;
    encoder.write_var_uint(remote.size());
    for (const auto& entry : remote) {
        encoder.write_var_uint(entry.client);
        encoder.write_var_uint(entry.clock);
        encoder.write_string(entry.state_json);
    }
    if (!awareness_.apply_update(encoder.take(), to_ms(now_ns))) return false;
    // Reached only once the update has been applied, so a rejected one does not extend a client's
    // time.
    for (const auto& entry : remote) last_seen_[entry.client] = now_ns;
    return true;
}

bool Presence::remove_clients(int64_t now_ns) {
    now_ns_ = std::max(now_ns_, now_ns);
    std::vector<crdt::ClientId> silent;
    for (const auto& [client, seen] : last_seen_) {
        // A client seen later than now_ns gets age 0. One seen at 10 s is still kept at 40 s, as
        // the age must exceed the 30 s limit.
        const int64_t age = now_ns > seen ? now_ns - seen : 0;
        if (age > silence_limit_ns) silent.push_back(client);
    }
    // Erased after the walk, because erasing inside it would invalidate the iterator in use.
    for (auto client : silent) last_seen_.erase(client);
    if (!silent.empty()) awareness_.remove_states(silent, to_ms(now_ns));
    return !silent.empty();
}

bool Presence::remove_user(const std::string& user_id) {
    std::vector<crdt::ClientId> leaving;
    for (const auto& [client, entry] : awareness_.entries()) {
        if (client == awareness_.client_id() || !entry.state) continue;
        const auto state = parse_state(*entry.state);
        if (!state) continue;
        const std::string* id = string_at(*state, "user", "id");
        if (id && *id == user_id) leaving.push_back(client);
    }
    if (!leaving.empty()) awareness_.remove_states(leaving, to_ms(now_ns_));
    return !leaving.empty();
}

void Presence::remove_local_state() { awareness_.remove_states({awareness_.client_id()}, to_ms(now_ns_)); }

std::optional<sdk::Json> Presence::parse_state(const std::string& state) {
    auto parsed = sdk::Json::parse(state, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::vector<RemotePresence> Presence::remote_cursors(uint64_t own_client) const {
    std::vector<RemotePresence> out;
    for (const auto& [client, entry] : awareness_.entries()) {
        if (client == own_client || !entry.state) continue;
        const auto state = parse_state(*entry.state);
        if (!state) continue;
        // A state that parses but is not an object still yields an entry, with an empty name, the
        // default color and no cursor.
        RemotePresence presence{client, {}, default_color, std::nullopt};
        if (state->is_object()) {
            if (const std::string* name = string_at(*state, "user", "name")) presence.name = *name;
            if (const std::string* color = string_at(*state, "user", "color")) presence.color = *color;
            auto cursor = state->find("cursor");
            // A cursor is a shallow object: one nested deeper is no cursor (and is never copied).
            if (cursor != state->end() && !cursor->is_null() && nests_within(*cursor, max_cursor_levels))
                presence.cursor = *cursor;
        }
        out.push_back(std::move(presence));
    }
    return out;
}

}  // namespace rich_text::collab
