/*
 * Checks the conversion between a JSON document tree and the flat list of blocks that stands for
 * it, in both directions. Nesting is not a tree in the block list: each block has a path of
 * levels, and flags on a level say whether the block opens that container or item or just goes on
 * with it. The usual route is JSON text through blocks() to a block list, then through out() back
 * to text, which is compared with expected text. The first tests use fixed documents, the middle
 * ones look into the blocks and their levels, and the last two run generated input through a write
 * and a reload.
 */
#include "helpers.h"
#include "random_trees.h"

#include <random>

using namespace rich_text;
using namespace rt_test;

// Documents that must come back byte for byte (member order included).
TEST(Codec, RoundTripsUnchanged) {
    // The cases fix the member order the writer uses: "attrs" stands before "content" on headings,
    // code blocks and unknown nodes, but after it on lists and items. They also hold details that
    // are easily lost: 1.0 must not turn into 1, an empty "marks" on a hard break must stay while
    // a missing one stays missing, a newline in a code block stays inside the text, and two
    // ordered lists side by side must not merge into one.
    const char* cases[] = {
        R"({"type":"doc","content":[{"type":"paragraph"}]})",
        R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"}]},{"type":"text","text":"b"}]}]})",
        R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab","marks":[{"type":"link","attrs":{"href":"https://x.y","target":"_blank","rel":"noopener","class":null,"title":"t","extra":[1,1.0]}}]}]}]})",
        R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b"}]}]})",
        R"({"type":"doc","content":[{"type":"codeBlock","attrs":{"language":"js"},"content":[{"type":"text","text":"a\nb"}]}]})",
        R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"hardBreak","marks":[]},{"type":"text","text":"b"}]}]})",
        R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"hi ","marks":[{"type":"bold"}]},{"type":"mention","attrs":{"id":"u1","label":"Ann"}},{"type":"text","text":" there","marks":[{"type":"bold"}]}]}]})",
        R"({"type":"doc","content":[{"type":"agentRequest","attrs":{"id":1.0},"content":[{"type":"whatever"}]}]})",
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]},{"type":"agentRequest","attrs":{"n":1}}]}]}]})",
        R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"first"}]},{"type":"paragraph","content":[{"type":"text","text":"more"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"second"}]},{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"nested"}]}]}],"attrs":{"start":3}}]}]},{"type":"paragraph","content":[{"type":"text","text":"after"}]}]})",
        R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph"}],"attrs":{"checked":true}}]}]})",
        R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}],"attrs":{"start":3}},{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]})",
        R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"q"}]}]},{"type":"paragraph"}]})",
        R"({"type":"doc","content":[{"type":"text","text":"loose"}]})",
        R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3.0},"content":[{"type":"text","text":"h"}]},{"type":"horizontalRule","attrs":{"x":1}}]})",
        R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"u","marks":[{"type":"fancy","attrs":{"k":1}}]}]}]})",
    };
    // The expected side is parsed and dumped as well, so spacing in the literal does not matter.
    // Comparing text rather than JSON values is what tells 3.0 from 3 and notices members that
    // changed places.
    for (const char* text : cases) { EXPECT_EQ(out(blocks(text)), json(text).dump()) << text; }
}

// Writing no blocks gives empty content, while the first case of the next test reads empty content
// and ends with one empty paragraph. An empty block list therefore does not survive a write and a
// read. The dump is compared with the raw literal, not passed through json(), so this also proves
// that "type" is written before "content".
TEST(Codec, EmptyBlockListIsAnEmptyDocument) {
    EXPECT_EQ(RichDocument::to_json({}).dump(), R"({"type":"doc","content":[]})");
}

