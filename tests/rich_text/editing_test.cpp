/*
 * Checks how a rich text document changes under typing, Enter, Backspace, Delete and caret steps,
 * and what the editor around it does with malformed bytes. The larger tests are tables: each row's
 * JSON is loaded into a new document, one operation runs, and the JSON written back is compared
 * with the expected text. In the input, "|" marks the caret and "[" and "]" the ends of a
 * selection; they are not part of the text. Positions are a block index and a byte offset within
 * that block's text, and rules, opaque blocks and single list items each count as one block.
 */
#include "helpers.h"

#include <functional>

#include "rich_text/editor.h"
#include "rich_text/unicode.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// The caret sits inside one bold run, so text typed with the same marks must merge into that run:
// the expected output has a single "axb" node, not three.
const char* bold_ab = R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"bold"}]}]}]})";
}

// Each row types one string at the caret or over the selection. The marks of the new text come
// from its surroundings, except that a link is not continued and a chip hands on no node.
TEST(Editing, TypedTextTakesTheCaretStyle) {
    struct Case {
        const char* name;
        const char* doc;
        const char* typed;
        // Compared as dumped text, so the order of keys counts as well as their values.
        const char* expected;
    };
    // A line feed inside typed text acts as Enter: "x\ny" at "a|b" in a heading leaves "ax" in the
    // heading and puts "yb" in a paragraph. In a code block the first line feed is kept as text; a
    // second one right after it leaves the block and takes the first away, so "b\n\nc" ends as
    // code "ab" and paragraph "c". When "x" replaces bold "[ab]" before a plain "c" it is bold,
    // because the style is read while the selected text still exists.
    const Case cases[] = {
        {"after bold continues bold", bold_ab, "x",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"axb","marks":[{"type":"bold"}]}]}]})"},
        {"at block start takes the first character's style",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|a","marks":[{"type":"italic"}]},{"type":"text","text":"b"}]}]})", "x",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"xa","marks":[{"type":"italic"}]},{"type":"text","text":"b"}]}]})"},
        {"after a link is not linked",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|","marks":[{"type":"link","attrs":{"href":"h"}}]}]}]})", "x",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"link","attrs":{"href":"h"}}]},{"type":"text","text":"x"}]}]})"},
        {"after a chip takes its marks, not its node",
         R"({"content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"|"}]}]})", "x",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"x"}]}]})"},
        {"replacing a selection takes the head's style before deleting",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[ab]","marks":[{"type":"bold"}]},{"type":"text","text":"c"}]}]})", "x",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x","marks":[{"type":"bold"}]},{"type":"text","text":"c"}]}]})"},
        {"code block text is plain",
         R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|"}]}]})", "*x*",
         R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"a*x*"}]}]})"},
        {"heading split by a line feed",
         R"({"content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"a|b"}]}]})", "x\ny",
         R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"ax"}]},{"type":"paragraph","content":[{"type":"text","text":"yb"}]}]})"},
        {"two characters in one call run no rule", R"({"content":[{"type":"paragraph"}]})", "- ",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"- "}]}]})"},
        {"code block left by a doubled line feed",
         R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|"}]}]})", "b\n\nc",
         R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"ab"}]},{"type":"paragraph","content":[{"type":"text","text":"c"}]}]})"},
        {"trailing line feed ends with a split", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]})", "b\n",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]},{"type":"paragraph"}]})"},
    };
    for (const Case& c : cases) {
        // Loaded anew for each row, so neither text nor caret carries over from the row before.
        RichDocument d = doc(c.doc);
        d.insert_text(c.typed);
        // A failed row is reported under its name and the loop goes on to the next.
        EXPECT_EQ(out(d), json(c.expected).dump()) << c.name;
    }
}

// A pending style applies to the characters typed after it and lasts until the block is split. The
// empty paragraph offers no character to copy a style from, so bold can only come from the pending
// value.
TEST(Editing, PendingSurvivesTypingAndClearsOnSplit) {
    RichDocument d = para("|");
    // Marks only, with no node: the typed characters are to be bold text, not chips.
    d.pending = CharInfo{{Mark{"bold"}}, std::nullopt};
    // One call covers both halves: "a" and "b" go into block 0, the line feed splits, and "c" and
    // "d" go into block 1.
    d.insert_text("ab\ncd");
    // Index 1 is "b", the second character typed, which shows that the first one did not use the
    // pending style up.
    EXPECT_TRUE(d.blocks[0].chars[1].has_mark("bold"));
    EXPECT_FALSE(d.blocks[1].chars[0].has_mark("bold"));
    EXPECT_FALSE(d.pending.has_value());
}

