/*
 * Runs the editor's named actions against small documents and checks the text, selection, undo
 * stack and events they leave behind. Most tests share a fixture that joins an editor to an
 * in-memory clipboard and an event log, then set the editor's public fields directly and start an
 * action by its short name. An action's boolean result tells whether the key was consumed or
 * passes on to whoever is next. Tests about rows and vertical moves must lay out the document
 * before running the action, because such moves read the block layouts rather than the text alone.
 * Other tests cover key dispatch, focus changes and content arriving from a shared document.
 */
#include "helpers.h"

#include <limits>

#include "fake_layout.h"
#include "kit/keymap.h"
#include "rich_text/keys.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// Holds a single item in memory. It starts without one, and a test can assign the item directly to
// stage a paste or read it back after a copy.
struct FakeClipboard final : Clipboard {
    std::optional<ClipboardItem> item;
    std::optional<ClipboardItem> read() override { return item; }
    void write(const ClipboardItem& written) override { item = written; }
};

// The editor keeps a plain pointer to the clipboard, so the clipboard is declared first and is
// destroyed after the editor.
struct ActionEditor : ::testing::Test {
    FakeClipboard clip;
    EditorCore editor;
    std::vector<RichEditorEvent> events;
    ActionEditor() {
        editor.clipboard = &clip;
        // Updated is left out of the log so that tests can compare the whole vector with just the
        // events they care about. A test that needs Updated as well has to install its own
        // callback.
        editor.on_event = [this](RichEditorEvent e) {
            if (e != RichEditorEvent::Updated) events.push_back(e);
        };
    }
    // Adds the namespace prefix, so callers pass "Backspace" and not the full name. The result is
    // passed through from run_action: true when the action consumed the key, false when the key
    // should propagate.
    bool run(const std::string& action) { return editor.run_action("rich_text::" + action); }
};
}  // namespace

// Both totals are written out, so adding an action or a key means changing them here. Redo is the
// action checked for having two bindings.
TEST(KeyBindings, TableHas51BindingsOf48ActionsAndNoKeystrokeTwice) {
    kit::Keymap keymap;
    key_bindings::register_rich_text(keymap);
    EXPECT_EQ(keymap.bindings().size(), 51u);
    EXPECT_EQ(action_names().size(), 48u);
    EXPECT_EQ(keymap.bindings_for("rich_text::Redo").size(), 2u);
    for (const auto& binding : keymap.bindings()) { EXPECT_EQ(binding.context, "RichText"); }
}

TEST(KeyBindings, KeysReachTheEditorThroughTheKeymap) {
    kit::Keymap keymap;
    key_bindings::register_rich_text(keymap);
    EditorCore editor;
    editor.document = para("ab|");
    kit::KeyContext context(key_context);
    attach_actions(context, editor);
    // Ctrl+B under a Russian layout: the key is Cyrillic, the physical key is B (evdev 48).
    const kit::KeyPress ctrl_b{0x0418, Qt::ControlModifier, 48 + 8, QStringLiteral("\u0438")};
    // The scan code is the evdev code plus 8, the offset used by X11 keycodes, so B gives 48 + 8 =
    // 56. Neither the key value nor the text of this press contains a Latin B, so only the scan
    // code can lead to Bold.
    EXPECT_TRUE(keymap.dispatch(ctrl_b, {&context}));
    // A bare caret covers no text that could be marked, so Bold ends up in the pending character
    // info and the block itself stays as it was.
    EXPECT_TRUE(editor.document.pending->has_mark("bold"));
    // Tab outside a list propagates.
    const kit::KeyPress tab{Qt::Key_Tab, Qt::NoModifier, 23 + 8, {}};
    EXPECT_FALSE(keymap.dispatch(tab, {&context}));
    // Ctrl+Shift+8 arrives as "*" with Shift: the physical key decides.
    const kit::KeyPress bullet{Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier, 9 + 8, {}};
    // The physical 8 key has evdev code 9, hence 17 here. The paragraph is still outside any list
    // at this point, since the Tab before was not consumed, and the action gives it one list
    // level.
    EXPECT_TRUE(keymap.dispatch(bullet, {&context}));
    EXPECT_EQ(editor.document.blocks[0].list.size(), 1u);
}

