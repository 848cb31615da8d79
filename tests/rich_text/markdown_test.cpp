/*
 * Runs Markdown source through the parser and compares the resulting document, written as JSON,
 * with the expected JSON. One table covers what a line turns into, the other the marks inside a
 * paragraph. The small helpers assemble the repeated JSON, and the text that comes with a failure
 * is the Markdown source of the row. The tables also pin down input that looks like markup but has
 * to stay plain text.
 */
#include "helpers.h"

#include "rich_text/markdown.h"

using namespace rich_text;
using namespace rt_test;

namespace {
std::string md(const std::string& text) { return out(markdown::parse_blocks(text)); }
// Takes the whole content array, brackets included, and makes it the only paragraph of a document.
std::string p(const std::string& inline_json) {
    return R"({"type":"doc","content":[{"type":"paragraph","content":)" + inline_json + "}]}";
}
// The text is pasted into the JSON unescaped, so a backslash has to arrive already doubled:
// "\\\\a" in the source stands for the text \a.
std::string t(const std::string& text) { return R"({"type":"text","text":")" + text + R"("})"; }
// marks is a complete JSON array and goes in without quotes.
std::string t(const std::string& text, const std::string& marks) {
    return R"({"type":"text","text":")" + text + R"(","marks":)" + marks + "}";
}
}  // namespace

// Each line that is not blank becomes a block of its own, without a blank line between them, and
// blank lines outside code produce nothing. Heading levels are held to 2 and 3: one # gives 2, six
// give 3, and seven leave a paragraph. A rule is exactly three characters, spaces around it aside,
// so "----" stays text.
TEST(Markdown, Lines) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // A list marker needs a space and some text after it, and a second marker on the line is kept
    // as text. Indentation nests by one level at most: six spaces under "- a" give the same result
    // as two, and an indented first item stays at the top. A list inside a quote does not serve as
    // parent, so the "  - b" after it hangs under an empty item. Start numbers are written unless
    // they are 1, and a 20-digit number stays text. A fence left open runs to the end of the
    // input, while one inside a quote is plain text.
    const Case cases[] = {
        {"", R"({"type":"doc","content":[]})"},
        {"\n  \n\t\n", R"({"type":"doc","content":[]})"},
        {"a\nb", R"({"type":"doc","content":[)" "{\"type\":\"paragraph\",\"content\":[" + t("a") + "]},{\"type\":\"paragraph\",\"content\":[" + t("b") + "]}]}"},
        {"a\r\nb\r\n", R"({"type":"doc","content":[)" "{\"type\":\"paragraph\",\"content\":[" + t("a") + "]},{\"type\":\"paragraph\",\"content\":[" + t("b") + "]}]}"},
        {"# h", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]})"},
        {"## h", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]})"},
        {"###### h ##", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"h ##"}]}]})"},
        {"####### h", p("[" + t("####### h") + "]")},
        {"#h", p("[" + t("#h") + "]")},
        {"- a", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]})"},
        {"-a", p("[" + t("-a") + "]")},
        {"-", p("[" + t("-") + "]")},
        {"- - a", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"- a"}]}]}]}]})"},
        {"* * *", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"* *"}]}]}]}]})"},
        {" *** ", R"({"type":"doc","content":[{"type":"horizontalRule"}]})"},
        {"---", R"({"type":"doc","content":[{"type":"horizontalRule"}]})"},
        {"___", R"({"type":"doc","content":[{"type":"horizontalRule"}]})"},
        {"----", p("[" + t("----") + "]")},
        {"3) a", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}],"attrs":{"start":3}}]})"},
        {"1. a", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]})"},
        {"007. a", R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}],"attrs":{"start":7}}]})"},
        {"12345678901234567890. a", p("[" + t("12345678901234567890. a") + "]")},
        {"- [ ] a", R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":false}}]}]})"},
        {"- [X] a", R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":true}}]}]})"},
        {"* [X] a", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"[X] a"}]}]}]}]})"},
        {"- a\n  - b", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})"},
        {"- a\n      - b", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})"},
        {"  - a", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]})"},
        {"> - a\n  - b", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})"},
        {">> a", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]})"},
        {"> > a", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]})"},
        {">", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph"}]}]})"},
        {"```js \n  x\ny\n``` tail\nz", R"({"type":"doc","content":[{"type":"codeBlock","attrs":{"language":"js"},"content":[{"type":"text","text":"  x\ny"}]},{"type":"paragraph","content":[{"type":"text","text":"z"}]}]})"},
        {"```\na\n\nb", R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"a\n\nb"}]}]})"},
        {"> ```", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"```"}]}]}]})"},
    };
    // The expected text is parsed and dumped again, so both sides are written by the same
    // serializer and spacing in the table does not matter.
    for (const Case& c : cases) { EXPECT_EQ(md(c.text), json(c.expected).dump()) << c.text; }
}

