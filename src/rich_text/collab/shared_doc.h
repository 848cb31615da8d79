#pragma once

// The shared document of one description: a CRDT document with its root fragment "default",
// and its content in and out as version-1 update bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crdt/doc.h"
#include "sdk/json.h"

namespace rich_text::collab {

struct SharedDoc {
    std::unique_ptr<crdt::Doc> doc;
    crdt::XmlFragment fragment;
};

// The top 53 bits of the thread's fast pseudo-random generator (seeded once per thread).
uint64_t draw_client_id();
// A random version-4 UUID from the same generator.
std::string draw_guid();

SharedDoc new_doc(uint64_t client_id);
crdt::Bytes state_vector(const SharedDoc& shared);
crdt::Bytes encode_diff(const SharedDoc& shared, const crdt::Bytes& state_vector);
crdt::Bytes encode_state(const SharedDoc& shared);
// False (and nothing changed) when the bytes do not decode as an update.
bool apply_update(SharedDoc& shared, const crdt::Bytes& update);
// None when any entry does not decode.
std::optional<crdt::Bytes> merge_updates(const std::vector<crdt::Bytes>& updates);

// Every text run of the (canonical) tree carries at most one mark with at most one attribute:
// then the items that writing it creates depend on nothing but the document.
bool is_deterministic(const sdk::Json& node);
// The stored description as one update: written into a temporary document under client 0 when
// it uses only schema types and is deterministic (so every client seeds the same items), else
// under a fresh id. The update is applied to `shared` and returned.
crdt::Bytes seed_from_body(SharedDoc& shared, const sdk::Json& body_doc);

}  // namespace rich_text::collab