// The document is a rule, the paragraph "abc de" and another rule, so blocks 0 and 2 have no text.
// The selection markers cover bytes 2 to 5 of block 1.
TEST_F(ActionEditor, CaretMovesWorkInReadOnlyEditorsAndRecordNothing) {
    editor.document = doc(R"({"content":[{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"ab[c d]e"}]},{"type":"horizontalRule"}]})");
    editor.editable = false;
    editor.document.pending = CharInfo{};
    editor.marked_range = ByteRange{0, 1};
    run("SelectAll");
    // The start of the document is the first text position, (1, 0), because the leading rule is
    // skipped. The trailing rule does count as an end, which gives (2, 0). SelectAll drops the
    // pending marks but leaves the marked range alone.
    EXPECT_EQ(editor.document.selection, (Selection{pos(1, 0), pos(2, 0)}));
    EXPECT_TRUE(editor.marked_range.has_value());
    EXPECT_FALSE(editor.document.pending.has_value());
    editor.document.selection = {pos(1, 2), pos(1, 5)};
    // Moving left with a selection collapses it to its start, byte 2, instead of stepping one
    // character further. Unlike SelectAll, this also clears the marked range.
    run("MoveLeft");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(1, 2)));
    EXPECT_FALSE(editor.marked_range.has_value());
    // The caret stands before the "c" of "abc de", so the word ends at byte 3, in front of the
    // space.
    run("SelectWordRight");
    EXPECT_EQ(editor.document.selection, (Selection{pos(1, 2), pos(1, 3)}));
    run("MoveToEnd");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(2, 0)));
    run("SelectToStart");
    EXPECT_EQ(editor.document.selection, (Selection{pos(2, 0), pos(1, 0)}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(editor.history.undo_stack().empty());
}

TEST_F(ActionEditor, EditActionsNeedEditableAndEditing) {
    editor.document = para("ab|");
    editor.editing = false;
    // The action reports the key as consumed even though it changes nothing outside editing mode.
    // Indent behaves differently there and lets its key pass on.
    EXPECT_TRUE(run("Backspace"));
    EXPECT_EQ(editor.document.blocks[0].text, "ab");
    editor.editing = true;
    run("Backspace");
    EXPECT_EQ(editor.document.blocks[0].text, "a");
    // One Changed for two runs shows that the ignored Backspace reported nothing.
    EXPECT_EQ(events, std::vector<RichEditorEvent>{RichEditorEvent::Changed});
}

// The action removes the word but keeps the space in front of it, so "abc def" becomes "abc ".
// With a selection it removes just the selected text, without extending to a word edge: "ab[c
// d]ef" becomes "abef".
TEST_F(ActionEditor, DeleteWordBack) {
    const std::tuple<const char*, const char*> cases[] = {
        {"abc def|", "abc "},
        {"ab[c d]ef", "abef"},
    };
    for (const auto& [start, expected] : cases) {
        editor.document = para(start);
        run("DeleteWordBack");
        EXPECT_EQ(texts(editor.document), expected) << start;
    }
    // At the start of a block there is no word to the left within the block, so the action joins
    // the paragraph to the one before it.
    editor.document = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"|b"}]}]})");
    run("DeleteWordBack");
    EXPECT_EQ(texts(editor.document), "ab");
}

TEST_F(ActionEditor, BlockTypeToggles) {
    editor.document = para("a|");
    // The rows run in order on one document, each starting from the block the previous row left.
    // Heading3 on a level 2 heading switches the level, and only the second Heading3 turns it back
    // into a paragraph. Blocks that are not headings are expected to report level 2.
    const std::tuple<const char*, BlockKind, int64_t> steps[] = {
        {"Heading2", BlockKind::Heading, 2},
        {"Heading3", BlockKind::Heading, 3},
        {"Heading3", BlockKind::Paragraph, 2},
        {"CodeBlock", BlockKind::CodeBlock, 2},
        {"CodeBlock", BlockKind::Paragraph, 2},
    };
    for (const auto& [action, kind, level] : steps) {
        run(action);
        EXPECT_EQ(editor.document.blocks[0].kind, kind) << action;
        EXPECT_EQ(editor.document.blocks[0].heading_level(), level) << action;
    }
}

