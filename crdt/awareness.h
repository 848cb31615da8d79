#pragma once

// Presence states of the clients editing one document, in the awareness update encoding that
// peers exchange: a count, then per client its id, its clock and its state as JSON text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crdt/doc.h"

namespace crdt {

struct AwarenessChanges {
    std::vector<ClientId> added;
    std::vector<ClientId> updated;  // state set again, changed or not
    std::vector<ClientId> removed;
    bool empty() const { return added.empty() && updated.empty() && removed.empty(); }
};

class Awareness {
public:
    // A client that falls silent this long (milliseconds) is forgotten by check_timeouts; the
    // local state is renewed after half of it.
    static constexpr std::int64_t outdated_timeout_ms = 30000;

    struct Entry {
        std::uint32_t clock = 0;
        std::optional<std::string> state;  // JSON text; none once removed
        std::int64_t last_updated_ms = 0;
    };

    // Starts with the local state "{}" at clock 0.
    explicit Awareness(ClientId local_client, std::int64_t now_ms = 0);

    ClientId client_id() const { return client_; }
    // Sets (none: removes) the local state; raises the local clock.
    void set_local_state(std::optional<std::string> state_json, std::int64_t now_ms);
    std::optional<std::string> local_state() const;
    // Every client with an entry, whether or not it still has a state.
    const std::map<ClientId, Entry>& entries() const { return entries_; }
    std::map<ClientId, std::string> states() const;

    // The clients' entries; a client without state is written with the text null.
    Bytes encode_update(const std::vector<ClientId>& clients) const;
    // Decodes completely first: malformed bytes change nothing.
    Result<AwarenessChanges> apply_update(const Bytes& update, std::int64_t now_ms);
    // Removes states; the entries stay (the local one with its clock raised).
    AwarenessChanges remove_states(const std::vector<ClientId>& clients, std::int64_t now_ms);
    // The periodic rule: renews the local state when half the timeout has passed and removes
    // remote states not updated for the whole timeout.
    AwarenessChanges check_timeouts(std::int64_t now_ms);

    struct DecodedEntry {
        ClientId client = 0;
        std::uint32_t clock = 0;
        std::string state_json;
    };
    static Result<std::vector<DecodedEntry>> decode_update(const Bytes& update);

private:
    ClientId client_;
    std::map<ClientId, Entry> entries_;
};

}  // namespace crdt
