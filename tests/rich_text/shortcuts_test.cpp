/*
 * Checks that typing certain characters turns a paragraph into a list, heading, quote, rule or
 * code block, or marks a stretch of its text, and that near misses stay plain text. A test builds
 * a document whose text carries the caret as "|", feeds keystrokes through type(), and compares
 * the written document, in places also the caret or the pending marks. A rule fires on the
 * character that completes its pattern, so patterns already in the starting text are left alone.
 * Table rows build a document of their own and do not affect each other.
 */
#include "helpers.h"

#include "rich_text/unicode.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// Types `typed` one character at a time, as the keyboard does.
void type(RichDocument& d, std::string_view typed) {
    // The step is a whole UTF-8 sequence, its length read from the lead byte, so a multi-byte
    // character reaches insert_text in one call. A length of 0 would keep this loop from ending.
    for (size_t at = 0; at < typed.size();) {
        const size_t length = unicode::sequence_length(static_cast<unsigned char>(typed[at]));
        d.insert_text(typed.substr(at, length));
        at += length;
    }
}
}  // namespace

TEST(InputRules, BlockRules) {
    struct Case {
        const char* start;  // paragraph text with the caret
        const char* typed;
        // Goes through json(...).dump() before the comparison, so it is matched as a string
        // against what out() writes.
        const char* expected;
    };
    // Most patterns wait for the space: "# " and "## " both give level 2, "### " gives 3, and four
    // hashes stay text. The fence and the dashes fire on their third character, which is why the
    // "a" of "---a" lands in the paragraph made after the rule. A list number is kept as "start"
    // unless it is 1, and may be zero or signed: "+3. " starts at 3, "-2. " at -2. An eleven-digit
    // number stays text. The task mark takes a small x but not a capital one.
    const Case cases[] = {
        {"|", "- ", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]})"},
        {"|abc", "- ", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"abc"}]}]}]}]})"},
        {"|", "+ x", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}]})"},
        {"|", "> x", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]})"},
        {"|", "# h", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]})"},
        {"|", "## h", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]})"},
        {"|", "### h", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"h"}]}]})"},
        {"|", "#### h", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"#### h"}]}]})"},
        {"|", "[] t", R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"t"}]}],"attrs":{"checked":false}}]}]})"},
        {"|", "[ ] t", R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"t"}]}],"attrs":{"checked":false}}]}]})"},
        {"|", "[x] t", R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"t"}]}],"attrs":{"checked":true}}]}]})"},
        {"|", "[X] t", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"[X] t"}]}]})"},
        {"|", "1. a", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]})"},
        {"|", "7. a", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}],"attrs":{"start":7}}]})"},
        {"|", "0. ", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}],"attrs":{"start":0}}]})"},
        {"|", "+3. ", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}],"attrs":{"start":3}}]})"},
        {"|", "-2. ", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}],"attrs":{"start":-2}}]})"},
        {"|", "1) a", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"1) a"}]}]})"},
        {"|", "a. b", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a. b"}]}]})"},
        {"|", "12345678901. ", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"12345678901. "}]}]})"},
        {"|", "x- ", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x- "}]}]})"},
        {"|", "```", R"({"type":"doc","content":[{"type":"codeBlock"}]})"},
        {"|", "---", R"({"type":"doc","content":[{"type":"horizontalRule"},{"type":"paragraph"}]})"},
        {"|", "---a", R"({"type":"doc","content":[{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})"},
    };
    for (const Case& c : cases) {
        RichDocument d = para(c.start);
        type(d, c.typed);
        // The typed string names the row when a comparison fails, since the rows have no names of
        // their own.
        EXPECT_EQ(out(d), json(c.expected).dump()) << c.typed;
    }
}

TEST(InputRules, CodeFenceKeepsTheTextAfterTheCaretAsPlainCode) {
    // Two backticks stand before the caret and a bold "x" after it, so a single keystroke
    // completes the fence with text still to its right.
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"``|"},{"type":"text","text":"x","marks":[{"type":"bold"}]}]}]})");
    type(d, "`");
    // The "x" moves into the code block without its bold mark, and the three backticks are gone.
    EXPECT_EQ(out(d), R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"x"}]}]})");
    // The caret would be at offset 3 after the third backtick; with the fence removed it must fall
    // back to 0, in front of the "x".
    EXPECT_EQ(d.selection, Selection::caret(pos(0, 0)));
}

TEST(InputRules, NestingAndRulesInsideLists) {
    // The caret is already in a list item, so the dash has to add a level instead of being ignored
    // or replacing the list.
    RichDocument d = doc(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]}]}]})");
    type(d, "- x");
    // The outer item is written with an empty paragraph ahead of the nested list, and the "x"
    // typed after the rule fired goes into the inner item.
    EXPECT_EQ(out(d), R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}]}]}]})");
    RichDocument rule = doc(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]}]}]})");
    type(rule, "---");
    // The rule stays in the first item, after an empty paragraph, and the paragraph to type in
    // next becomes a second item of the same list.
    EXPECT_EQ(out(rule), R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"horizontalRule"}]},{"type":"listItem","content":[{"type":"paragraph"}]}]}]})");
    // Typing goes on at the start of block 1, not in block 0 where the dashes were entered.
    EXPECT_EQ(rule.selection, Selection::caret(pos(1, 0)));
}

