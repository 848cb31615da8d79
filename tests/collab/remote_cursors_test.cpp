/*
 * Checks that cursors tied to items of the shared document end up at the right block and offset in
 * an editor, and stay with their text when the document changes. A test fills the shared fragment
 * and the editor from the same JSON, turns offsets into relative positions, edits the fragment and
 * resolves the positions again. Editor content and fragment have to agree whenever positions are
 * converted, so each change to the fragment is copied into the editor first.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

#include "crdt/encoding.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/cursors.h"
#include "rich_text/collab/remote_cursors.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"

namespace {

using sdk::Json;
namespace collab = rich_text::collab;

std::string awareness_of(uint64_t client, uint32_t clock, const Json& state) {
    crdt::Encoder e;
    e.write_var_uint(1);
    e.write_var_uint(client);
    e.write_var_uint(clock);
    e.write_string(state.dump());
    return collab::base64::encode(e.take());
}

TEST(RemoteCursors, ReachTheEditorAndRedrawOnlyWhenChanged) {
    const Json doc = Json::parse(R"({"type":"doc","content":[
        {"type":"paragraph","content":[{"type":"text","text":"first"}]},
        {"type":"paragraph","content":[{"type":"text","text":"second"}]}]})");
    collab::SharedDoc shared = collab::new_doc(1);
    shared.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, shared.fragment, collab::schema::normalize_node(doc));
    });
    rich_text::RichEditor editor(rich_text::TextSize::Normal, true);
    editor.core().set_content(doc, "");
    collab::Presence presence(shared, Json{{"id", "me"}});

    const auto flat = collab::cursors::flatten_fragment(shared.fragment);
    const auto& blocks = editor.core().document.blocks;
    // Offsets 1 and 3 of the first block, passed in the opposite order to the one in which the
    // expected RemoteCursor below lists them.
    const Json cursor = collab::cursors::selection_to_json(
        {*collab::cursors::position_to_relative(flat, blocks, {0, 1}), *collab::cursors::position_to_relative(flat, blocks, {0, 3})});
    ASSERT_TRUE(presence.apply_remote(awareness_of(7, 1, {{"user", {{"name", "Ann"}, {"color", "#ff0000"}}}, {"cursor", cursor}}), 0));

    // Created after the setup, so only signals from here on are counted.
    QSignalSpy redraws(&editor, &rich_text::RichEditor::updated);
    collab::refresh_remote_cursors(editor, presence, *shared.doc);
    ASSERT_EQ(editor.remote_cursors().size(), 1u);
    EXPECT_EQ(editor.remote_cursors()[0], (rich_text::RemoteCursor{"Ann", "#ff0000", {0, 3}, {0, 1}}));
    EXPECT_EQ(redraws.count(), 1);

    // An edit in the block after the cursor changes nothing for it: no redraw.
    shared.doc->transact([&](crdt::Transaction& txn) {
        crdt::XmlText(crdt::XmlElement(shared.fragment.get(1)).get(0)).insert(txn, 0, "the ");
    });
    editor.core().set_content(collab::y_prosemirror::fragment_to_json(shared.fragment), "");
    // Drops the earlier redraw and any that set_content caused, so the count belongs to the
    // refresh alone.
    redraws.clear();
    collab::refresh_remote_cursors(editor, presence, *shared.doc);
    EXPECT_EQ(redraws.count(), 0);

    // The client falls silent and is removed: the editor is left with no cursors.
    ASSERT_TRUE(presence.remove_clients(collab::Presence::silence_limit_ns + 1));
    collab::refresh_remote_cursors(editor, presence, *shared.doc);
    EXPECT_TRUE(editor.remote_cursors().empty());
    EXPECT_EQ(redraws.count(), 1);
}

TEST(RemoteCursors, SelectionSurvivesAReplacementFromTheSharedDocument) {
    const Json doc = Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"hello world"}]}]})");
    collab::SharedDoc shared = collab::new_doc(1);
    shared.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, shared.fragment, collab::schema::normalize_node(doc));
    });
    rich_text::EditorCore core;
    core.set_content(doc, "");
    core.document.selection = {{0, 6}, {0, 11}};
    // Must be taken before the insertion, while the blocks and the shared document still hold the
    // same text.
    const auto relative = collab::cursors::selection_to_relative(*shared.doc, core.document.blocks, core.document.selection);
    ASSERT_TRUE(relative);
    // Someone types at the start.
    shared.doc->transact([&](crdt::Transaction& txn) {
        crdt::XmlText(crdt::XmlElement(shared.fragment.get(0)).get(0)).insert(txn, 0, "Oh, ");
    });
    core.replace_from_shared(collab::y_prosemirror::fragment_to_json(shared.fragment), relative, *shared.doc,
                             collab::cursors::relative_to_selection);
    EXPECT_EQ(core.document.blocks[0].text, "Oh, hello world");
    // Four characters were put in front, so "world" moves from 6 and 11 to 10 and 15.
    EXPECT_EQ(core.document.selection.anchor, (rich_text::TextPosition{0, 10}));
    EXPECT_EQ(core.document.selection.head, (rich_text::TextPosition{0, 15}));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt needs its application object before the tests create GUI objects, and it has to live
    // until the last test ends, so the program has its own main.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
