#pragma once

// The wire side of a shared description: its limits and delays, the message bodies (keys in the
// order the service reads them), and the small readers of incoming data.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/doc.h"
#include "rich_text/collab/shared_doc.h"
#include "sdk/json.h"

namespace task::document_sync {

using Json = sdk::Json;
using Bytes = crdt::Bytes;

// The longest "update" text of a "doc-update" client event.
inline constexpr std::size_t max_event_chars = 6000;
inline constexpr std::chrono::milliseconds broadcast_delay{40};
inline constexpr std::chrono::milliseconds save_delay{1000};
inline constexpr std::chrono::milliseconds retry_delay{5000};
inline constexpr std::chrono::milliseconds heartbeat_interval{15000};
// A load reply with this many stored updates has the history compacted.
inline constexpr std::size_t compaction_threshold = 64;
// An update of this many bytes or fewer changes nothing.
inline constexpr std::size_t empty_update_size = 2;

// A new shared document under a freshly drawn client id.
rich_text::collab::SharedDoc new_doc();
// None when any update does not decode.
std::optional<Bytes> merge_updates(const std::vector<Bytes>& updates);
// Whether an update decodes completely.
bool decodes(const Bytes& update);

// Whether an update of this many bytes fits a client event (n * 4 / 3 <= 6000: up to 4500).
bool fits_event(std::size_t bytes);
// "generation" of an object when it is an integer that fits a signed 64-bit integer.
std::optional<int64_t> read_generation(const Json& data);
// The event name with a leading "client-" dropped; a bare "client-" becomes the empty name.
std::string_view event_name(std::string_view name);

// {"update", "generation"?}
Json update_event(const std::string& update, std::optional<int64_t> generation);
// {"sv", "generation"?}
Json sync_event(const std::string& state_vector, std::optional<int64_t> generation);
// {"update", "generation"?, "relay"?, "body_doc"?}
Json save_body(const std::string& update, std::optional<int64_t> generation, bool relay,
               const std::optional<Json>& body_doc);
// {"state", "up_to_id", "generation"?}
Json compact_body(const std::string& state, int64_t up_to_id, std::optional<int64_t> generation);

}  // namespace task::document_sync
