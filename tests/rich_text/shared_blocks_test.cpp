// The shared description's block elements and the editor's blocks read from the same document
// stand in one-to-one order, also where the editor reads a block the shared tree does not hold.

#include <gtest/gtest.h>

#include "rich_text/collab/cursors.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"
#include "random_trees.h"

namespace {

using rich_text::TextPosition;
using sdk::Json;
namespace collab = rich_text::collab;
namespace cursors = rich_text::collab::cursors;

std::string kind_name(const rich_text::Block& block) {
    switch (block.kind) {
    case rich_text::BlockKind::Paragraph: return "paragraph";
    case rich_text::BlockKind::Heading: return "heading";
    case rich_text::BlockKind::CodeBlock: return "codeBlock";
    case rich_text::BlockKind::HorizontalRule: return "horizontalRule";
    case rich_text::BlockKind::Opaque: break;
    }
    return block.node ? block.node->value("type", std::string()) : std::string();
}

// Empty when every editor block stands at the shared element of its own kind: none for the empty
// paragraph read before an item's first block, the quote or item itself for an empty paragraph
// read in place of its missing blocks. Otherwise the first block that does not.
std::string misaligned(const cursors::FlatBlocks& flat, const std::vector<rich_text::Block>& blocks) {
    if (flat.size() != blocks.size())
        return std::to_string(flat.size()) + " elements for " + std::to_string(blocks.size()) + " blocks";
    for (size_t i = 0; i < blocks.size(); ++i) {
        const bool empty_paragraph = blocks[i].kind == rich_text::BlockKind::Paragraph && blocks[i].text.empty();
        const std::string name = flat[i] ? flat[i]->name() : "<none>";
        const bool holder = name == "blockquote" || name == "listItem" || name == "taskItem";
        if (name == kind_name(blocks[i]) || (empty_paragraph && (!flat[i] || holder))) continue;
        return "block " + std::to_string(i) + ", a " + kind_name(blocks[i]) + ", at " + name;
    }
    return "";
}

collab::SharedDoc shared_of(const Json& json) {
    collab::SharedDoc shared = collab::new_doc(21);
    shared.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, shared.fragment, collab::schema::normalize_node(json));
    });
    return shared;
}

TEST(SharedBlocks, ItemsBeginningWithAListMapOntoTheEditorsBlocks) {
    const char* cases[] = {
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"leaf"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"p1"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s1"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
        R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"q"}]}]}]}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        collab::SharedDoc shared = collab::new_doc(21);
        shared.doc->transact([&](crdt::Transaction& txn) {
            collab::y_prosemirror::update_fragment(txn, shared.fragment, collab::schema::normalize_node(Json::parse(json)));
        });
        const auto blocks = rich_text::RichDocument::from_json(Json::parse(json));
        const cursors::FlatBlocks flat = cursors::flatten_fragment(shared.fragment);
        ASSERT_EQ(flat.size(), blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Every text the shared tree holds sits at the editor block of the same index.
            if (!blocks[i].text.empty()) {
                ASSERT_TRUE(flat[i]) << i;
                EXPECT_EQ(flat[i]->name(), "paragraph") << i;
            }
        }
        // The end of the last block goes out and comes back to the same place.
        const TextPosition end{blocks.size() - 1, blocks.back().text.size()};
        const auto relative = cursors::position_to_relative(flat, blocks, end);
        ASSERT_TRUE(relative);
        EXPECT_EQ(cursors::relative_to_position(*shared.doc, flat, blocks, *relative), end);
    }
}

// Items beginning with a heading, code block, rule or unknown node: the editor reads an empty
// paragraph first, which the shared tree does not hold; every other block stands at the element
// of its own kind.
TEST(SharedBlocks, ItemsBeginningWithOtherBlocksMapOntoTheEditorsBlocks) {
    const char* cases[] = {
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]},{"type":"paragraph","content":[{"type":"text","text":"p"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
        R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"codeBlock","content":[{"type":"text","text":"c"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
        R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"r"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"h"}]}]}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"p"}]},{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"end"}]}]})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        collab::SharedDoc shared = shared_of(Json::parse(json));
        const auto blocks = rich_text::RichDocument::from_json(Json::parse(json));
        const cursors::FlatBlocks flat = cursors::flatten_fragment(shared.fragment);
        EXPECT_EQ(misaligned(flat, blocks), "");
        const TextPosition end{blocks.size() - 1, blocks.back().text.size()};
        const auto relative = cursors::position_to_relative(flat, blocks, end);
        ASSERT_TRUE(relative);
        EXPECT_EQ(cursors::relative_to_position(*shared.doc, flat, blocks, *relative), end);
    }
}

// Any tree of quotes, lists and items, empty ones among them, with any kind of block first in
// them: the shared tree's blocks line up with the editor's.
TEST(SharedBlocks, AnyTreeMapsOntoTheEditorsBlocks) {
    rt_test::RandomTrees trees(53);
    for (int round = 0; round < 2000; ++round) {
        const Json doc = trees.doc();
        collab::SharedDoc shared = shared_of(doc);
        const std::string fault = misaligned(cursors::flatten_fragment(shared.fragment), rich_text::RichDocument::from_json(doc));
        ASSERT_EQ(fault, "") << "round " << round << ": " << doc.dump();
    }
}

}  // namespace
