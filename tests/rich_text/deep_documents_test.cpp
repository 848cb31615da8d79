// Documents nested far deeper than anyone writes by hand: read and written without exhausting
// the stack, with every text kept. These values are never copied, compared or dumped whole
// here, since those library operations recurse.

#include "deep_documents.h"
#include "helpers.h"

#include "rich_text/codec.h"
#include "rich_text/editor.h"
#include "rich_text/markdown.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// The texts of every text node, in document order, walked without recursion.
std::vector<std::string> texts_in(const Json& root) {
    std::vector<std::string> found;
    std::vector<const Json*> stack{&root};
    while (!stack.empty()) {
        const Json* value = stack.back();
        stack.pop_back();
        if (value->is_object()) {
            const auto text = value->find("text");
            if (text != value->end() && text->is_string()) found.push_back(text->get<std::string>());
            const auto content = value->find("content");
            if (content != value->end() && content->is_array())
                for (auto it = content->rbegin(); it != content->rend(); ++it) stack.push_back(&*it);
        }
    }
    return found;
}

// Nesting of arrays and objects, walked without recursion.
size_t json_depth(const Json& root) {
    size_t deepest = 0;
    std::vector<std::pair<const Json*, size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        const auto [value, depth] = stack.back();
        stack.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& member : *value) stack.emplace_back(&member, depth + 1);
    }
    return deepest;
}
}  // namespace

TEST(DeepDocuments, ReadAndWrittenWithEveryTextKept) {
    struct Case {
        Shape shape;
        size_t depth;
        bool kept_whole;  // written back exactly as read
        size_t blocks;
    };
    const Case cases[] = {
        // Within the depth limit nothing changes.
        {Shape::List, codec::max_depth, true, codec::max_depth},
        // The rest of a list kept whole as one opaque block in the deepest item.
        {Shape::List, codec::max_depth + 8, true, codec::max_depth + 1},
        {Shape::List, 200, false, 200},
        {Shape::List, 1000, false, 1000},
        {Shape::List, 10000, false, 10000},
        // Every item kept begins with a list, so each but the deepest reads an empty paragraph
        // first, as it is written.
        {Shape::BareList, 200, false, codec::max_depth},
        {Shape::BareList, 1000, false, codec::max_depth},
        {Shape::BareList, 100000, false, codec::max_depth},
        {Shape::Quote, 200, true, codec::max_depth + 1},
        {Shape::Quote, 1000, false, 1000},
        {Shape::BareQuote, 100000, false, 1},
        {Shape::Unknown, 200, true, 1},
        {Shape::Unknown, 1000, false, 1},
        {Shape::Unknown, 100000, false, 1},
    };
    for (const Case& c : cases) {
        const std::string name = "shape " + std::to_string(static_cast<int>(c.shape)) + ", depth " + std::to_string(c.depth);
        const Json input = deep_doc(c.shape, c.depth);
        const std::vector<Block> read = RichDocument::from_json(input);
        EXPECT_EQ(read.size(), c.blocks) << name;
        size_t deepest = 0;
        for (const Block& block : read) deepest = std::max(deepest, block.list.size());
        EXPECT_LE(deepest, codec::max_depth) << name;

        const Json written = RichDocument::to_json(read);
        EXPECT_EQ(texts_in(written), texts_in(input)) << name;
        EXPECT_LE(json_depth(written), 4 * codec::max_depth + codec::max_json_depth + 2) << name;
        if (c.kept_whole) {
            EXPECT_TRUE(json_equal(written, input)) << name;
        }
        EXPECT_NO_THROW((void)written.dump()) << name;
        // What is written reads and writes back unchanged.
        EXPECT_TRUE(json_equal(RichDocument::to_json(RichDocument::from_json(written)), written)) << name;
    }
}

TEST(DeepDocuments, FlattenedContentGoesIntoTheDeepestItemKept) {
    const auto read = RichDocument::from_json(deep_doc(Shape::List, 1000));
    const Block& last = read.back();
    EXPECT_EQ(last.text, "999");
    ASSERT_EQ(last.list.size(), codec::max_depth);
    for (const ListLevel& level : last.list) { EXPECT_EQ(level, ListLevel::make(ContainerKind::BulletList)); }
    ListLevel deepest_item = ListLevel::new_item(ContainerKind::BulletList);
    deepest_item.starts_container = true;
    EXPECT_EQ(read[codec::max_depth - 1].list.back(), deepest_item);
}