// Inputs that are normalised on the way through.
TEST(Codec, ReadsAndWrites) {
    // Each pair is an input and what it becomes. A missing or empty document gains one paragraph,
    // and so does an empty item, while an empty list disappears. Neighbouring texts with equal
    // marks join, "a" and "b" becoming "ab". A task item's "checked" counts only as a real
    // boolean, so the string "true" ends as false, and on a plain list item the member is dropped.
    // Quote attrs and the content of a rule are dropped too. Marks without a type, text nodes
    // without text and bare numbers are skipped without failing the rest of the paragraph.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"doc","content":[]})", R"({"type":"doc","content":[{"type":"paragraph"}]})"},
        {R"({})", R"({"type":"doc","content":[{"type":"paragraph"}]})"},
        {R"(null)", R"({"type":"doc","content":[{"type":"paragraph"}]})"},
        {R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]}]})"},
        {R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":"true"},"content":[{"type":"paragraph"}]}]}]})",
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph"}],"attrs":{"checked":false}}]}]})"},
        {R"({"content":[{"type":"bulletList","content":[{"type":"listItem","attrs":{"checked":true},"content":[{"type":"paragraph"}]}]}]})",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]})"},
        {R"({"content":[{"type":"blockquote","attrs":{"a":1},"content":[{"type":"paragraph"}]}]})",
         R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph"}]}]})"},
        {R"({"content":[{"type":"bulletList","content":[]},{"type":"paragraph"}]})", R"({"type":"doc","content":[{"type":"paragraph"}]})"},
        {R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[]}]}]})",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]})"},
        {R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]}]}]})",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]}]}]})"},
        {R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"attrs":{}},7,{"type":"bold","attrs":[]}]},{"type":"text"},5]}]})",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"}]}]}]})"},
        {R"({"content":[{"type":"horizontalRule","content":[{"type":"text","text":"x"}]}]})", R"({"type":"doc","content":[{"type":"horizontalRule"}]})"},
    };
    for (const auto& [in, expected] : cases) { EXPECT_EQ(out(blocks(in)), json(expected).dump()) << in; }
}

// The two plain texts have equal marks and would join if they were neighbours; the mention between
// them keeps its place as a character of its own.
TEST(Codec, MentionIsOneCharacterAndSplitsRuns) {
    const auto read = blocks(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"mention","attrs":{"id":"1","label":"L"}},{"type":"text","text":"b"}]}]})");
    // The mention shows in the text as U+FFFC, three bytes in UTF-8. The literal is split before
    // "b" because b is a hex digit, and \xBC followed directly by it would be read as one longer
    // escape.
    EXPECT_EQ(read[0].text, "a\xEF\xBF\xBC" "b");
    // Entries are counted per character, not per byte: the text is 1 + 3 + 1 = 5 bytes long but
    // has 3 entries. The "b" is entry 2 although it sits at byte 4, so an index into chars must
    // not be used as an offset into text.
    EXPECT_EQ(read[0].chars.size(), 3u);
    EXPECT_TRUE(read[0].chars[1].inline_node.has_value());
}

// Both paragraphs belong to one item, and the flat list has only the level flags to say so. If the
// second block also started an item, writing would give two bullets.
TEST(Codec, ListItemWithTwoParagraphsReadsAsTwoBlocks) {
    const auto read = blocks(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","attrs":{"x":1},"content":[{"type":"paragraph"},{"type":"paragraph"}]}]}]})");
    // A wrong count ends the test here, before the lines below index blocks that may not exist.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].list[0].starts_container && read[0].list[0].starts_item);
    EXPECT_EQ(read[0].list[0].item_attrs, json(R"({"x":1})"));
    // A bare level of the same kind means "still in the same item". The item's attrs are not
    // repeated on it, so they are found only on the block that starts the item.
    EXPECT_EQ(read[1].list[0], ListLevel::make(ContainerKind::BulletList));
}