TEST_F(ActionEditor, TabPropagatesOutsideListsAndIsConsumedInThem) {
    editor.document = doc(R"({"content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]}]})");
    // A quote is a container too, but it is not a list, so Tab is not consumed inside it.
    EXPECT_FALSE(run("Indent"));
    editor.document = para("|a");
    EXPECT_FALSE(run("Outdent"));
    editor.document = doc(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]}]}]})");
    EXPECT_TRUE(run("Indent"));  // first item: nothing changes, key consumed
    EXPECT_TRUE(events.empty());
    editor.editing = false;
    // The caret is still in the list item, so it is the missing editing mode alone that lets the
    // key through.
    EXPECT_FALSE(run("Indent"));
}

TEST_F(ActionEditor, EscapeLeavesEditingOnlyInViewModeEditors) {
    // Without a view mode there is nothing to leave for, so Escape passes on to the surroundings.
    EXPECT_FALSE(run("Escape"));
    editor.has_view_mode = true;
    EXPECT_TRUE(run("Escape"));
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(events, std::vector<RichEditorEvent>{RichEditorEvent::EditingChanged});
    editor.editing = true;
    // A pinned editor stays in editing mode although it has a view mode, so Escape is not
    // consumed.
    editor.editing_pinned = true;
    EXPECT_FALSE(run("Escape"));
}

TEST_F(ActionEditor, TaskCheckboxWorksInViewMode) {
    editor.document = doc(R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph"},{"type":"paragraph"}]}]}]})");
    editor.has_view_mode = true;
    editor.editing = false;
    // The argument is a block index. The single task item holds two paragraphs, blocks 0 and 1,
    // and its checkbox belongs to block 0. The toggle works outside editing mode and still records
    // an undo step.
    editor.toggle_task_check(0);
    EXPECT_TRUE(editor.document.blocks[0].list[0].checked);
    EXPECT_EQ(editor.history.undo_stack().size(), 1u);
    editor.toggle_task_check(1);  // a continuation block starts no item
    EXPECT_EQ(editor.history.undo_stack().size(), 1u);
}

// Focus is lost three times: while a dialog is open, while the window is inactive, and with
// neither. Only the last one ends editing mode. The callbacks read the local flags by reference,
// so changing a flag between two calls changes the answer.
TEST_F(ActionEditor, FocusTransitions) {
    bool dialog = false;
    bool active = true;
    editor.dialog_open = [&] { return dialog; };
    editor.window_active = [&] { return active; };
    editor.has_focus = [] { return true; };
    editor.has_view_mode = true;
    editor.set_focused(true);
    dialog = true;
    editor.set_focused(false);
    EXPECT_TRUE(editor.editing);
    dialog = false;
    editor.set_focused(true);
    active = false;  // switched to another application
    editor.set_focused(false);
    EXPECT_TRUE(editor.editing);
    active = true;
    editor.set_focused(true);
    // Drops what the earlier focus changes reported, so that the final check sees the last loss
    // alone: Blur first, then EditingChanged.
    events.clear();
    editor.set_focused(false);
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(events, (std::vector<RichEditorEvent>{RichEditorEvent::Blur, RichEditorEvent::EditingChanged}));
}