// Runs one argument-free operation per row and checks both the document and the caret, since a
// right text with a misplaced caret would still break the next key press.
TEST(Editing, EnterAndBlockEdges) {
    struct Case {
        const char* name;
        const char* doc;
        // A member pointer lets splitting, deleting in either direction and deleting a selection
        // share one table; they all take nothing and work from the document's own selection.
        void (RichDocument::*op)();
        const char* expected;
        // Block index and byte offset after the operation. The index is counted in the new
        // document: removing the rule before "|a" moves the caret from block 1 to block 0.
        TextPosition caret;
    };
    // Backspace at a block's start first undoes the block's own kind: a heading becomes a
    // paragraph, and a list item is lifted even with a rule above it. Only a plain paragraph acts
    // on what precedes it, joining a paragraph or removing a rule, while an opaque block stays.
    // The selection from (0,1) to (3,1) over heading "ab", a rule, an opaque block and "cd" keeps
    // "a" and "d" in the first block, so the result is a heading "ad" with the caret at (0,1).
    const Case cases[] = {
        {"enter at end of code block ending in a line feed",
         R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a\n|"}]}]})", &RichDocument::split_block,
         R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"a"}]},{"type":"paragraph"}]})", pos(1, 0)},
        {"enter in empty code block", R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"|"}]}]})", &RichDocument::split_block,
         R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"\n"}]}]})", pos(0, 1)},
        {"enter in an empty nested item lifts it",
         R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]}]}]}]}]})",
         &RichDocument::split_block,
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph"}]}]}]})", pos(1, 0)},
        {"enter at start of a heading", R"({"content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"|ab"}]}]})",
         &RichDocument::split_block,
         R"({"type":"doc","content":[{"type":"paragraph"},{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"ab"}]}]})", pos(1, 0)},
        {"enter at end of a checked task item",
         R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]}]}]})",
         &RichDocument::split_block,
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":true}},{"type":"taskItem","content":[{"type":"paragraph"}],"attrs":{"checked":false}}]}]})", pos(1, 0)},
        {"enter at start of a checked task item",
         R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]}]}]})",
         &RichDocument::split_block,
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph"}],"attrs":{"checked":true}},{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":false}}]}]})", pos(1, 0)},
        {"backspace at start of a heading makes a paragraph",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]},{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"|h"}]}]})",
         &RichDocument::backspace,
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]},{"type":"paragraph","content":[{"type":"text","text":"h"}]}]})", pos(1, 0)},
        {"backspace in a list item after a rule lifts it",
         R"({"content":[{"type":"horizontalRule"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]}]}]})",
         &RichDocument::backspace, R"({"type":"doc","content":[{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})", pos(1, 0)},
        {"backspace after a rule removes it", R"({"content":[{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]})",
         &RichDocument::backspace, R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})", pos(0, 0)},
        {"backspace after an opaque block does nothing", R"({"content":[{"type":"x"},{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]})",
         &RichDocument::backspace, R"({"type":"doc","content":[{"type":"x"},{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})", pos(1, 0)},
        {"backspace joins paragraphs", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]},{"type":"paragraph","content":[{"type":"text","text":"|c"}]}]})",
         &RichDocument::backspace, R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"abc"}]}]})", pos(0, 2)},
        {"delete before a rule removes it", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]},{"type":"horizontalRule"},{"type":"paragraph"}]})",
         &RichDocument::delete_forward, R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph"}]})", pos(0, 1)},
        {"delete at the end of the last block does nothing", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]})",
         &RichDocument::delete_forward, R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})", pos(0, 1)},
        {"delete pulls a list item's text into the paragraph",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]})",
         &RichDocument::delete_forward, R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]}]})", pos(0, 1)},
        {"delete joining into a code block drops marks",
         R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|"}]},{"type":"paragraph","content":[{"type":"text","text":"b","marks":[{"type":"bold"}]},{"type":"mention","attrs":{"id":"m"}}]}]})",
         &RichDocument::delete_forward, R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"ab"},{"type":"mention","attrs":{"id":"m"}}]}]})", pos(0, 1)},
        {"selection over four blocks leaves one",
         R"({"content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"a[b"}]},{"type":"horizontalRule"},{"type":"x"},{"type":"paragraph","content":[{"type":"text","text":"c]d"}]}]})",
         &RichDocument::delete_selection, R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"ad"}]}]})", pos(0, 1)},
    };
    for (const Case& c : cases) {
        RichDocument d = doc(c.doc);
        (d.*c.op)();
        EXPECT_EQ(out(d), json(c.expected).dump()) << c.name;
        // Comparing the whole selection also proves that it is collapsed: an anchor left behind at
        // the old place would fail here.
        EXPECT_EQ(d.selection, Selection::caret(c.caret)) << c.name;
    }
}

