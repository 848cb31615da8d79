#pragma once

// ProseMirror JSON <-> flat block list. Both directions are total; whatever the model does not
// interpret is kept as JSON and written back unchanged.

#include "rich_text/model.h"

namespace rich_text::codec {

Json blocks_to_nodes(const std::vector<Block>& blocks, size_t depth);
Json item_to_json(const std::vector<Block>& item, size_t depth);
Json inline_nodes(const Block& block);
void node_to_blocks(const Json& node, const ListPath& path, std::vector<Block>& out);
void children_to_blocks(const Json& children, const ListPath& path, const ListLevel& level, std::vector<Block>& out);
Block text_block_from_json(const Json& node, BlockKind kind, const ListPath& path);

}  // namespace rich_text::codec