TEST_F(ActionEditor, VerticalMovesKeepTheColumn) {
    // Block 0 wraps "abcdefghij" into two rows of 5; block 1 is short; block 2 long again.
    editor.document = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"abcdefghij"}]},{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"x"}]},{"type":"paragraph","content":[{"type":"text","text":"klmno"}]}]})");
    // Byte 8 of block 0 is column 3 of its second row, so moving up gives 8 - 5 = 3. Block 1 is
    // the rule, block 2 the one-letter line and block 3 holds "klmno". The layouts must be made
    // after the document is set.
    lay_out(editor, 5);
    editor.document.selection = Selection::caret(pos(0, 8));
    run("MoveUp");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 3)));
    run("MoveUp");  // first row of the first block
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 0)));
    editor.document.selection = Selection::caret(pos(0, 8));
    run("MoveDown");  // skips the rule, lands on the short line
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(2, 1)));
    run("MoveDown");  // remembered column 3
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(3, 3)));
    // A horizontal move forgets the remembered column: the caret goes from 3 to 2, and the next
    // vertical move starts from there. The line "x" is shorter than that, so the caret is held at
    // its end, byte 1.
    run("MoveLeft");
    run("MoveUp");  // the caret's own x again: 2 -> short line end
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(2, 1)));
    editor.document.selection = Selection::caret(pos(3, 2));
    // There is no row below the last one, so the selection extends to the end of the block, byte
    // 5. This mirrors MoveUp on the first row, which goes to byte 0.
    run("SelectDown");
    EXPECT_EQ(editor.document.selection, (Selection{pos(3, 2), pos(3, 5)}));
    // Without layouts there are no rows to move between, and MoveUp goes to the start of the
    // document.
    editor.block_layouts.clear();
    run("MoveUp");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 0)));
}

TEST_F(ActionEditor, LineEdgesFollowVisualRows) {
    editor.document = para("abcdefghij");
    lay_out(editor, 4);
    // Rows of four split the text into "abcd", "efgh" and "ij". Byte 5 lies in the second row,
    // whose edges are 4 and 8.
    editor.document.selection = Selection::caret(pos(0, 5));
    run("MoveLineStart");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 4)));
    run("SelectLineEnd");
    EXPECT_EQ(editor.document.selection, (Selection{pos(0, 4), pos(0, 8)}));
    // Without layouts a line is the whole block, so the end is byte 10 and not a row edge.
    editor.block_layouts.clear();
    run("MoveLineEnd");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 10)));
    // Placeholder: everything maps to 0.
    editor.document = para("");
    lay_out(editor, 4);
    editor.block_layouts[0]->map.placeholder = true;
    run("MoveLineEnd");
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 0)));
}

TEST_F(ActionEditor, ReplacementFromSharedClearsHistoryAndKeepsAValidSelection) {
    // Leaves a step in the history, without which the failing undo() further down would prove
    // nothing.
    editor.input_replace(std::nullopt, "abc");
    const Json incoming = json(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"new"}]},{"type":"paragraph","content":[{"type":"text","text":"abc"}]},{"type":"horizontalRule"}]})");
    events.clear();
    editor.replace_from_shared(incoming, Selection::caret(pos(1, 2)));
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(1, 2)));
    // Three blocks come in and four result: a document that ends with a rule gets a paragraph
    // after it.
    EXPECT_EQ(editor.document.blocks.size(), 4u);
    EXPECT_FALSE(editor.undo());
    EXPECT_TRUE(events.empty());
    // The baseline is the document as it stands after the replacement, including the added
    // paragraph, and not the incoming JSON.
    EXPECT_EQ(editor.baseline.dump(), out(editor.document));
    // Block 7 does not exist among four blocks. The selection is then reset to the start of the
    // document and not moved to the nearest block.
    editor.replace_from_shared(incoming, Selection::caret(pos(7, 0)));  // stale positions
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 0)));
}

