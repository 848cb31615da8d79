/*
 * Runs the editing commands of RichDocument on small JSON documents and compares what they leave
 * behind: blocks, selection, pending marks or written JSON. Brackets in the input text become the
 * selection ends and a bar becomes the caret, and these markers are gone from the text the
 * commands see. Tests with many cases build a fresh document per case, run a command and compare
 * the output as a dumped string. The others keep one document through a sequence of commands, so
 * there the order of calls matters and a later check rests on the state left by earlier ones.
 */
#include "helpers.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// Keeps the stored order of the marks and drops their attributes, so comparisons against it check
// order as well as membership.
std::vector<std::string> names(const CharInfo& info) {
    std::vector<std::string> out;
    for (const Mark& mark : info.marks) out.push_back(mark.name);
    return out;
}
}  // namespace

// The mark is removed when the selected text all carries it, and otherwise added to whatever can
// take it. Inline atoms such as mentions are left out of that decision and stay unmarked, so a
// selection holding nothing else changes nothing. Code block text does count as lacking the mark,
// which turns the toggle into an add, yet it stays plain itself.
TEST(Commands, ToggleMarkIsAllOrNothing) {
    struct Case {
        const char* name;
        const char* doc;
        const char* expected;
    };
    // In the second case "a" has bold then italic and "b" has neither. Since "b" lacks bold the
    // toggle adds, and "a" ends up with italic then bold: the old bold is replaced by one at the
    // end, not doubled.
    const Case cases[] = {
        {"both bold: removed", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[ab]","marks":[{"type":"bold"}]}]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]}]})"},
        {"first bold: added, one mark, last",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a","marks":[{"type":"bold"},{"type":"italic"}]},{"type":"text","text":"b]"}]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"italic"},{"type":"bold"}]},{"type":"text","text":"b","marks":[{"type":"bold"}]}]}]})"},
        {"reaching into an unmarked code block adds and leaves the code alone",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a","marks":[{"type":"bold"}]}]},{"type":"codeBlock","content":[{"type":"text","text":"c]"}]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"}]}]},{"type":"codeBlock","content":[{"type":"text","text":"c"}]}]})"},
        {"a chip neither blocks nor takes the mark",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a","marks":[{"type":"bold"}]},{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"b]","marks":[{"type":"bold"}]}]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"b"}]}]})"},
        {"only atoms selected: nothing",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"["},{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"]"}]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1"}}]}]})"},
    };
    for (const Case& c : cases) {
        RichDocument d = doc(c.doc);
        d.toggle_mark("bold");
        // Parsing the expected JSON and dumping it again puts both sides in the same compact form;
        // the case name tells which row failed.
        EXPECT_EQ(out(d), json(c.expected).dump()) << c.name;
    }
}

// With nothing selected there is no text to change, so the toggle edits the set of marks held in
// pending and leaves the blocks alone.
TEST(Commands, ToggleAtCaretOnlySetsPending) {
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|","marks":[{"type":"bold"},{"type":"link","attrs":{"href":"h"}}]}]}]})");
    const auto before = d.blocks;
    d.toggle_mark("italic");
    EXPECT_EQ(d.blocks, before);
    // The pending set starts from the marks of the character before the caret, without its link:
    // bold and link become bold, and the toggle appends italic.
    EXPECT_EQ(names(*d.pending), (std::vector<std::string>{"bold", "italic"}));
    // While a pending set exists, active_marks reports it, so the link stays out here too.
    EXPECT_EQ(names(d.active_marks()), (std::vector<std::string>{"bold", "italic"}));
    d.toggle_mark("italic");
    // The second toggle works on the pending set, not on the text, and takes italic out again
    // while bold remains.
    EXPECT_EQ(names(*d.pending), (std::vector<std::string>{"bold"}));
    RichDocument code = doc(R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|","marks":[{"type":"italic"}]}]}]})");
    code.toggle_mark("bold");
    // Inside a code block the italic given in the input does not reach the pending set, which
    // holds just the toggled mark.
    EXPECT_EQ(names(*code.pending), (std::vector<std::string>{"bold"}));
}