// Values kept whole (attributes, marks, inline atoms, unknown nodes without content) are cut to
// null below the JSON depth limit.
TEST(DeepDocuments, DeepValuesKeptWholeAreCut) {
    auto deep_array = [](size_t depth) {
        Json value = Json::array();
        for (size_t i = 0; i < depth; ++i) {
            Json outer = Json::array();
            outer.push_back(std::move(value));
            value = std::move(outer);
        }
        return value;
    };
    // Objects get room for all their members first: adding one to a full object copies the
    // others, which would recurse.
    auto object = [](size_t members) {
        Json value = Json::object();
        value.get_ref<Json::object_t&>().reserve(members);
        return value;
    };
    const size_t depth = 100000;
    Json link_attrs = object(2);
    link_attrs["href"] = "h";
    link_attrs["deep"] = deep_array(depth);
    Json link = object(2);
    link["type"] = "link";
    link["attrs"] = std::move(link_attrs);
    Json text = object(3);
    text["type"] = "text";
    text["text"] = "t";
    text["marks"] = Json::array();
    text["marks"].push_back(std::move(link));
    Json atom = object(2);
    atom["type"] = "mention";
    atom["attrs"] = deep_array(depth);
    Json para = object(3);
    para["type"] = "paragraph";
    para["attrs"] = object(1);
    para["attrs"]["deep"] = deep_array(depth);
    para["content"] = Json::array();
    para["content"].push_back(std::move(text));
    para["content"].push_back(std::move(atom));
    Json unknown = object(2);
    unknown["type"] = "figure";
    unknown["attrs"] = deep_array(depth);
    Json doc = wrap("doc", std::move(unknown), std::move(para));

    const auto read = RichDocument::from_json(doc);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].text, "t\xEF\xBF\xBC");
    EXPECT_EQ(read[0].chars[0].marks.at(0).attrs.at("href"), "h");
    EXPECT_EQ(read[1].kind, BlockKind::Opaque);
    const Json written = RichDocument::to_json(read);
    EXPECT_LE(json_depth(written), codec::max_json_depth + 8);
    EXPECT_NO_THROW((void)written.dump());
    EXPECT_EQ(RichDocument::from_json(written), read);

    bool cut = false;
    // Three arrays, one in the other.
    EXPECT_EQ(codec::keep_json(deep_array(2), 3, &cut), deep_array(2));
    EXPECT_FALSE(cut);
    const Json kept = codec::keep_json(deep_array(2), 2, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(kept.dump(), "[[null]]");
}

// Paths made deeper than the limit by edits (indenting, Markdown) are written within it.
TEST(DeepDocuments, EditedPathsBeyondTheLimitAreWrittenWithinIt) {
    const std::string quotes(100000, '>');
    std::vector<Block> list = {Block::with_text(BlockKind::Paragraph, "a")};
    for (Block& block : markdown::parse_blocks(quotes + " deep")) list.push_back(std::move(block));
    ASSERT_EQ(list.back().list.size(), 100000u);
    const Json written = RichDocument::to_json(list);
    EXPECT_LE(json_depth(written), 2 * codec::max_depth + 5);
    const auto read = RichDocument::from_json(written);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].text, "deep");
    EXPECT_EQ(read[1].list.size(), codec::max_depth);
}

// Editing a document that reads into a deep opaque block or a deep list, and undoing it.
TEST(DeepDocuments, EditingAndUndoInDeepDocumentsNeverThrow) {
    const std::pair<Shape, size_t> cases[] = {
        {Shape::Unknown, 3000},
        {Shape::Unknown, codec::max_json_depth},
        {Shape::BareList, 60},
        {Shape::List, 60},
    };
    for (const auto& [shape, depth] : cases) {
        const std::string name = "shape " + std::to_string(static_cast<int>(shape)) + ", depth " + std::to_string(depth);
        EditorCore editor;
        EXPECT_NO_THROW({
            editor.set_content(deep_doc(shape, depth), "");
            editor.run_action("rich_text::MoveToEnd");
            editor.input_replace(std::nullopt, "x");
            editor.run_action("rich_text::Enter");
            editor.input_replace(std::nullopt, "y");
            editor.run_action("rich_text::SelectAll");
            editor.run_action("rich_text::Backspace");
            while (editor.undo()) {}
            while (editor.redo()) {}
            (void)RichDocument::to_json(editor.document.blocks).dump();
        }) << name;
    }
}