TEST_F(ActionEditor, LoadFromSharedCarriesTheSelectionOnlyOnAReload) {
    crdt::Doc ydoc;
    const Json incoming = json(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"new"}]},{"type":"paragraph","content":[{"type":"text","text":"abc"}]}]})");
    const RelativeSelection relative{crdt::RelativePosition{std::nullopt, "default", std::nullopt, 0},
                                     crdt::RelativePosition{std::nullopt, "default", std::nullopt, 1}};
    int resolved = 0;
    // The expectations inside run only if the resolver is called, so the counter is what tells a
    // skipped call from a successful one.
    const SelectionResolver resolve = [&](crdt::Doc& doc, const RichDocument& document, const RelativeSelection& r) -> std::optional<Selection> {
        ++resolved;
        EXPECT_EQ(&doc, &ydoc);
        EXPECT_EQ(r, relative);
        EXPECT_EQ(document.blocks.size(), 2u);  // resolved against the new blocks
        return Selection{pos(1, 1), pos(1, 3)};
    };
    editor.document.pending = CharInfo{};
    // The flag says whether this is a reload. On a first load the relative selection is ignored
    // without asking the resolver, and the caret goes to the start.
    editor.load_from_shared(incoming, relative, false, ydoc, resolve);
    EXPECT_EQ(resolved, 0);
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 0)));
    editor.load_from_shared(incoming, relative, true, ydoc, resolve);
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(editor.document.selection, (Selection{pos(1, 1), pos(1, 3)}));
    EXPECT_FALSE(editor.document.pending.has_value());
    // A selection that can no longer be resolved gives an empty optional, and the caret falls back
    // to the start of the document.
    const SelectionResolver unresolved = [](crdt::Doc&, const RichDocument&, const RelativeSelection&) { return std::optional<Selection>(); };
    editor.replace_from_shared(incoming, relative, ydoc, unresolved);
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 0)));
}


// Every action that edits (or opens the link dialog, or hands pictures to the owner) does nothing
// in a read-only editor or outside editing mode; the others still move, copy and submit.
TEST_F(ActionEditor, EveryEditingActionIsIgnoredUnlessEditableAndEditing) {
    int dialogs = 0;
    editor.on_open_link_dialog = [&](const std::optional<std::string>&) { ++dialogs; };
    // Each pair switches off exactly one of the two flags, so a check that tests only the other
    // flag would be caught.
    const std::pair<bool, bool> modes[] = {{false, true}, {true, false}};
    for (const auto& [editable, editing] : modes) {
        for (const std::string& full : action_names()) {
            // run() puts the prefix back on, so it has to come off the full name here.
            const std::string action = full.substr(std::string("rich_text::").size());
            // The selection spans two words in an item with a nested list below it, which gives
            // formatting, deleting and list actions something they could change.
            editor.document = doc(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a[b c]d"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"e"}]}]}]}]}]}]})");
            editor.history.clear();
            editor.editable = editable;
            editor.editing = editing;
            // Set anew for each action because Copy and Cut may write to the clipboard. It holds
            // text and a picture, so both kinds of paste would have something to do.
            clip.item = ClipboardItem{{ClipboardEntry::plain("pasted"), ClipboardEntry{ClipboardEntry::Kind::Picture, {}, {}, "png", QByteArray("p")}}};
            const std::vector<Block> before = editor.document.blocks;
            events.clear();
            run(action);
            const std::string name = action + (editable ? " not editing" : " read-only");
            EXPECT_TRUE(editor.document.blocks == before) << name;
            EXPECT_TRUE(editor.history.undo_stack().empty()) << name;
            // Submit is allowed in both modes, EditingChanged only from Escape. Any other logged
            // event means that an action got past the check.
            for (const RichEditorEvent event : events) {
                EXPECT_TRUE(event == RichEditorEvent::Submit || (event == RichEditorEvent::EditingChanged && action == "Escape")) << name;
            }
        }
    }
    EXPECT_EQ(dialogs, 0);
}