// A quote or item whose first child is a container of several blocks: the first block read
// carries the quote's or item's level, every later one a continuation, so the outer container
// stays one. An item must begin with a paragraph, so one is written before a leading container.
TEST(Codec, FirstChildContainerOfSeveralBlocksStaysWhole) {
    // A null second member means the document comes back as it went in. In the first case "a"
    // opens the quote, the list and the first item, while "b" continues the quote and the list and
    // starts only a new item. If "b" opened the quote again, the result would be two quotes with
    // one bullet each.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})",
         nullptr},
        {R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]})",
         nullptr},
        {R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})"},
        {R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})",
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}],"attrs":{"checked":true}}]}]})"},
        // Three levels, each the first child of the one around it, with attrs on the way.
        {R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}],"attrs":{"k":1}},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"c"}]}]}],"attrs":{"start":5}}]}]}],"attrs":{"start":2}}]})",
         nullptr},
    };
    for (const auto& [in, expected] : cases) {
        const std::string written = out(blocks(in));
        EXPECT_EQ(written, json(expected ? expected : in).dump()) << in;
        // The written form must be a fixed point. In the third case the first write has a
        // paragraph before the inner list that the input lacked; a second pass must find it there
        // and not put another in front.
        EXPECT_EQ(out(blocks(written)), written) << "written again: " << in;
    }
}

// An item is written beginning with a paragraph. One read beginning with anything else (a list,
// quote, heading, code block, rule or unknown node) reads an empty paragraph first (with the
// item's flags and attrs), so writing it adds no block: the blocks read back after a write are
// the blocks read, and the document written stays as the peer has it.
TEST(Codec, ItemsBeginningWithoutAParagraphReadBackAfterAWrite) {
    // The texts are checked as well as the written document because the document alone cannot show
    // where the leading paragraph came from. If only the writer added it, the output would look
    // the same, but the block list in memory would be one block shorter than the one read after a
    // reload, and positions counted in blocks would shift.
    struct Case {
        const char* name;
        const char* in;
        std::vector<std::string> texts;  // the blocks read, "" for the empty leading paragraph
        const char* written;             // null: written back as read
    };
    // One empty paragraph is read for each item that lacks a leading one, not one per level. In
    // the two-level case only the outer item needs it, as the inner one begins with "leaf", giving
    // "", "leaf", "p0", "s0", "p1", "s1". In the case with three nested lists the bullet item and
    // the ordered item each need one and the task item does not, giving "", "", "a". Rules and
    // unknown nodes have empty text as well, so the second "" of the task item holding only a rule
    // is the rule itself.
    const Case cases[] = {
        {"item beginning with a list",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"leaf"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s0"}]}]}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s1"}]}]}]}]})",
         {"", "leaf", "s0", "s1"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"leaf"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s0"}]}]}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s1"}]}]}]}]})"},
        {"two levels, each item beginning with a list and going on with a paragraph",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"leaf"}]},{"type":"paragraph","content":[{"type":"text","text":"p0"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s0"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"p1"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s1"}]}]}]}]})",
         {"", "leaf", "p0", "s0", "p1", "s1"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"leaf"}]},{"type":"paragraph","content":[{"type":"text","text":"p0"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s0"}]}]}]},{"type":"paragraph","content":[{"type":"text","text":"p1"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s1"}]}]}]}]})"},
        {"every level the first child of the one around it",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":true}}]}]}]}]}]}]})",
         {"", "", "a"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":true}}]}]}]}]}]}]})"},
        {"a later item beginning with a list, attrs on item and lists",
         R"({"type":"doc","content":[{"type":"taskList","attrs":{"t":1},"content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"taskItem","attrs":{"checked":true,"k":2},"content":[{"type":"orderedList","attrs":{"start":3},"content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})",
         {"a", "", "b"},
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}],"attrs":{"checked":false}},{"type":"taskItem","content":[{"type":"paragraph"},{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}],"attrs":{"start":3}}],"attrs":{"k":2,"checked":true}}],"attrs":{"t":1}}]})"},
        {"item beginning with a quote",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})",
         {"", "a", "b"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})"},
        {"item already beginning with a paragraph", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]}]}]})",
         {"", "a"}, nullptr},
        {"an empty list before the first paragraph adds no block",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[]},{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}]})",
         {"x"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}]})"},
        {"a quote may begin with a list",
         R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]}]}]}]})",
         {"a"}, nullptr},
        {"item beginning with a heading",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]},{"type":"paragraph","content":[{"type":"text","text":"p"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s"}]}]}]}]})",
         {"", "h", "p", "s"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]},{"type":"paragraph","content":[{"type":"text","text":"p"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"s"}]}]}]}]})"},
        {"a later item beginning with a code block, attrs on item and list",
         R"({"type":"doc","content":[{"type":"orderedList","attrs":{"start":4},"content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","attrs":{"k":1},"content":[{"type":"codeBlock","attrs":{"language":"js"},"content":[{"type":"text","text":"x\ny"}]}]}]}]})",
         {"a", "", "x\ny"},
         R"({"type":"doc","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph"},{"type":"codeBlock","attrs":{"language":"js"},"content":[{"type":"text","text":"x\ny"}]}],"attrs":{"k":1}}],"attrs":{"start":4}}]})"},
        {"task item holding only a rule",
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"horizontalRule"}]}]}]})",
         {"", ""},
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph"},{"type":"horizontalRule"}],"attrs":{"checked":true}}]}]})"},
        {"item beginning with an unknown node without content",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"agentRequest","attrs":{"n":1}},{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}]})",
         {"", "", "x"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"agentRequest","attrs":{"n":1}},{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}]})"},
        {"item beginning with an unknown node kept whole with its content",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"wrapper","content":[{"type":"paragraph","content":[{"type":"text","text":"in"}]}]}]}]}]})",
         {"", ""},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"wrapper","content":[{"type":"paragraph","content":[{"type":"text","text":"in"}]}]}]}]}]})"},
        {"item beginning with a list whose item begins with a heading",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"h"}]}]}]}]}]}]})",
         {"", "", "h"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"h"}]}]}]}]}]}]})"},
        {"item beginning with a quote that begins with a heading",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"blockquote","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]}]}]}]})",
         {"", "h"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]}]}]}]})"},
        {"an empty list before a heading: the heading is the item's first block",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"bulletList","content":[]},{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]}]}]})",
         {"", "h"},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]}]}]})"},
        {"a heading after the item's first paragraph is read as it stands",
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"p"}]},{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]},{"type":"horizontalRule"}]}]}]})",
         {"p", "h", ""}, nullptr},
        {"a quote may begin with a heading",
         R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]}]})",
         {"h"}, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<Block> read = blocks(c.in);
        // Only the texts are collected, which keeps the table short; the kinds of the blocks are
        // covered by the comparison of the written document.
        std::vector<std::string> read_texts;
        for (const Block& block : read) read_texts.push_back(block.text);
        EXPECT_EQ(read_texts, c.texts) << c.name;
        const std::string written = out(read);
        EXPECT_EQ(written, json(c.written ? c.written : c.in).dump()) << c.name;
        // This compares whole blocks, levels included, and not just their texts. The written
        // document may differ from the input, yet it has to read back to exactly the same list.
        EXPECT_EQ(blocks(written), read) << c.name;
    }
}

