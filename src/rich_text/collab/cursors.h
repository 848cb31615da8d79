#pragma once

// Cursor positions between the editor (block index and UTF-8 byte offset) and the shared
// document (relative positions that stay with their characters while others edit), their JSON
// form in awareness states, and the remote cursors shown in the editor.

#include <optional>
#include <utility>
#include <vector>

#include "crdt/relative_position.h"
#include "rich_text/block_view.h"
#include "rich_text/collab/presence.h"
#include "rich_text/editor.h"
#include "rich_text/model.h"

namespace rich_text::collab::cursors {

// The block-level elements of the fragment in document order, entry i for editor block i; a
// null entry is empty (a fragment without any block element gives one).
using FlatBlocks = std::vector<crdt::Type*>;

FlatBlocks flatten_fragment(crdt::XmlFragment fragment);
// `depth` is the level of `element` below the fragment (its children are at 1).
void collect_blocks(crdt::Type* element, FlatBlocks& out, size_t depth = 1);

std::optional<RelativeSelection> selection_to_relative(crdt::Doc& doc, const std::vector<Block>& blocks,
                                                       const Selection& selection);
std::optional<crdt::RelativePosition> position_to_relative(const FlatBlocks& flat, const std::vector<Block>& blocks,
                                                           const TextPosition& position);
// `utf16_offset` counts a text child by its code units and any other child as one.
std::optional<crdt::RelativePosition> offset_to_relative(const FlatBlocks& flat, size_t block, size_t utf16_offset);

// The editor's selection resolver: none when either end does not resolve.
std::optional<Selection> relative_to_selection(crdt::Doc& doc, const RichDocument& document,
                                               const RelativeSelection& relative);
std::optional<TextPosition> relative_to_position(crdt::Doc& doc, const FlatBlocks& flat,
                                                 const std::vector<Block>& blocks, const crdt::RelativePosition& rpos);
std::optional<std::pair<size_t, size_t>> relative_to_offset(crdt::Doc& doc, const FlatBlocks& flat,
                                                            const crdt::RelativePosition& rpos);

sdk::Json id_to_json(const crdt::Id& id);
// The scope key first, then "assoc".
sdk::Json relative_to_json(const crdt::RelativePosition& rpos);
std::optional<crdt::RelativePosition> relative_from_json(const sdk::Json& value);
// {"anchor": ..., "head": ...} as an awareness state's "cursor".
sdk::Json selection_to_json(const RelativeSelection& relative);

std::optional<RemoteCursor> cursor_for_peer(const RemotePresence& peer, crdt::Doc& doc, const FlatBlocks& flat,
                                            const std::vector<Block>& blocks);
// Every other client's cursor that resolves in the editor's blocks, in awareness order.
std::vector<RemoteCursor> remote_cursors(const Presence& presence, crdt::Doc& doc, const std::vector<Block>& blocks);

}  // namespace rich_text::collab::cursors
