/*
 * Drives the editor the way a platform view does, through text input calls in UTF-16 units and
 * mouse events in pixels, and checks the resulting document and selection. The document counts in
 * bytes, so many cases use a text where the two units differ. Mouse and bounds tests need lay_out
 * after the document is set, because points are resolved through the block layouts. With
 * characters 10 px wide and rows 20 px high, each expected offset follows from the coordinates.
 */
#include "helpers.h"

#include "fake_layout.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// The literal is split because "b" is a hex digit and would otherwise be read as part of the \x80
// escape. The emoji takes bytes 1 to 4 and units 1 and 2.
const std::string emoji_text = "a\xF0\x9F\x98\x80" "b";  // 6 bytes, 4 UTF-16 units

// Time stands still unless a test moves now, and opened collects the addresses the editor asks to
// open, so nothing is really launched.
struct InputEditor : ::testing::Test {
    EditorCore editor;
    History::Instant now{};
    std::vector<std::string> opened;
    InputEditor() {
        editor.clock = [this] { return now; };
        editor.on_open_url = [this](const std::string& url) { opened.push_back(url); };
    }
};
}  // namespace

TEST(Utf16, OffsetsMapOntoCharacterBoundaries) {
    // Unit 2 falls inside the surrogate pair and moves forward to byte 5, the end of the emoji.
    // Values past the end stop at the text's length.
    const std::pair<size_t, size_t> to_bytes[] = {{0, 0}, {1, 1}, {2, 5}, {3, 5}, {4, 6}, {10, 6}};
    for (const auto& [units, bytes] : to_bytes) { EXPECT_EQ(byte_from_utf16(emoji_text, units), bytes) << units; }
    const std::pair<size_t, size_t> to_units[] = {{0, 0}, {1, 1}, {5, 3}, {6, 4}, {99, 4}};
    for (const auto& [bytes, units] : to_units) { EXPECT_EQ(utf16_from_byte(emoji_text, bytes), units) << bytes; }
}

TEST_F(InputEditor, TextInRangeReportsTheRangeUsed) {
    editor.document = para(emoji_text);
    // A range that ends inside the emoji widens to take it whole, {1, 2} becoming {1, 3}, and one
    // past the end is cut to {0, 4}. The reported range tells the caller which units the text
    // covers.
    const std::tuple<Utf16Range, std::string, Utf16Range> cases[] = {
        {{1, 3}, "\xF0\x9F\x98\x80", {1, 3}},
        {{1, 2}, "\xF0\x9F\x98\x80", {1, 3}},
        {{0, 10}, emoji_text, {0, 4}},
    };
    for (const auto& [range, text, used] : cases) {
        Utf16Range reported;
        EXPECT_EQ(editor.input_text_in_range(range, &reported), text);
        EXPECT_EQ(reported, used);
    }
}

TEST_F(InputEditor, SelectedRangeSeesOnlyTheCaretBlock) {
    editor.document = doc(R"({"content":[{"type":"paragraph"},{"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"ab"}]},{"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"xyz"}]}]})");
    editor.document.selection = {pos(2, 1), pos(4, 2)};
    // The head is in block 4, so the part of the selection in earlier blocks is left out and an
    // empty range at the head remains.
    EXPECT_EQ(editor.input_selected_range(), (Utf16Selection{{2, 2}, false}));
    editor.document = para(emoji_text);
    editor.document.selection = {pos(0, 6), pos(0, 1)};
    // Bytes 1 to 6 are units 1 to 4, and the flag is true because the head comes before the
    // anchor.
    EXPECT_EQ(editor.input_selected_range(), (Utf16Selection{{1, 4}, true}));
}

TEST_F(InputEditor, CompositionIsReplacedByTheCommitAndMergesWithTyping) {
    editor.input_replace(std::nullopt, "x");
    now += std::chrono::milliseconds(300);
    // The last range is the selection inside the composed text, not in the block: 2 there is
    // offset 1 + 2 = 3 in "xni".
    editor.input_replace_and_mark(std::nullopt, "ni", Utf16Range{2, 2});
    EXPECT_EQ(editor.input_marked_range(), (Utf16Range{1, 3}));
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 3)));
    now += std::chrono::milliseconds(300);
    // With no range given, the commit takes the place of the marked "ni" and does not go in beside
    // it.
    editor.input_replace(std::nullopt, "你");
    EXPECT_EQ(editor.document.blocks[0].text, "x你");
    EXPECT_FALSE(editor.marked_range.has_value());
    // Each pause is 300 ms, so typing, composition and commit share one step, and a single undo
    // removes them all.
    EXPECT_EQ(editor.history.undo_stack().size(), 1u);
    editor.undo();
    EXPECT_EQ(editor.document.blocks[0].text, "");
}