TEST(Editing, OneBackspaceRemovesOneScalarValue) {
    // A chip goes whole; "e" followed by a combining acute loses only the accent.
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"e\u0301|"}]}]})");
    // U+0301 takes two bytes in UTF-8, so this step shortens the text from three bytes to one.
    d.backspace();
    EXPECT_EQ(d.blocks[0].text, "e");
    // The empty text node after the mention serves only to place the caret directly behind the
    // chip.
    d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"|"}]}]})");
    d.backspace();
    // Nothing may remain of the chip, neither its node nor whatever it occupied in the text.
    EXPECT_EQ(d.blocks[0].text, "");
}

// Word steps to the right stop at the end of a run and those to the left at its start. Spaces are
// passed over on the way, and punctuation forms a run of its own.
TEST(Editing, WordSteps) {
    const RichDocument d = para("abc, def");
    std::vector<uint64_t> right;
    // Each step starts where the last one ended. The loop is bounded by the number of results, so
    // a step that fails to move gives a wrong list instead of an endless loop.
    for (TextPosition p{0, 0}; right.size() < 3;) right.push_back((p = d.step_right(0, p.offset, true)).offset);
    // From 0 to 3 passes "abc", to 4 the comma, and to 8 the space together with "def".
    EXPECT_EQ(right, (std::vector<uint64_t>{3, 4, 8}));
    std::vector<uint64_t> left;
    for (TextPosition p{0, 8}; left.size() < 3;) left.push_back((p = d.step_left(0, p.offset, true)).offset);
    // From 8 to 5 passes "def", to 3 the space and the comma, and to 0 "abc". The stops differ
    // from those on the way right because the space now goes with the comma.
    EXPECT_EQ(left, (std::vector<uint64_t>{5, 3, 0}));
    // Non-Latin letters and digits are word characters.
    const RichDocument cyr = para("привет мир");
    // Six Cyrillic letters of two bytes each make 12: the offset counts bytes, not characters.
    EXPECT_EQ(cyr.step_right(0, 0, true), pos(0, 12));
}

// Blocks 1 and 2, a rule and an opaque block, hold no caret position, so steps between 0 and 3
// pass over both. Block 4 is a rule with no text block after it.
TEST(Editing, StepsCrossBlocksSkippingRules) {
    const RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]},{"type":"horizontalRule"},{"type":"x"},{"type":"paragraph","content":[{"type":"text","text":"c"}]},{"type":"horizontalRule"}]})");
    // Crossing into another block uses up the whole step: even a word step stops before "c"
    // instead of going past it.
    EXPECT_EQ(d.step_right(0, 2, true), pos(3, 0));
    EXPECT_EQ(d.step_left(3, 0, false), pos(0, 2));
    // With only a rule ahead the position stays where it is, rather than landing on block 4.
    EXPECT_EQ(d.step_right(3, 1, false), pos(3, 1));
    EXPECT_EQ(d.step_left(0, 0, true), pos(0, 0));
}

// Offset 3 lies between "abc" and the space, and the run to its right wins, giving 3 to 4. At the
// end of the text nothing lies to the right, so the run on the left is taken, giving 4 to 7. Empty
// text gives a collapsed selection.
TEST(Editing, WordAt) {
    const RichDocument d = para("abc def");
    EXPECT_EQ(d.word_at(0, 3), (Selection{pos(0, 3), pos(0, 4)}));
    EXPECT_EQ(d.word_at(0, 7), (Selection{pos(0, 4), pos(0, 7)}));
    EXPECT_EQ(para("").word_at(0, 0), Selection::caret(pos(0, 0)));
}