// The empty paragraph read before an item's leading list carries the item's level (its flags,
// attrs and checked state, and the list's attrs when it opens the list); the nested list's first
// block carries only the nested level fresh.
TEST(Codec, LeadingParagraphCarriesTheItemsLevel) {
    // The task item holds nothing but an ordered list, so two blocks are expected: the supplied
    // empty paragraph and "b".
    const auto read = blocks(R"({"content":[{"type":"taskList","attrs":{"t":1},"content":[{"type":"taskItem","attrs":{"checked":true,"k":2},"content":[{"type":"orderedList","attrs":{"start":3},"content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]}]})");
    ASSERT_EQ(read.size(), 2u);
    ListLevel item = ListLevel::new_item(ContainerKind::TaskList);
    // Starting an item and opening its list are separate flags. new_item() covers the first only,
    // as a later item of the same list starts without opening anything, so the second is set by
    // hand.
    item.starts_container = true;
    // The checked state has a field of its own and is taken out of the item's attrs, which is why
    // item_attrs below holds only "k". On writing it is put back after the other members, so
    // {"checked":true,"k":2} comes out as {"k":2,"checked":true}.
    item.checked = true;
    item.container_attrs = json(R"({"t":1})");
    item.item_attrs = json(R"({"k":2})");
    ListLevel nested = ListLevel::new_item(ContainerKind::OrderedList);
    nested.starts_container = true;
    nested.container_attrs = json(R"({"start":3})");
    EXPECT_EQ(read[0].kind, BlockKind::Paragraph);
    EXPECT_EQ(read[0].list, (ListPath{item}));
    // On "b" the outer level is bare: no flags, no attrs and no checked state, even though the
    // item is checked. That state has to be taken from the block that starts the item. The
    // parentheses around the list are needed because the macro would otherwise split its argument
    // at the comma inside the braces.
    EXPECT_EQ(read[1].list, (ListPath{ListLevel::make(ContainerKind::TaskList), nested}));
}