TEST_F(InputEditor, ComposedLineFeedStaysInOneBlockButACommitSplits) {
    editor.input_replace_and_mark(std::nullopt, "a\nb", std::nullopt);
    EXPECT_EQ(editor.document.blocks.size(), 1u);
    // The result holds "a" and "b" once each, which shows that the composed text was replaced
    // before the split.
    editor.input_replace(std::nullopt, "a\nb");
    EXPECT_EQ(texts(editor.document), "a / b");
}

TEST_F(InputEditor, ReadOnlyEditorIgnoresTypedAndComposedText) {
    editor.document = para("hello");
    editor.document.selection = Selection::caret(pos(0, 2));
    editor.editable = false;
    editor.input_replace(Utf16Range{0, 4}, "a");
    editor.input_replace_and_mark(Utf16Range{1, 3}, "b", std::nullopt);
    EXPECT_EQ(editor.document.blocks[0].text, "hello");
    // Neither the selection nor the composition moves in an editor that takes no input.
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 2)));
    EXPECT_FALSE(editor.marked_range.has_value());
    // A composition under way when the editor stopped taking input ends; its text stays.
    editor.editable = true;
    // With no earlier composition the text goes in at the caret, byte 2, between "he" and "llo".
    editor.input_replace_and_mark(std::nullopt, "xy", std::nullopt);
    editor.editable = false;
    editor.input_replace_and_mark(std::nullopt, "", std::nullopt);
    EXPECT_FALSE(editor.marked_range.has_value());
    EXPECT_EQ(editor.document.blocks[0].text, "hexyllo");
}

TEST_F(InputEditor, ReplaceWithARangeReplacesThoseUnits) {
    // The caret stands at the end, so the result shows that an explicit range takes precedence
    // over it. Units 1 to 3 are bytes 1 to 5, the whole emoji.
    editor.document = para(emoji_text + "|");
    editor.input_replace(Utf16Range{1, 3}, "!");
    EXPECT_EQ(editor.document.blocks[0].text, "a!b");
}

TEST_F(InputEditor, HitTestingAcrossBlocksAndChips) {
    editor.document = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"abcdefghij"}]},{"type":"paragraph","content":[{"type":"text","text":"x"},{"type":"mention","attrs":{"id":"1","label":"Bob"}},{"type":"text","text":"yz"}]}]})");
    lay_out(editor, 5);  // block 0: rows y 0..40; block 1 ("x@Bobyz") y 50..90
    // The y of 45 is 5 px from both blocks, and the tie goes to the upper one, where x 500 stops
    // at the row's end. At {12, 300} the last row "yz" gives display offset 5 + 1 = 6, which is
    // document offset 6 + 3 - 4 = 5. Points within the label snap to one side of the chip, never
    // into it.
    const std::pair<Point, std::optional<TextPosition>> cases[] = {
        {{12, 5}, pos(0, 1)},
        {{12, 25}, pos(0, 6)},     // second visual row
        {{500, 45}, pos(0, 10)},   // gap, nearer the upper block
        {{12, 300}, pos(1, 5)},    // below the last block: its last row
        {{20, 55}, pos(1, 1)},     // first half of the chip label "@Bob"
        {{30, 55}, pos(1, 4)},     // second half
        {{0, 75}, pos(1, 4)},      // after the chip: display 5 -> document 5 + 3 - 4
    };
    for (const auto& [point, expected] : cases) { EXPECT_EQ(editor.hit_test(point), expected) << point.x << "," << point.y; }
    EXPECT_EQ(editor.input_index_for_point({12, 5}), 1u);
    editor.block_layouts.clear();
    // Without layouts there is nothing to measure against, so no position is returned.
    EXPECT_EQ(editor.hit_test({0, 0}), std::nullopt);
}

