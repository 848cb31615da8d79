#include "helpers.h"

using namespace rich_text;
using namespace rt_test;

// Documents that must come back byte for byte (member order included).
TEST(Codec, RoundTripsUnchanged) {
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
    for (const char* text : cases) EXPECT_EQ(out(blocks(text)), json(text).dump()) << text;
}

TEST(Codec, EmptyBlockListIsAnEmptyDocument) {
    EXPECT_EQ(RichDocument::to_json({}).dump(), R"({"type":"doc","content":[]})");
}

// Inputs that are normalised on the way through.
TEST(Codec, ReadsAndWrites) {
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
    for (const auto& [in, expected] : cases) EXPECT_EQ(out(blocks(in)), json(expected).dump()) << in;
}

TEST(Codec, MentionIsOneCharacterAndSplitsRuns) {
    const auto read = blocks(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"mention","attrs":{"id":"1","label":"L"}},{"type":"text","text":"b"}]}]})");
    EXPECT_EQ(read[0].text, "a\xEF\xBF\xBC" "b");
    EXPECT_EQ(read[0].chars.size(), 3u);
    EXPECT_TRUE(read[0].chars[1].inline_node.has_value());
}

TEST(Codec, ListItemWithTwoParagraphsReadsAsTwoBlocks) {
    const auto read = blocks(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","attrs":{"x":1},"content":[{"type":"paragraph"},{"type":"paragraph"}]}]}]})");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].list[0].starts_container && read[0].list[0].starts_item);
    EXPECT_EQ(read[0].list[0].item_attrs, json(R"({"x":1})"));
    EXPECT_EQ(read[1].list[0], ListLevel::make(ContainerKind::BulletList));
}
