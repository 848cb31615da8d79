#pragma once

// Who else is editing a shared description and where their cursors stand: the local awareness
// state {"user", "cursor"} published as a base64 awareness update, the updates of other clients
// applied, and clients forgotten when they fall silent or their user leaves.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/awareness.h"
#include "rich_text/collab/shared_doc.h"
#include "sdk/json.h"

namespace rich_text::collab {

// Another client's presence, read from its state.
struct RemotePresence {
    uint64_t client = 0;
    std::string name;
    std::string color;
    std::optional<sdk::Json> cursor;
};

// The deepest "cursor" value read from another client's state: {"anchor", "head"} of relative
// positions {"type" | "item": {"client", "clock"}, "tname", "assoc"} nest four levels.
inline constexpr int max_cursor_levels = 8;

class Presence {
public:
    // A client silent for longer than this is forgotten.
    static constexpr int64_t silence_limit_ns = 30'000'000'000;
    static constexpr const char* default_color = "#79747e";

    // Publishes the local state {"user": user, "cursor": null} at once.
    Presence(const SharedDoc& shared, sdk::Json user, int64_t now_ns = 0);

    void set_local_state();
    // Base64 of the new local state, or none when the cursor did not change.
    std::optional<std::string> set_cursor(std::optional<sdk::Json> cursor);
    // The local client's entry as a base64 awareness update; none without an entry.
    std::optional<std::string> encode_base64() const;
    // Applies another client's update (entries of the local client are dropped); false when the
    // text or the bytes do not decode.
    bool apply_remote(std::string_view base64_update, int64_t now_ns);
    // Forgets clients silent for more than the limit; true when any was forgotten.
    bool remove_clients(int64_t now_ns);
    // Forgets the states of other clients whose user has this id; true when any was forgotten.
    bool remove_user(const std::string& user_id);
    // Removes the local state (on reset and close): the update then carries null.
    void remove_local_state();

    std::vector<RemotePresence> remote_cursors(uint64_t own_client) const;
    static std::optional<sdk::Json> parse_state(const std::string& state);

    const crdt::Awareness& awareness() const { return awareness_; }
    const std::map<uint64_t, int64_t>& last_seen() const { return last_seen_; }
    const std::optional<sdk::Json>& cursor() const { return cursor_; }
    const sdk::Json& user() const { return user_; }

private:
    sdk::Json user_;
    std::optional<sdk::Json> cursor_;
    crdt::Awareness awareness_;
    std::map<uint64_t, int64_t> last_seen_;
    int64_t now_ns_ = 0;  // the latest time handed in, for the awareness's own bookkeeping
};

}  // namespace rich_text::collab