// The tree is a quote holding a list and then a paragraph; the list has an item of two paragraphs
// and an item of one. That gives four blocks, which between them show a level being opened,
// continued, restarted as a new item and left.
TEST(Codec, FirstBlockCarriesTheLevelsOfEveryContainerItOpens) {
    const auto read = blocks(R"({"content":[{"type":"blockquote","content":[{"type":"bulletList","attrs":{"s":1},"content":[{"type":"listItem","attrs":{"i":1},"content":[{"type":"paragraph"},{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"paragraph"}]}]},{"type":"paragraph"}]}]})");
    ASSERT_EQ(read.size(), 4u);
    ListLevel quote = ListLevel::make(ContainerKind::Blockquote);
    quote.starts_container = true;
    ListLevel first = ListLevel::new_item(ContainerKind::BulletList);
    first.starts_container = true;
    first.container_attrs = json(R"({"s":1})");
    first.item_attrs = json(R"({"i":1})");
    const ListLevel quote_on = ListLevel::make(ContainerKind::Blockquote);
    const ListLevel item_on = ListLevel::make(ContainerKind::BulletList);
    EXPECT_EQ(read[0].list, (ListPath{quote, first}));
    EXPECT_EQ(read[1].list, (ListPath{quote_on, item_on}));
    // The second item starts afresh inside a list that is already open, so its level has the item
    // flag but neither the container flag nor the list's attrs.
    EXPECT_EQ(read[2].list, (ListPath{quote_on, ListLevel::new_item(ContainerKind::BulletList)}));
    // Nothing marks the end of the list. The path just gets shorter, from quote and list to quote
    // alone, and the bare quote level keeps this paragraph in the same quote.
    EXPECT_EQ(read[3].list, (ListPath{quote_on}));
}

// Quoting two paragraphs and making them a bullet list writes a quote holding a list of two; a
// reload (or a remote update) must read that back as it was.
TEST(Codec, QuotedParagraphsMadeAListSurviveAReload) {
    // The brackets are not part of the text, as the written document below has plain "a" and "b".
    // They mark the selection, which runs over both paragraphs, so each toggle acts on both.
    RichDocument d = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a"}]},{"type":"paragraph","content":[{"type":"text","text":"b]"}]}]})");
    d.toggle_quote();
    // The order of the two toggles matters to the expected result: the quote is already there, and
    // the list level goes inside it, giving a quote around a list and not a list around a quote.
    d.toggle_list(ContainerKind::BulletList);
    const std::string written = out(d);
    EXPECT_EQ(written, json(R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]}]}]}]})").dump());
    const auto reloaded = blocks(written);
    // The edited blocks are normalised before the comparison, because flags left by edits need not
    // be the ones a read produces. Reading must give the same form that normalize_list_paths()
    // gives for the same structure.
    EXPECT_EQ(reloaded, normalize_list_paths(d.blocks));
    EXPECT_EQ(out(reloaded), written);
}