TEST_F(InputEditor, ClicksSelectCaretWordAndBlock) {
    editor.document = para("abc def");
    lay_out(editor, 40);
    // x 52 is column 5, inside "def", so the double click selects bytes 4 to 7.
    editor.mouse_down({52, 5}, 2, false);
    EXPECT_EQ(editor.document.selection, (Selection{pos(0, 4), pos(0, 7)}));
    editor.mouse_up({52, 5});
    editor.mouse_down({12, 5}, 3, false);
    EXPECT_EQ(editor.document.selection, (Selection{pos(0, 0), pos(0, 7)}));
    // Dragging after a triple click moves the head by characters, to 32 / 10 = 3, while the anchor
    // stays at the block's start.
    editor.mouse_drag({32, 5});
    EXPECT_EQ(editor.document.selection, (Selection{pos(0, 0), pos(0, 3)}));
    editor.mouse_up({32, 5});
    editor.mouse_down({12, 5}, 1, false);
    editor.mouse_up({12, 5});
    // The last argument extends the selection: the anchor stays at 1 from the click before, and
    // only the head moves.
    editor.mouse_down({52, 5}, 1, true);
    EXPECT_EQ(editor.document.selection, (Selection{pos(0, 1), pos(0, 5)}));
}

TEST_F(InputEditor, LinksOpenOnAPlainClickWithSafeSchemesOnly) {
    // The raw string needs its own delimiter because the text alert(1)" contains the sequence that
    // would end a plain one.
    editor.document = doc(R"x({"content":[{"type":"paragraph","content":[
        {"type":"text","text":"aa","marks":[{"type":"link","attrs":{"href":"https://x.y"}}]},
        {"type":"text","text":"bb","marks":[{"type":"link","attrs":{"href":"javascript:alert(1)"}}]},
        {"type":"text","text":"cc","marks":[{"type":"link","attrs":{"href":"mailto:a@b.c"}}]},
        {"type":"text","text":"dd","marks":[{"type":"link","attrs":{"href":"file:///etc/passwd"}}]}]}]})x");
    lay_out(editor, 40);
    // A negative release_x means the button is released where it was pressed.
    auto click = [&](float x, float release_x = -1) {
        editor.mouse_down({x, 5}, 1, false);
        editor.mouse_up({release_x < 0 ? x : release_x, 5});
    };
    // Each label is two characters, 20 px wide, so the four clicks land on the four links in turn.
    // Only the https and mailto addresses reach on_open_url.
    click(5);
    click(25);
    click(45);
    click(65);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://x.y", "mailto:a@b.c"}));
    opened.clear();
    click(5, 45);  // released over another link
    editor.mouse_down({5, 5}, 1, false);
    editor.mouse_drag({15, 5});
    // The release is back at the pressed point, so it is the drag in between that stops the link
    // from opening.
    editor.mouse_up({5, 5});  // dragged a selection
    editor.mouse_down({5, 5}, 2, false);
    editor.mouse_up({5, 5});
    EXPECT_TRUE(opened.empty());
    editor.hover({5, 5});
    EXPECT_TRUE(editor.link_hovered);
    // x 300 lies beyond the 80 px of text, so no link is under the pointer.
    editor.hover({300, 5});
    EXPECT_FALSE(editor.link_hovered);
}

TEST_F(InputEditor, PressOnABlankViewModeEditorEntersEditing) {
    editor.has_view_mode = true;
    editor.editing = false;
    lay_out(editor, 10);
    editor.mouse_down({0, 0}, 1, false);
    EXPECT_TRUE(editor.editing);
    // Only empty paragraphs are blank: text, even of spaces alone, is there to be read.
    for (const char* text : {"text", "   "}) {
        editor.editing = false;
        editor.document = para(text);
        // The document has just been replaced, so the layouts must be rebuilt before the press.
        lay_out(editor, 10);
        editor.mouse_down({0, 0}, 1, false);
        EXPECT_FALSE(editor.editing) << '"' << text << '"';
    }
}

TEST_F(InputEditor, BoundsForRange) {
    editor.document = para("abcdef");
    lay_out(editor, 4);
    // The range runs from x 10 to x 30 on the first row.
    EXPECT_EQ(editor.input_bounds_for_range({1, 3}).value().width, 20);
    // With 4 columns, offset 3 is at x 30 on the first row and offset 5 at x 10 on the second. The
    // width is then 0 and the height that of one row.
    const Rect across = editor.input_bounds_for_range({3, 5}).value();  // end on the next row
    EXPECT_EQ(across.width, 0);
    EXPECT_EQ(across.height, 20);
}
