/*
 * Checks how caret positions pass between the editor's blocks and a shared document. The same JSON
 * is loaded into a SharedDoc and into a block list, and flatten_fragment lists the shared elements
 * in block order, so one index serves both. A TextPosition becomes a RelativePosition, which is
 * tied to the shared content and not to an offset, and is later resolved against the document and
 * blocks of that moment. The block list has to be read anew after an edit, or the two sides no
 * longer match. The later tests cover the JSON form of positions and the peers' cursors made from
 * it.
 */
#include <gtest/gtest.h>

#include "rich_text/collab/cursors.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"

namespace {

using rich_text::TextPosition;
using rich_text::collab::SharedDoc;
using sdk::Json;
namespace collab = rich_text::collab;
namespace cursors = rich_text::collab::cursors;

// The JSON is normalized to the schema before it goes into the fragment, and the whole content is
// written in one transaction.
SharedDoc doc_of(const char* json) {
    SharedDoc shared = collab::new_doc(21);
    shared.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, shared.fragment, collab::schema::normalize_node(Json::parse(json)));
    });
    return shared;
}

std::vector<std::string> tags(const cursors::FlatBlocks& flat) {
    std::vector<std::string> out;
    // A null entry is a block the editor has but the fragment holds no element for, such as the
    // single block of an empty document.
    for (crdt::Type* t : flat) out.push_back(t ? t->name() : "<empty>");
    return out;
}

TEST(Cursors, FlattensContainersIntoEditorBlocks) {
    struct Case {
        const char* doc;
        std::vector<std::string> blocks;
    };
    // Containers are replaced by the blocks inside them. One with nothing inside stands for a
    // block itself, as the bare `blockquote` and `taskItem` do. A list item that starts with a
    // heading gives an empty entry first and then the heading.
    const Case cases[] = {
        {R"({"type":"doc","content":[]})", {"<empty>"}},
        {R"({"type":"doc","content":[{"type":"bulletList","content":[
            {"type":"listItem","content":[{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"heading"}]}]},
            {"type":"codeBlock"}]})",
         {"paragraph", "<empty>", "heading", "codeBlock"}},
        {R"({"type":"doc","content":[{"type":"blockquote"},{"type":"blockquote","content":[{"type":"paragraph"},{"type":"paragraph"}]}]})",
         {"blockquote", "paragraph", "paragraph"}},
        {R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem"}]},{"type":"horizontalRule"}]})",
         {"taskItem", "horizontalRule"}},
        // A quote holding only an empty list is read as one empty paragraph, as an empty quote.
        {R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[]}]},{"type":"paragraph"}]})",
         {"blockquote", "paragraph"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        SharedDoc shared = doc_of(c.doc);
        EXPECT_EQ(tags(cursors::flatten_fragment(shared.fragment)), c.blocks);
    }
    SharedDoc empty = doc_of(R"({"type":"doc","content":[]})");
    // The only entry is null here, so there is no element a relative position could be tied to.
    EXPECT_FALSE(cursors::offset_to_relative(cursors::flatten_fragment(empty.fragment), 0, 0));
}

// A shared document and the editor's blocks for the same JSON.
struct Bound {
    SharedDoc shared;
    // A copy made from the JSON at construction: it does not follow later changes to `shared`, so
    // a test that edits the document must assign it again. flat() is computed on each call and
    // needs no such care.
    std::vector<rich_text::Block> blocks;
    explicit Bound(const char* json) : shared(doc_of(json)) {
        blocks = rich_text::RichDocument::from_json(Json::parse(json));
    }
    cursors::FlatBlocks flat() { return cursors::flatten_fragment(shared.fragment); }
    std::optional<crdt::RelativePosition> to_relative(TextPosition p) {
        return cursors::position_to_relative(flat(), blocks, p);
    }
    std::optional<TextPosition> back(const crdt::RelativePosition& r) {
        return cursors::relative_to_position(*shared.doc, flat(), blocks, r);
    }
};