// Any block list, flags and attrs as edits may leave them: what is written reads back to blocks
// that write the same document again.
TEST(Codec, WrittenDocumentsAreStableThroughAReload) {
    // The seed is fixed, and the standard defines the sequence of this generator, so a failing
    // round comes back with the same input on every run.
    std::mt19937 random(20);
    // Gives 0 to n - 1, so n must be positive. A plain remainder is used with no library
    // distribution, whose results may differ between standard libraries. Every call moves the
    // generator on, so adding, removing or reordering calls changes the input of all later rounds.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 3000; ++round) {
        std::vector<Block> list;
        // One to eight blocks, never none: an empty list would write empty content, which reads
        // back as one paragraph, and the comparison below would fail.
        const int count = 1 + pick(8);
        for (int b = 0; b < count; ++b) {
            // The values 0 and 2 both lead to a paragraph, so paragraphs come up twice as often as
            // headings, rules or unknown nodes. Text blocks get a letter by position, "a" to "h",
            // which shows in a failure which block went where.
            const int kind = pick(5);
            Block block = kind == 3 ? Block::make(BlockKind::HorizontalRule)
                          : kind == 4 ? Block::make(BlockKind::Opaque)
                                      : Block::with_text(kind == 1 ? BlockKind::Heading : BlockKind::Paragraph,
                                                         std::string(1, static_cast<char>('a' + b)));
            // An unknown node has no text to tell it apart, so its position goes into the attrs.
            if (kind == 4) block.node = Json{{"type", "agentRequest"}, {"attrs", {{"n", b}}}};
            // Zero to four levels; zero leaves the block at the top of the document.
            const int depth = pick(5);
            for (int l = 0; l < depth; ++l) {
                // The cast relies on the enumerators having the values 0 to 3. A kind added after
                // them would not be drawn until this bound is raised as well.
                ListLevel level = ListLevel::make(static_cast<ContainerKind>(pick(4)));
                // The flags are drawn without regard to the kind or to the block before. A first
                // block may claim to continue a list nobody opened, a quote may be marked as
                // starting an item, and neighbours may disagree in depth and kind. The writer has
                // to make a proper tree out of all of these.
                level.starts_container = pick(4) == 0;
                level.starts_item = pick(3) == 0;
                level.checked = pick(2) == 0;
                if (pick(4) == 0) level.container_attrs = Json{{"start", pick(5)}};
                if (pick(4) == 0) level.item_attrs = Json{{"i", pick(3)}};
                block.list.push_back(std::move(level));
            }
            list.push_back(std::move(block));
        }
        const std::string written = out(list);
        // Texts are compared here, not blocks: contradictory flags are settled by the write, so
        // the blocks read back need not equal the random ones. Only the document has to stay the
        // same. The assertion stops at the first bad round, whose number is enough to find the
        // input again.
        ASSERT_EQ(out(blocks(written)), written) << "round " << round;
    }
}

// Trees of quotes, lists and items holding any kind of block first, empty items and lists
// among them: the blocks read back after a write are the blocks read.
TEST(Codec, AnyTreeKeepsItsBlocksThroughAWrite) {
    // Unlike the test above, this one starts from documents and not from hand-made blocks. Their
    // levels come from the reader and are already in its own form, so the stricter comparison of
    // whole blocks is possible.
    RandomTrees trees(35);
    for (int round = 0; round < 2000; ++round) {
        const Json doc = trees.doc();
        // The generated document is already a JSON value, so it goes straight to from_json()
        // without being turned into text first.
        const std::vector<Block> read = RichDocument::from_json(doc);
        const std::string written = out(read);
        // The written text is not compared with the generated document, since the two may rightly
        // differ: empty lists vanish and items gain a leading paragraph. What must hold is that
        // the reader has made these changes already, so the write leaves nothing new to find. Both
        // documents are printed because the difference between them usually shows which node was
        // treated differently.
        ASSERT_EQ(blocks(written), read) << "round " << round << ": " << doc.dump() << " written " << written;
    }
}