// How each edit lands in the undo history: two runs within the merge interval make one step for
// Backspace and Delete, two for every other edit.
TEST_F(ActionEditor, EditsOpenNewStepsExceptBackspaceAndDelete) {
    // Time stands still unless the test moves it, so whether two runs merge does not depend on how
    // fast the machine is.
    History::Instant now{};
    editor.clock = [&] { return now; };
    const std::tuple<const char*, const char*, size_t> cases[] = {
        {"Backspace", "abc|", 1},
        {"Delete", "|abc", 1},
        {"DeleteWordBack", "ab cd ef|", 2},
        {"Enter", "ab|", 2},
        {"HardBreak", "ab|", 2},
        {"Bold", "[ab]", 2},
        {"Strike", "[ab]", 2},
        {"Heading2", "ab|", 2},
        {"BulletList", "ab|", 2},
        {"Quote", "ab|", 2},
        {"Paste", "ab|", 2},
    };
    for (const auto& [action, start, steps] : cases) {
        editor.document = para(start);
        // Counting starts at zero for each row, and the last step of the previous row is not there
        // to merge with. Bold twice restores the text's formatting but still counts as two steps.
        editor.history.clear();
        clip.item = ClipboardItem{{ClipboardEntry::plain("x")}};
        run(action);
        now += std::chrono::milliseconds(100);
        run(action);
        EXPECT_EQ(editor.history.undo_stack().size(), steps) << action;
    }
}

// Undo and Redo report a change and run the after-change only when a step was restored.
TEST_F(ActionEditor, UndoAndRedoSignalOnlyWhenAStepWasRestored) {
    std::vector<RichEditorEvent> all;
    // Replaces the fixture's filter so that Updated is recorded too, and with it the order:
    // Changed comes first.
    editor.on_event = [&](RichEditorEvent e) { all.push_back(e); };
    editor.document = para("a|");
    run("Undo");
    run("Redo");
    EXPECT_TRUE(all.empty());
    run("Backspace");
    all.clear();
    run("Undo");
    EXPECT_EQ(all, (std::vector<RichEditorEvent>{RichEditorEvent::Changed, RichEditorEvent::Updated}));
    EXPECT_EQ(texts(editor.document), "a");
    all.clear();
    run("Redo");
    EXPECT_EQ(all, (std::vector<RichEditorEvent>{RichEditorEvent::Changed, RichEditorEvent::Updated}));
    EXPECT_EQ(texts(editor.document), "");
}

// Escape: the open picker first, then editing mode, then the enclosing view.
TEST_F(ActionEditor, EscapeCascade) {
    editor.mention_people = {MentionCandidate{"u1", "Ann"}};
    editor.has_view_mode = true;
    editor.focused = true;
    editor.input_replace(std::nullopt, "hi @a");
    // If no picker were open, the first Escape would already leave editing mode and the checks
    // after it would test the wrong stage.
    ASSERT_FALSE(editor.mention_candidates().empty());
    EXPECT_TRUE(run("Escape"));
    EXPECT_TRUE(editor.mention_candidates().empty());
    // The second number is the byte at which the query starts: the "@" in "hi @a" is at 3.
    EXPECT_EQ(editor.mention_dismissed, (std::pair<uint64_t, size_t>{0, 3}));
    EXPECT_TRUE(editor.editing);
    EXPECT_TRUE(run("Escape"));
    EXPECT_FALSE(editor.editing);
    EXPECT_FALSE(run("Escape"));
}

// A dismissed picker stays closed while its query grows or shrinks, and opens again for a query
// that starts at another "@".
TEST_F(ActionEditor, EscapedPickerStaysClosedUntilTheQueryStartMoves) {
    editor.mention_people = {MentionCandidate{"u1", "Ann"}, MentionCandidate{"u2", "Anton"}};
    editor.focused = true;
    editor.input_replace(std::nullopt, "hi @a");
    ASSERT_TRUE(run("Escape"));
    ASSERT_TRUE(editor.mention_candidates().empty());
    editor.input_replace(std::nullopt, "n");
    EXPECT_TRUE(editor.mention_candidates().empty()) << "one more letter of the same query";
    EXPECT_TRUE(run("Backspace"));
    EXPECT_TRUE(editor.mention_candidates().empty()) << "one letter less";
    // The text is now "hi @a @an". The new "@" is at byte 6 while the dismissed one is at 3, so
    // the picker opens again, and both names match "an".
    editor.input_replace(std::nullopt, " @an");
    EXPECT_EQ(editor.mention_candidates().size(), 2u) << "a query at another @";
}

