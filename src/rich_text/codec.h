#pragma once

// ProseMirror JSON <-> flat block list. Both directions are total; whatever the model does not
// interpret is kept as JSON and written back unchanged.
//
// Both directions walk the tree with a stack of their own, so no input can exhaust the call
// stack, and both take time and memory in proportion to the document (every block carries its
// list path, which is why the path is bounded):
// - containers (quotes and lists) nested deeper than `max_depth` are not read into list paths:
//   such a container is kept whole as an Opaque block when its JSON nests no deeper than
//   `max_json_depth`; otherwise it is flattened, its blocks read into the innermost container
//   that was kept;
// - any JSON kept whole (unknown block nodes, inline atoms, attributes, marks) nests at most
//   `max_json_depth` deep: an unknown block node nested deeper is flattened the same way (its
//   "content" read in its place), and in other values what lies deeper is cut to null.
// Everything kept from the input has its strings made valid UTF-8. Writing takes list paths
// longer than `max_depth` (only edits make them) as if cut to it, so the tree written nests no
// deeper than reading would.

#include <cstddef>

#include "rich_text/model.h"

namespace rich_text::codec {

inline constexpr size_t max_depth = 32;
inline constexpr size_t max_json_depth = 512;

// A copy of a value read from outside: strings and keys made valid UTF-8, and containers nested
// deeper than `limit` replaced by null (`cut`, when given, tells whether that happened).
Json keep_json(const Json& value, size_t limit = max_json_depth, bool* cut = nullptr);
Json inline_nodes(const Block& block);
Block text_block_from_json(const Json& node, BlockKind kind);

}  // namespace rich_text::codec