// The text is "xabcd": "x" is plain, offsets 1 to 3 link to h1 and offsets 3 to 5 to h2. The two
// links touch, so the checks also show that a run ends where the link's attributes change, not
// merely where linked text ends.
TEST(Commands, Links) {
    const char* linked = R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"x"},{"type":"text","text":"ab","marks":[{"type":"link","attrs":{"href":"h1","target":"_blank"}}]},{"type":"text","text":"cd","marks":[{"type":"link","attrs":{"href":"h2"}}]}]}]})";
    RichDocument d = doc(linked);
    d.selection = Selection::caret(pos(0, 1));
    // Offset 1 is the left edge of the first link, between "x" and "a", and still counts as being
    // on it.
    EXPECT_EQ(d.link_at_caret(), "h1");
    d.selection = Selection::caret(pos(0, 5));
    // Offset 5 is the end of the text, so the link is found from the character before the caret.
    EXPECT_EQ(d.link_at_caret(), "h2");
    d.selection = Selection::caret(pos(0, 4));
    d.set_link("");  // caret inside the second link: only that run
    // The caret grows to the run it stood in, and that run stays selected after the link is gone.
    EXPECT_EQ(d.selection, (Selection{pos(0, 3), pos(0, 5)}));
    EXPECT_FALSE(d.blocks[0].chars[3].has_mark("link"));
    // Offset 2 is the last character of the neighbouring link, which must survive.
    EXPECT_TRUE(d.blocks[0].chars[2].has_mark("link"));

    d = doc(linked);
    d.selection = Selection::caret(pos(0, 2));
    d.set_link("new");
    EXPECT_EQ(d.selection, (Selection{pos(0, 1), pos(0, 3)}));
    // The link mark is replaced whole, so the old target attribute does not carry over to the new
    // address.
    EXPECT_EQ(d.blocks[0].chars[1].marks, std::vector<Mark>{Mark::link("new")});

    // With no link at the caret there is no run to change, so the address itself is inserted as
    // linked text. It takes on the surrounding bold, with the link placed after it, and the caret
    // moves from 1 past the four inserted characters to 5.
    RichDocument plain = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"bold"}]}]}]})");
    plain.set_link("http");
    EXPECT_EQ(plain.blocks[0].text, "ahttpb");
    EXPECT_EQ(plain.selection, Selection::caret(pos(0, 5)));
    EXPECT_EQ(names(plain.blocks[0].chars[2]), (std::vector<std::string>{"bold", "link"}));
    RichDocument code = doc(R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|"}]}]})");
    code.set_link("http");
    // A code block takes no links, so nothing is inserted either.
    EXPECT_EQ(code.blocks[0].text, "a");
}

// Toggling wraps the selected blocks, unwraps them when they are already in that kind of list, or
// changes the kind when they are in another. A kind change covers the whole list even if the caret
// is in one item, but not lists nested in it.
TEST(Commands, ListsAndQuotes) {
    struct Case {
        const char* name;
        const char* doc;
        std::function<void(RichDocument&)> command;
        const char* expected;
    };
    auto bullet = [](RichDocument& d) { d.toggle_list(ContainerKind::BulletList); };
    auto ordered = [](RichDocument& d) { d.toggle_list(ContainerKind::OrderedList); };
    auto quote = [](RichDocument& d) { d.toggle_quote(); };
    // A paragraph joins the list just before it if the kinds match; after a list of another kind
    // it opens its own. Quoting the first paragraph of an item makes the output start that item
    // with an empty paragraph ahead of the quote. A horizontal rule inside the selection is not
    // wrapped, so it splits the result into two quotes.
    const Case cases[] = {
        {"wrap three paragraphs", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]},{"type":"paragraph","content":[{"type":"text","text":"c]"}]}]})",
         bullet,
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"c"}]}]}]}]})"},
        {"unwrap", R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"[a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b]"}]}]}]}]})",
         bullet, R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]})"},
        {"change kind of the whole list, start dropped",
         R"({"content":[{"type":"bulletList","attrs":{"start":4},"content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"n"}]}]}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|b"}]}]}]}]})",
         ordered,
         R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"n"}]}]}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]})"},
        {"paragraph after a bullet list joins it",
         R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"|b"}]}]})",
         bullet,
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]})"},
        {"paragraph after an ordered list opens a bullet list",
         R"({"content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"|b"}]}]})",
         bullet,
         R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]})"},
        {"list inside a quote", R"({"content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"|q"}]}]}]})", bullet,
         R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"q"}]}]}]}]}]})"},
        {"quote inside a list item", R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]}]}]})", quote,
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]}]})"},
        {"selection ending at offset 0 still counts; rules untouched",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a"}]},{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"text","text":"]b"}]}]})",
         quote,
         R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"horizontalRule"},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]})"},
    };
    for (const Case& c : cases) {
        RichDocument d = doc(c.doc);
        c.command(d);
        EXPECT_EQ(out(d), json(c.expected).dump()) << c.name;
    }
}