TEST(Editing, EnsureTrailingParagraph) {
    // No blocks at all still yields one empty paragraph, so the result has a place for the caret.
    EXPECT_EQ(out(RichDocument::ensure_trailing_paragraph({}).blocks), R"({"type":"doc","content":[{"type":"paragraph"}]})");
    const auto rule_last = RichDocument::ensure_trailing_paragraph(blocks(R"({"content":[{"type":"paragraph"},{"type":"horizontalRule"}]})"));
    // Two blocks ending in a rule become three, as a paragraph is added after the rule.
    EXPECT_EQ(rule_last.blocks.size(), 3u);
    const auto rule_first = RichDocument::ensure_trailing_paragraph(blocks(R"({"content":[{"type":"horizontalRule"},{"type":"paragraph"}]})"));
    EXPECT_EQ(rule_first.blocks.size(), 2u);
    // The caret goes to the paragraph in block 1, since block 0 is a rule and has no text to hold
    // it.
    EXPECT_EQ(rule_first.selection, Selection::caret(pos(1, 0)));
}

// Bytes that are not UTF-8 become U+FFFD wherever text enters the editor, so that everything
// after (steps, the JSON written) works on valid text.
TEST(Editing, IllFormedTextIsMadeValidWhereItEnters) {
    using rich_text::EditorCore;
    // Three kinds of bad input among good letters: 0xFF, which never occurs in UTF-8; the lead
    // byte 0xC3 without its continuation byte; and ED A0 80, a surrogate encoded as if it were a
    // character.
    const std::string bad = "a\xFF\xC3(b\xED\xA0\x80";
    // Keeps one item in memory, so that pasting and copying work without a system clipboard.
    struct FakeClipboard final : rich_text::Clipboard {
        std::optional<rich_text::ClipboardItem> item;
        std::optional<rich_text::ClipboardItem> read() override { return item; }
        void write(const rich_text::ClipboardItem& written) override { item = written; }
    };
    // Each entry feeds the same bytes through a different way in. Calls made directly on the
    // document are wrapped in edit. The styled insert passes one style per character as counted in
    // the raw bytes, so the repair must keep styles and characters in step.
    const std::pair<const char*, std::function<void(EditorCore&)>> entries[] = {
        {"input_replace", [&](EditorCore& e) { e.input_replace(std::nullopt, bad); }},
        {"input_replace_and_mark", [&](EditorCore& e) { e.input_replace_and_mark(std::nullopt, bad, std::nullopt); }},
        {"insert_text", [&](EditorCore& e) { e.edit(true, [&] { e.document.insert_text(bad); }); }},
        {"insert_styled", [&](EditorCore& e) { e.edit(true, [&] { e.document.insert_styled(bad, std::vector<rich_text::CharInfo>(rich_text::unicode::char_count(bad))); }); }},
        {"apply_link", [&](EditorCore& e) { e.apply_link(true, bad); }},
        {"insert_mention", [&](EditorCore& e) {
             // The mention takes the place of an "@" query, so there has to be one at the caret
             // first.
             e.input_replace(std::nullopt, "@");
             e.insert_mention({bad, bad});
         }},
        {"set_content", [&](EditorCore& e) { e.set_content(std::nullopt, bad); }},
        {"paste into code", [&](EditorCore& e) {
             // Static because the editor keeps the pointer set below and the checks after this
             // lambda returns still run Copy on it; a plain local would be gone by then.
             static FakeClipboard clip;
             clip.item = rich_text::ClipboardItem{{rich_text::ClipboardEntry::plain(bad)}};
             e.clipboard = &clip;
             // The block must be code before the paste, so that the text takes the path for
             // pasting into code.
             e.run_action("rich_text::CodeBlock");
             e.run_action("rich_text::Paste");
         }},
    };
    for (const auto& [name, enter] : entries) {
        // A new editor for each entry, so one way in cannot hide or cause a failure in another.
        EditorCore editor;
        enter(editor);
        for (const Block& block : editor.document.blocks) {
            EXPECT_TRUE(rich_text::unicode::is_valid_utf8(block.text)) << name;
            // Every block holds one style entry per character, not per byte; a repair that changed
            // the text alone would break this.
            EXPECT_EQ(block.chars.size(), rich_text::unicode::char_count(block.text)) << name;
        }
        // These three bytes are U+FFFD in UTF-8. Finding them shows that bad bytes were replaced
        // and not silently dropped. The search covers the whole JSON, so a replacement inside an
        // attribute counts too.
        EXPECT_NE(out(editor.document).find("\xEF\xBF\xBD"), std::string::npos) << name;
        // Runs the later steps on the repaired text. The undo after Backspace brings the content
        // back, so the final dump writes that text and not an empty document.
        EXPECT_NO_THROW({
            editor.run_action("rich_text::SelectAll");
            editor.run_action("rich_text::Copy");
            editor.run_action("rich_text::Backspace");
            editor.undo();
            (void)editor.commit_baseline().dump();
        }) << name;
    }
}