TEST(InputRules, NoBlockRulesInHeadingsCodeOrFarFromStart) {
    // The third document is a plain paragraph, but 13 characters precede the caret, so "- " there
    // is ordinary text.
    for (const char* d_json : {R"({"content":[{"type":"heading","content":[{"type":"text","text":"|"}]}]})",
                               R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"|"}]}]})",
                               R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"0123456789abc|"}]}]})"}) {
        RichDocument d = doc(d_json);
        // Read before typing, because the check below needs the kind the block had at first.
        const auto kind = d.blocks[0].kind;
        type(d, "- ");
        EXPECT_EQ(d.blocks[0].kind, kind) << d_json;
        // A list leaves the block's kind as it is and shows in its list field, so comparing kinds
        // alone would miss a bullet.
        EXPECT_TRUE(d.blocks[0].list.empty()) << d_json;
    }
}

TEST(InputRules, InlineRules) {
    struct Case {
        const char* name;
        const char* start;
        const char* typed;
        const char* expected;
    };
    // The markers vanish when the closing one is complete: "**ab**" leaves a bold "ab", and the
    // "c" after it is plain. After "**ab*" the single-star rule must hold back, or the bold one
    // could not match. An opening underscore right after a letter, a space just inside either
    // marker, or nothing between them keeps the text as typed. The row with parentheses needs the
    // raw string delimiter x, because its JSON contains a parenthesis followed by a quote, which
    // would end a plain raw string.
    const Case cases[] = {
        {"bold with stars, next char plain", "|", "**ab**c",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab","marks":[{"type":"bold"}]},{"type":"text","text":"c"}]}]})"},
        {"bold with underscores", "|", "__ab__",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab","marks":[{"type":"bold"}]}]}]})"},
        {"strike", "x |", "~~ab~~",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"x "},{"type":"text","text":"ab","marks":[{"type":"strike"}]}]}]})"},
        {"italic", "|", "*ab*",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab","marks":[{"type":"italic"}]}]}]})"},
        {"italic inside parentheses", "|", "(*a*)",
         R"x({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"("},{"type":"text","text":"a","marks":[{"type":"italic"}]},{"type":"text","text":")"}]}]})x"},
        {"underscore after a word refused", "|", "foo_bar_",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"foo_bar_"}]}]})"},
        {"content starting with space", "|", "** a**",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"** a**"}]}]})"},
        {"content ending with space", "|", "**a **",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"**a **"}]}]})"},
        {"four stars", "|", "****",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"****"}]}]})"},
        {"last opening is taken", "**a** b **|", "c**",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"**a** b "},{"type":"text","text":"c","marks":[{"type":"bold"}]}]}]})"},
    };
    for (const Case& c : cases) {
        RichDocument d = para(c.start);
        type(d, c.typed);
        EXPECT_EQ(out(d), json(c.expected).dump()) << c.name;
    }
}

TEST(InputRules, CodeSpanReplacesMarksAndRefusesChipsAndCode) {
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"`code|","marks":[{"type":"bold"}]}]}]})");
    type(d, "`");
    // The code mark replaces bold instead of joining it.
    EXPECT_EQ(out(d), R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"code","marks":[{"type":"code"}]}]}]})");
    // Both backticks are removed, so the caret sits after the four letters of "code".
    EXPECT_EQ(d.selection, Selection::caret(pos(0, 4)));
    RichDocument chip = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"*a"},{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"|"}]}]})");
    type(chip, "*");
    // The star, the "a", the mention and the typed star make four, the mention counting as one
    // character. Had the italic rule fired, both stars would be gone and two would remain.
    EXPECT_EQ(chip.blocks[0].chars.size(), 4u);
    RichDocument coded = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"*"},{"type":"text","text":"a","marks":[{"type":"code"}]},{"type":"text","text":"|"}]}]})");
    type(coded, "*");
    // The stars are still there, so a rule does not reach across text marked as code.
    EXPECT_EQ(coded.blocks[0].text, "*a*");
}

TEST(InputRules, PendingAfterAnInlineRuleKeepsOtherMarks) {
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"*ab|","marks":[{"type":"underline"},{"type":"link","attrs":{"href":"h"}}]}]}]})");
    type(d, "*");
    // Stops the test here when nothing is pending, since the next lines read through the optional.
    ASSERT_TRUE(d.pending.has_value());
    ASSERT_EQ(d.pending->marks.size(), 1u);
    // Of the marks around the caret, underline carries on to the next character; the link does
    // not, nor does the italic the rule has just applied.
    EXPECT_EQ(d.pending->marks[0].name, "underline");
}
