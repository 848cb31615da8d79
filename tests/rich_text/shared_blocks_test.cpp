// The shared description's block elements and the editor's blocks read from the same document
// stand in one-to-one order, also where the editor reads a block the shared tree does not hold.

#include <gtest/gtest.h>

#include "rich_text/collab/cursors.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"

namespace {

using rich_text::TextPosition;
using sdk::Json;
namespace collab = rich_text::collab;
namespace cursors = rich_text::collab::cursors;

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

}  // namespace