TEST(Cursors, PositionsRoundTripThroughRelativeOnes) {
    Bound b(R"({"type":"doc","content":[
        {"type":"paragraph","content":[{"type":"text","text":"ab"}]},
        {"type":"paragraph","content":[{"type":"mention","attrs":{"id":"u","label":"Ann"}},{"type":"text","text":"x😀y"}]},
        {"type":"paragraph","content":[{"type":"text","text":"z"},{"type":"mention","attrs":{"id":"u","label":"Ann"}}]},
        {"type":"horizontalRule"}]})");
    ASSERT_EQ(b.blocks.size(), 4u);
    const std::string& second = b.blocks[1].text;
    // Offsets are bytes of the UTF-8 text, in which the emoji takes four. This position fails to
    // come back if one direction counts bytes and the other counts characters.
    const size_t after_emoji = second.find("y");
    const TextPosition positions[] = {{0, 0}, {0, 2}, {1, 0}, {1, second.size()}, {1, after_emoji}, {2, b.blocks[2].text.size()}};
    for (const auto& p : positions) {
        SCOPED_TRACE(std::to_string(p.block) + ":" + std::to_string(p.offset));
        auto relative = b.to_relative(p);
        ASSERT_TRUE(relative);
        EXPECT_EQ(b.back(*relative), p);
    }
    // The caret at the end of "ab" lies inside the text, before; before a leading mention, after.
    auto end_of_ab = *b.to_relative({0, 2});
    // With an item set, the position is tied to a place in the content. `assoc` picks the
    // neighbour it holds on to: -1 the one before, 0 the one after.
    EXPECT_TRUE(end_of_ab.item);
    EXPECT_EQ(end_of_ab.assoc, -1);
    auto before_mention = *b.to_relative({1, 0});
    EXPECT_EQ(before_mention.assoc, 0);
    auto after_last_mention = *b.to_relative({2, b.blocks[2].text.size()});
    EXPECT_EQ(after_last_mention.assoc, -1);
    // Positions beyond the blocks and in the rule give none.
    EXPECT_FALSE(b.to_relative({4, 0}));
    // The rule is block 3 and does get a relative position; it is the way back that finds no text
    // position there.
    auto rule = cursors::offset_to_relative(b.flat(), 3, 0);
    ASSERT_TRUE(rule);
    EXPECT_FALSE(b.back(*rule));
}

TEST(Cursors, RelativePositionsFollowOtherEdits) {
    Bound b(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"hello"}]}]})");
    // Taken before the edit, between the two l of `hello`.
    auto relative = *b.to_relative({0, 3});
    b.shared.doc->transact([&](crdt::Transaction& txn) {
        // Goes from the fragment to its paragraph and on to the text in it. Two characters at the
        // front move the saved caret from 3 to 5.
        crdt::XmlText(crdt::XmlElement(b.shared.fragment.get(0)).get(0)).insert(txn, 0, "XY");
    });
    // Resolving uses the blocks as well, so they must first catch up with the edit and hold
    // `XYhello`.
    b.blocks = rich_text::RichDocument::from_json(collab::y_prosemirror::fragment_to_json(b.shared.fragment));
    EXPECT_EQ(b.back(relative), (TextPosition{0, 5}));
    rich_text::RichDocument document;
    document.blocks = b.blocks;
    // The anchor was saved before the edit and comes back as 5. The head is made here, after the
    // edit, so its offset 1 stays 1.
    auto selection = cursors::relative_to_selection(*b.shared.doc, document, {relative, *b.to_relative({0, 1})});
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->anchor, (TextPosition{0, 5}));
    EXPECT_EQ(selection->head, (TextPosition{0, 1}));
}