// Lists whose items begin with another list (items are written with a leading paragraph, as the
// schema wants): once written, the document reads back as it was and writes the same again.
TEST(DeepDocuments, ListsOfListsReadBackAsWritten) {
    for (const size_t depth : {size_t{2}, codec::max_depth - 1, codec::max_depth, codec::max_depth + 1, size_t{60}, size_t{100}}) {
        const Json written = RichDocument::to_json(RichDocument::from_json(deep_doc(Shape::BareList, depth)));
        const auto read = RichDocument::from_json(written);
        const Json again = RichDocument::to_json(read);
        EXPECT_TRUE(json_equal(again, written)) << depth;
        EXPECT_TRUE(RichDocument::from_json(again) == read) << depth;
    }
}

// Items that begin with a list, around the depth limit: each level's first item holds the next
// level's list (followed by a paragraph or not), its second item a paragraph. The blocks read
// back after a write are the blocks read, at every depth.
TEST(DeepDocuments, ItemsBeginningWithAListKeepTheirBlocksThroughAWrite) {
    for (const bool paragraph_after : {false, true}) {
        for (const size_t depth : {size_t{2}, size_t{10}, codec::max_depth - 1, codec::max_depth, codec::max_depth + 1, size_t{60}}) {
            Json node = paragraph("leaf");
            for (size_t i = 0; i < depth; ++i) {
                Json first = Json{{"type", "listItem"}, {"content", Json::array()}};
                first["content"].push_back(std::move(node));
                if (paragraph_after) first["content"].push_back(paragraph("p" + std::to_string(i)));
                Json list = Json{{"type", "bulletList"}, {"content", Json::array()}};
                list["content"].push_back(std::move(first));
                list["content"].push_back(wrap("listItem", paragraph("s" + std::to_string(i))));
                node = std::move(list);
            }
            const Json input = wrap("doc", std::move(node));
            const std::string name = (paragraph_after ? "with paragraphs, depth " : "depth ") + std::to_string(depth);
            const std::vector<Block> read = RichDocument::from_json(input);
            const Json written = RichDocument::to_json(read);
            EXPECT_EQ(texts_in(written), texts_in(input)) << name;
            const std::vector<Block> again = RichDocument::from_json(written);
            ASSERT_EQ(again.size(), read.size()) << name;
            EXPECT_TRUE(again == read) << name;
        }
    }
}

// An item beginning with an unknown node too deep to keep whole: its content is read in its
// place, so the item's first block is the innermost node's, and an empty paragraph comes before
// it unless it is a paragraph, as the writer puts one there.
TEST(DeepDocuments, ItemsBeginningWithADeepUnknownNodeKeepTheirBlocksThroughAWrite) {
    struct Case {
        const char* name;
        Json innermost;
        size_t blocks;
    };
    Json heading = paragraph("h");
    heading["type"] = "heading";
    const Case cases[] = {
        {"paragraph", paragraph("p"), 2},
        {"heading", heading, 3},
        {"rule", Json{{"type", "horizontalRule"}}, 3},
    };
    for (const Case& c : cases) {
        Json node = c.innermost;
        for (size_t i = 0; i < codec::max_json_depth; ++i) node = wrap("wrapper", std::move(node));
        Json list = wrap("bulletList", wrap("listItem", std::move(node)));
        list["content"].push_back(wrap("listItem", paragraph("s")));
        const Json input = wrap("doc", std::move(list));
        const std::vector<Block> read = RichDocument::from_json(input);
        ASSERT_EQ(read.size(), c.blocks) << c.name;
        EXPECT_EQ(read.front().kind, BlockKind::Paragraph) << c.name;
        EXPECT_EQ(read.back().text, "s") << c.name;
        const Json written = RichDocument::to_json(read);
        EXPECT_EQ(texts_in(written), texts_in(input)) << c.name;
        EXPECT_TRUE(RichDocument::from_json(written) == read) << c.name;
    }
}