// An opening marker followed by a space stays text, as do underscores inside a word. Pairs are
// matched from the left: in "***a***" the first two stars open bold and the next two close it, so
// one star stays inside and one is left after it.
TEST(Markdown, Inline) {
    // Ready-made mark arrays for the second argument of t. Where marks nest, the outer one comes
    // first, as in the italic and bold "b".
    const std::string bold = R"([{"type":"bold"}])";
    const std::string italic = R"([{"type":"italic"}])";
    const std::string code = R"([{"type":"code"}])";
    struct Case {
        const char* text;
        std::string inline_json;
    };
    // A link target with a space leaves the whole source as text, an empty label drops the link,
    // and an image becomes "!" followed by a link. A bare address is linked without its final full
    // stop, and only with a lowercase scheme. Code inside bold carries the code mark alone. A
    // backslash disappears before a star but stays before a letter.
    const Case cases[] = {
        {"**a** *b*", "[" + t("a", bold) + "," + t(" ") + "," + t("b", italic) + "]"},
        {"***a***", "[" + t("*a", bold) + "," + t("*") + "]"},
        {"** a**", "[" + t("** a**") + "]"},
        {"a * b * c", "[" + t("a * b * c") + "]"},
        {"foo_bar_baz", "[" + t("foo_bar_baz") + "]"},
        {"__w__ x", "[" + t("w", bold) + "," + t(" x") + "]"},
        {"*i **b** j*", "[" + t("i ", italic) + "," + t("b", R"([{"type":"italic"},{"type":"bold"}])") + "," + t(" j", italic) + "]"},
        {"~~s~~", "[" + t("s", R"([{"type":"strike"}])") + "]"},
        {"[w](http://a.b)", "[" + t("w", R"([{"type":"link","attrs":{"href":"http://a.b"}}])") + "]"},
        {"[w](a b)", "[" + t("[w](a b)") + "]"},
        {"![w](u)", "[" + t("!") + "," + t("w", R"([{"type":"link","attrs":{"href":"u"}}])") + "]"},
        {"[](u)x", "[" + t("x") + "]"},
        {"see https://a.b/c.", "[" + t("see ") + "," + t("https://a.b/c", R"([{"type":"link","attrs":{"href":"https://a.b/c"}}])") + "," + t(".") + "]"},
        {"HTTPS://a.b", "[" + t("HTTPS://a.b") + "]"},
        {"[https://x.y](https://x.y)", "[" + t("https://x.y", R"([{"type":"link","attrs":{"href":"https://x.y"}}])") + "]"},
        {"**a `c` b**", "[" + t("a ", bold) + "," + t("c", code) + "," + t(" b", bold) + "]"},
        {"\\*a\\*", "[" + t("*a*") + "]"},
        {"\\a", "[" + t("\\\\a") + "]"},
        {"``", "[" + t("``") + "]"},
    };
    // p adds the paragraph and document around each row, so the table holds only the inline
    // content.
    for (const Case& c : cases) { EXPECT_EQ(md(c.text), json(p(c.inline_json)).dump()) << c.text; }
}