TEST(Cursors, RelativeJson) {
    struct Case {
        const char* json;
        std::optional<crdt::RelativePosition> rpos;
    };
    // The fields are type, tname, item and assoc. Reading keeps only the sign of `assoc`: 3
    // becomes 0 and -4 becomes -1, while a missing value or a fraction such as -1.5 counts as 0.
    // An id needs both client and clock as whole numbers from 0 up, and even 1.0 is refused. A
    // null item counts as absent.
    const Case cases[] = {
        {R"({"tname":"default","assoc":-1})", crdt::RelativePosition{std::nullopt, "default", std::nullopt, -1}},
        {R"({"item":null,"type":{"client":5,"clock":7}})", crdt::RelativePosition{crdt::Id{5, 7}, std::nullopt, std::nullopt, 0}},
        {R"({"item":{"client":5,"clock":7},"assoc":3})", crdt::RelativePosition{std::nullopt, std::nullopt, crdt::Id{5, 7}, 0}},
        {R"({"item":{"client":5,"clock":7},"assoc":-4})", crdt::RelativePosition{std::nullopt, std::nullopt, crdt::Id{5, 7}, -1}},
        {R"({"item":{"client":5,"clock":7},"assoc":-1.5})", crdt::RelativePosition{std::nullopt, std::nullopt, crdt::Id{5, 7}, 0}},
        {R"({"item":{"client":-5,"clock":7},"assoc":0})", std::nullopt},
        {R"({"item":{"client":5},"assoc":0})", std::nullopt},
        {R"({"item":{"client":5,"clock":1.0}})", std::nullopt},
        {R"({"tname":3})", std::nullopt},
        {R"([1])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(cursors::relative_from_json(Json::parse(c.json)), c.rpos);
    }
    // Written with the scope key first.
    EXPECT_EQ(cursors::relative_to_json({std::nullopt, std::nullopt, crdt::Id{uint64_t(1) << 54 | 9, 3}, -1}).dump(),
              R"({"item":{"client":9,"clock":3},"assoc":-1})");
    EXPECT_EQ(cursors::relative_to_json({crdt::Id{2, 4}, std::nullopt, std::nullopt, 0}).dump(),
              R"({"type":{"client":2,"clock":4},"assoc":0})");
    EXPECT_EQ(cursors::relative_to_json({std::nullopt, "default", std::nullopt, 0}).dump(), R"({"tname":"default","assoc":0})");
}

TEST(Cursors, PeersCursorsResolveOrDropOut) {
    Bound b(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"hello"}]}]})");
    collab::Presence presence(b.shared, Json{{"id", "me"}});
    // Peers' cursors arrive as JSON, so the positions are written out first and cursor_for_peer
    // has to parse them again.
    const Json head = cursors::relative_to_json(*b.to_relative({0, 4}));
    const Json anchor = cursors::relative_to_json(*b.to_relative({0, 1}));
    auto peer = [](std::optional<Json> cursor) { return collab::RemotePresence{1, "Ann", "#123456", std::move(cursor)}; };
    struct Case {
        std::optional<Json> cursor;
        std::optional<rich_text::RemoteCursor> expected;
    };
    // The head decides: without one there is no cursor, even if the anchor is good. An anchor that
    // is missing, or that names client 999, unknown to this document, falls back to the head,
    // which leaves a caret with no selection. In RemoteCursor the head comes before the anchor, so
    // {0, 4}, {0, 1} is a selection made backwards from 1 to 4 in field order only.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {Json{{"anchor", anchor}, {"head", head}}, rich_text::RemoteCursor{"Ann", "#123456", {0, 4}, {0, 1}}},
        {Json{{"head", head}}, rich_text::RemoteCursor{"Ann", "#123456", {0, 4}, {0, 4}}},
        {Json{{"head", head}, {"anchor", Json{{"item", {{"client", 999}, {"clock", 0}}}}}},
         rich_text::RemoteCursor{"Ann", "#123456", {0, 4}, {0, 4}}},
        {Json{{"anchor", anchor}}, std::nullopt},
        {Json::parse("7"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor ? c.cursor->dump() : "none");
        EXPECT_EQ(cursors::cursor_for_peer(peer(c.cursor), *b.shared.doc, b.flat(), b.blocks), c.expected);
    }
}

}  // namespace