// The checked flag survives a trip through a bullet list because the item's level stays in the
// block's path and only its kind changes. Unwrapping removes the level, and the flag goes with it.
TEST(Commands, TaskKindChangeKeepsCheckedButUnwrapLosesIt) {
    RichDocument d = doc(R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"|a"}]}]}]}]})");
    d.toggle_list(ContainerKind::BulletList);
    d.toggle_list(ContainerKind::TaskList);
    EXPECT_TRUE(d.blocks[0].list[0].checked);
    // The block is in a task list again by now, so this same call unwraps instead of converting.
    d.toggle_list(ContainerKind::TaskList);
    EXPECT_TRUE(d.blocks[0].list.empty());
}

// Code holds plain text, so a mention turns into "@" plus its label, marks are cleared and the
// paragraph's attributes are dropped.
TEST(Commands, SetBlockTypeToCodeFlattensChipsAndMarks) {
    RichDocument d = doc(R"({"content":[{"type":"paragraph","attrs":{"x":1},"content":[{"type":"text","text":"abc"},{"type":"mention","attrs":{"id":"1","label":"Bob"}},{"type":"text","text":"d|","marks":[{"type":"bold"}]}]}]})");
    d.set_block_type(BlockKind::CodeBlock, 0);
    EXPECT_EQ(d.blocks[0].text, "abc@Bobd");
    // Three characters of "abc", four of "@Bob" and one "d" give eight entries, all default: text
    // and chars must stay equally long after the chip is expanded.
    EXPECT_EQ(d.blocks[0].chars, std::vector<CharInfo>(8));
    EXPECT_TRUE(attrs_empty(d.blocks[0].attrs));
    EXPECT_EQ(d.selection, Selection::caret(pos(0, 7)));
    d.set_block_type(BlockKind::Heading, 3);
    // Flattening is one way: leaving the code block does not bring back the mention or the bold.
    EXPECT_EQ(out(d), R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"abc@Bobd"}]}]})");
}

// Indenting moves an item into a sublist of the item before it, and outdenting lifts it one level.
// Checked flags travel with their items.
TEST(Commands, IndentAndOutdent) {
    const char* three = R"({"content":[{"type":"taskList","content":[
        {"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},
        {"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]},
        {"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","content":[{"type":"text","text":"c"}]}]}]}]})";
    RichDocument d = doc(three);
    d.selection = Selection::caret(pos(0, 0));
    d.indent();
    EXPECT_EQ(d.blocks, blocks(three)) << "first item cannot be indented";
    // The order matters: once "b" sits under "a", the outer item before "c" is "a", so indenting
    // "c" puts it behind "b" in the same sublist.
    d.selection = Selection::caret(pos(1, 0));
    d.indent();
    d.selection = Selection::caret(pos(2, 0));
    d.indent();
    // The comparison is on dumped text, so member order counts: a task item is written with its
    // attrs after its content.
    EXPECT_EQ(out(d), json(R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}],"attrs":{"checked":true}},{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"c"}]}],"attrs":{"checked":false}}]}],"attrs":{"checked":false}}]}]})").dump());
    d.outdent();  // c becomes a new outer item after the one holding it
    EXPECT_EQ(out(d), json(R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}],"attrs":{"checked":true}}]}],"attrs":{"checked":false}},{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"c"}]}],"attrs":{"checked":false}}]}]})").dump());
    d.selection = Selection::caret(pos(0, 0));
    d.outdent();
    // At the outermost level there is no list to move up to, so outdenting takes the block out of
    // the list altogether.
    EXPECT_TRUE(d.blocks[0].list.empty());
    // A quote is a container but has no items, so neither command has anything to move and the
    // quote itself stays in place.
    RichDocument quoted = doc(R"({"content":[{"type":"blockquote","content":[{"type":"paragraph"},{"type":"paragraph"}]}]})");
    quoted.selection = Selection::caret(pos(1, 0));
    const auto before = quoted.blocks;
    quoted.indent();
    quoted.outdent();
    EXPECT_EQ(quoted.blocks, before);
}

TEST(Commands, SelectedTextAndPlainLines) {
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"ab[c"}]},{"type":"horizontalRule"},{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1","label":"Ann"}},{"type":"text","text":"d]e"}]}]})");
    // Blocks are joined by one newline. The rule between them adds neither text nor an empty line,
    // and the mention reads as "@Ann".
    EXPECT_EQ(d.selected_text(), "c\n@Annd");
    const auto lines = RichDocument::plain_lines(blocks(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"p"}]},{"type":"horizontalRule"},{"type":"codeBlock","content":[{"type":"text","text":"a\nb"}]}]})"));
    // There is one entry per block with text, not per line: the rule is skipped and the newline
    // inside the code block stays within its entry.
    EXPECT_EQ(lines, (std::vector<std::string>{"p", "a\nb"}));
    EXPECT_EQ(para("a|b").selected_text(), "");
}