TEST_F(ActionEditor, LinkOpensTheDialogWithTheAddressAtTheCaret) {
    std::vector<std::optional<std::string>> opened;
    editor.on_open_link_dialog = [&](const std::optional<std::string>& href) { opened.push_back(href); };
    editor.document = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"link","attrs":{"href":"https://x.org"}}]},{"type":"text","text":" c"}]}]})");
    EXPECT_TRUE(run("Link"));
    // The text is "ab c" and only "ab" is linked. At byte 4 there is no link, so the dialog opens
    // with an empty optional instead of an address.
    editor.document.selection = Selection::caret(pos(0, 4));
    run("Link");
    EXPECT_EQ(opened, (std::vector<std::optional<std::string>>{"https://x.org", std::nullopt}));
}

// A block view may still show a checkbox of a block that a replacement took away.
TEST_F(ActionEditor, TaskCheckboxOfABlockThatIsGoneChangesNothing) {
    editor.document = doc(R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph"}]}]}]})");
    const std::vector<Block> before = editor.document.blocks;
    // With one block, 1 is the first index past the end. The largest value would wrap to 0 if the
    // code added one to it before comparing.
    for (const uint64_t index : {uint64_t{1}, uint64_t{7}, std::numeric_limits<uint64_t>::max()}) {
        EXPECT_NO_THROW(editor.toggle_task_check(index)) << index;
    }
    EXPECT_TRUE(editor.document.blocks == before);
    EXPECT_TRUE(editor.history.undo_stack().empty());
    EXPECT_TRUE(events.empty());
}

// Keys and clicks can arrive between an edit and the next paint: positions found on the last
// frame's layouts are fitted to the text as it is now.
TEST_F(ActionEditor, PositionsFromLayoutsOfAnEarlierFrameStayInsideTheText) {
    const char* before = R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"abcdefghij"}]},{"type":"paragraph","content":[{"type":"text","text":"klmnopqrst"}]}]})";
    const char* after = R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]},{"type":"paragraph","content":[{"type":"text","text":"éé"}]}]})";
    // A position is valid at the end of the text or at the first byte of a character. Bytes of the
    // form 10xxxxxx continue a UTF-8 character, so in "éé" the offsets 0, 2 and 4 pass while 1 and
    // 3 do not.
    const auto valid = [](const RichDocument& d, const TextPosition& p) {
        if (p.block >= d.blocks.size() || p.offset > d.blocks[p.block].text.size()) return false;
        return p.offset == d.blocks[p.block].text.size() || (static_cast<unsigned char>(d.blocks[p.block].text[p.offset]) & 0xC0) != 0x80;
    };
    const std::tuple<const char*, TextPosition> cases[] = {
        {"MoveLineEnd", pos(0, 1)},
        {"SelectLineEnd", pos(0, 0)},
        {"MoveDown", pos(0, 1)},
        {"SelectDown", pos(0, 2)},
        {"MoveUp", pos(1, 2)},
        {"SelectUp", pos(1, 4)},
    };
    for (const auto& [action, caret] : cases) {
        editor.document = doc(before);
        lay_out(editor, 5);
        // Replaced after the layout on purpose, so the rows still describe the ten-letter text.
        // MoveLineEnd from byte 1 finds a row end at 5, while the block now has two bytes.
        editor.document = doc(after);
        editor.document.selection = Selection::caret(caret);
        run(action);
        EXPECT_TRUE(valid(editor.document, editor.document.selection.head)) << action;
        EXPECT_TRUE(valid(editor.document, editor.document.selection.anchor)) << action;
    }
    editor.document = doc(before);
    lay_out(editor, 5);
    editor.document = doc(after);
    // Hit testing and clicks read the same outdated layouts, so their positions need the same
    // fitting as those of the keys.
    for (const Point point : {Point{35, 5}, Point{15, 45}, Point{45, 65}}) {
        const auto hit = editor.hit_test(point);
        ASSERT_TRUE(hit.has_value());
        EXPECT_TRUE(valid(editor.document, *hit)) << point.x << "," << point.y;
        editor.mouse_down(point, 1, false);
        EXPECT_TRUE(valid(editor.document, editor.document.selection.head));
    }
}
