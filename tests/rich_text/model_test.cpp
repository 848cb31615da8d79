/*
 * Checks the block model beneath the editor: attribute reading, JSON comparison, text offsets,
 * list paths, links, marks, chip labels and the sharing of characters between copies. Lists are
 * not nested objects here: each block carries a path of levels, outermost first, and flags on a
 * level tell whether the block starts a new item or container there. Numbering, lifting and
 * writing back to JSON depend on those flags, so many tests build paths by hand and look at the
 * flags that result.
 */
#include "helpers.h"

#include <functional>

using namespace rich_text;
using namespace rt_test;

// Anything but an integer that fits int64_t falls back to level 2: a string, a float, a missing
// key, or 18446744073709551615, which is too large. No range is enforced, so -1 comes back as it
// is.
TEST(Model, HeadingLevelReadsOnlySignedIntegers) {
    const std::pair<const char*, int64_t> cases[] = {
        {R"({"level": 3})", 3},     {R"({"level": "3"})", 2}, {R"({"level": 3.0})", 2},
        {R"({})", 2},               {R"({"level": -1})", -1}, {R"({"level": 18446744073709551615})", 2},
        {R"({"level": 9223372036854775807})", 9223372036854775807},
    };
    for (const auto& [attrs, level] : cases) {
        Block block = Block::make(BlockKind::Heading);
        block.attrs = json(attrs);
        EXPECT_EQ(block.heading_level(), level) << attrs;
    }
}

TEST(Model, JsonEqualityKeepsIntegersAndFloatsApartAndIgnoresKeyOrder) {
    EXPECT_FALSE(json_equal(json("1"), json("1.0")));
    EXPECT_TRUE(json_equal(json("1"), json("1")));
    EXPECT_TRUE(json_equal(json(R"({"a":1,"b":[true,null]})"), json(R"({"b":[true,null],"a":1})")));
    EXPECT_FALSE(json_equal(json(R"({"a":1})"), json(R"({"a":1,"b":2})")));
    EXPECT_TRUE(json_equal(Json(int64_t{5}), Json(uint64_t{5})));
    // Both values have the same 64 bits, so a comparison that merely cast one side to the other's
    // type would call them equal.
    EXPECT_FALSE(json_equal(Json(int64_t{-1}), Json(uint64_t{18446744073709551615ull})));
}

TEST(Model, EmojiOutsideTheBmpIsOneCharacter) {
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows, and b is one.
    const Block block = Block::with_text(BlockKind::Paragraph, "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(block.chars.size(), 3u);
    // One byte for the a and four for the emoji put the third character at byte 5. The text has
    // six bytes, and an offset beyond them, such as 100, gives the character count.
    EXPECT_EQ(block.byte_offset(2), 5u);
    EXPECT_EQ(block.char_index(5), 2u);
    EXPECT_EQ(block.char_index(100), 3u);
}

TEST(Model, ListNumbers) {
    struct Case {
        const char* name;
        const char* doc;
        // One entry per block, not per item: the second paragraph of an item has no number of its
        // own, so three items starting at 5 give 5, 6, none, 7. A start that is not an integer
        // counts as 1.
        std::vector<std::optional<int64_t>> numbers;
    };
    const Case cases[] = {
        {"start 5", R"({"content":[{"type":"orderedList","attrs":{"start":5},"content":[
            {"type":"listItem","content":[{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"paragraph"},{"type":"paragraph"}]},
            {"type":"listItem","content":[{"type":"paragraph"}]}]}]})",
         {5, 6, std::nullopt, 7}},
        {"start 0", R"({"content":[{"type":"orderedList","attrs":{"start":0},"content":[
            {"type":"listItem","content":[{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"paragraph"}]}]}]})",
         {0, 1}},
        {"string start", R"({"content":[{"type":"orderedList","attrs":{"start":"5"},"content":[
            {"type":"listItem","content":[{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"paragraph"}]}]}]})",
         {1, 2}},
        {"float start", R"({"content":[{"type":"orderedList","attrs":{"start":5.0},"content":[
            {"type":"listItem","content":[{"type":"paragraph"}]}]}]})",
         {1}},
        // The item reads an empty paragraph before its nested list: that line carries the number.
        {"nested bullet under ordered item", R"({"content":[{"type":"orderedList","content":[
            {"type":"listItem","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]}]}]})",
         {1, std::nullopt}},
        {"nested ordered restarts with new outer item", R"({"content":[{"type":"bulletList","content":[
            {"type":"listItem","content":[{"type":"paragraph"},{"type":"orderedList","attrs":{"start":3},"content":[
                {"type":"listItem","content":[{"type":"paragraph"}]},{"type":"listItem","content":[{"type":"paragraph"}]}]}]},
            {"type":"listItem","content":[{"type":"paragraph"},{"type":"orderedList","attrs":{"start":3},"content":[
                {"type":"listItem","content":[{"type":"paragraph"}]}]}]}]}]})",
         {std::nullopt, 3, 4, std::nullopt, 3}},
    };
    for (const Case& c : cases) { EXPECT_EQ(list_numbers(blocks(c.doc)), c.numbers) << c.name; }
}

TEST(Model, SameListPathStopsAtANewOuterItem) {
    Block a = Block::make(BlockKind::Paragraph, {ListLevel::new_item(ContainerKind::BulletList), ListLevel::new_item(ContainerKind::OrderedList)});
    Block b = Block::make(BlockKind::Paragraph, {ListLevel::new_item(ContainerKind::BulletList), ListLevel::make(ContainerKind::OrderedList)});
    // Block b starts a new outer item, so its ordered list is a different one from a's, although
    // b's inner level alone looks like a continuation.
    EXPECT_FALSE(Block::same_list_path(&a, b, 1, false));
    EXPECT_FALSE(Block::same_list_path(&a, b, 2, false));
    // Without a block before it there is no path to share, even at depth 0.
    EXPECT_FALSE(Block::same_list_path(nullptr, b, 0, false));
    // With the outer item continued, the inner levels belong to the same list.
    b.list[0].starts_item = false;
    EXPECT_TRUE(Block::same_list_path(&a, b, 1, false));
    EXPECT_TRUE(Block::same_list_path(&a, b, 0, true));
}

TEST(Model, NormalizeOpensContainersAndKeepsExplicitStarts) {
    std::vector<Block> list = {Block::make(BlockKind::Paragraph, {ListLevel::make(ContainerKind::BulletList), ListLevel::make(ContainerKind::OrderedList)})};
    // Both levels were made as continuations, but the first block has nothing to continue, so
    // normalizing must open the container and the item at each depth.
    list = normalize_list_paths(list);
    for (const ListLevel& level : list[0].list) {
        EXPECT_TRUE(level.starts_container);
        EXPECT_TRUE(level.starts_item);
    }
    // Two bullet lists in a row stay two lists.
    const char* two_lists = R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]})";
    EXPECT_EQ(out(blocks(two_lists)), json(two_lists).dump());
}

TEST(Model, LiftAndNextItemPath) {
    Block nested = Block::make(BlockKind::Paragraph, {ListLevel::make(ContainerKind::BulletList), ListLevel::new_item(ContainerKind::OrderedList)});
    // Lifting drops the innermost level, and the level that is now last starts an item, so the
    // block becomes an item of the outer list instead of more text in the previous one.
    Block lifted = nested.lift();
    ASSERT_EQ(lifted.list.size(), 1u);
    EXPECT_EQ(lifted.list[0].kind, ContainerKind::BulletList);
    EXPECT_TRUE(lifted.list[0].starts_item);
    Block quoted = Block::make(BlockKind::Paragraph, {ListLevel::make(ContainerKind::BulletList), ListLevel::make(ContainerKind::Blockquote)});
    EXPECT_TRUE(quoted.lift().list[0].starts_item);
    // Lifting out of the last level leaves an empty path, a plain top-level paragraph.
    EXPECT_TRUE(Block::make(BlockKind::Paragraph, {ListLevel::new_item(ContainerKind::TaskList)}).lift().list.empty());

    ListLevel checked = ListLevel::new_item(ContainerKind::TaskList);
    checked.checked = true;
    checked.item_attrs = json(R"({"x":1})");
    // The path for a following item starts a fresh one at the innermost list level. The tick and
    // the item's own attributes stay behind with the old item.
    const ListPath next = next_item_path({ListLevel::make(ContainerKind::Blockquote), checked});
    EXPECT_EQ(next[0], ListLevel::make(ContainerKind::Blockquote));
    EXPECT_EQ(next[1], ListLevel::new_item(ContainerKind::TaskList));
    // When a quote is innermost, no list level starts an item: the new block stays in the same
    // quote and the same bullet.
    const ListPath quote_inner = next_item_path({ListLevel::new_item(ContainerKind::BulletList), ListLevel::make(ContainerKind::Blockquote)});
    EXPECT_EQ(quote_inner[0], ListLevel::make(ContainerKind::BulletList));
    EXPECT_EQ(quote_inner[1], ListLevel::make(ContainerKind::Blockquote));
}

TEST(Model, LinkRange) {
    const auto block = blocks(R"({"content":[{"type":"paragraph","content":[
        {"type":"text","text":"ab","marks":[{"type":"link","attrs":{"href":"x"}}]},
        {"type":"text","text":"cd","marks":[{"type":"link","attrs":{"href":"y"}}]},
        {"type":"text","text":"e"}]}]})")[0];
    // The two links touch, but their targets differ, so the range ends where the href changes:
    // bytes 0 to 2 for x and 2 to 4 for y.
    EXPECT_EQ(link_range(block, 0, 1), std::pair(pos(0, 0), pos(0, 2)));
    EXPECT_EQ(link_range(block, 0, 3), std::pair(pos(0, 2), pos(0, 4)));
    // Just after a link, the character before the caret decides.
    EXPECT_EQ(link_range(block, 0, 4), std::pair(pos(0, 2), pos(0, 4)));
}

TEST(Model, WithMarkReplacesAMarkOfTheSameName) {
    CharInfo info{{Mark::link("a"), Mark{"bold"}}, std::nullopt};
    info = info.with_mark(Mark::link("b"));
    ASSERT_EQ(info.marks.size(), 2u);
    // The old link is removed and the new one appended, which moves bold to the front.
    EXPECT_EQ(info.marks[0].name, "bold");
    EXPECT_EQ(info.marks[1], Mark::link("b"));
}

TEST(Model, ChipLabels) {
    // A mention shows its label, then its id if the label is empty, then a bare @. An emoji
    // without a name and a node whose type is not even a string share one fallback symbol instead
    // of failing.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"mention","attrs":{"id":"u1","label":"Ann"}})", "@Ann"},
        {R"({"type":"mention","attrs":{"id":"u1","label":""}})", "@u1"},
        {R"({"type":"mention"})", "@"},
        {R"({"type":"emoji","attrs":{"name":"smile"}})", ":smile:"},
        {R"({"type":"emoji"})", "\xE2\x97\x86"},
        {R"({"type":7})", "\xE2\x97\x86"},
    };
    for (const auto& [node, label] : cases) { EXPECT_EQ(inline_chip_label(CharInfo{{}, json(node)}), label) << node; }
    // An ordinary character holds no inline node and so has no label, which differs from an empty
    // one.
    EXPECT_EQ(inline_chip_label(CharInfo{}), std::nullopt);
}

// A block's characters are shared by its copies: changing them through any entry changes only the
// block changed, so an undo step or the state before an edit keeps what it had.
TEST(Model, CopiedCharactersChangeOnlyWhereChanged) {
    const CharInfo bold = CharInfo{}.with_mark(Mark{"bold"});
    // Each entry is a separate way to write to the list. Those that hand out a reference or an
    // iterator must detach the shared storage beforehand, because the list cannot see the write
    // that follows.
    const std::pair<const char*, std::function<void(CharList&)>> changes[] = {
        {"index", [&](CharList& c) { c[1] = bold; }},
        {"at", [&](CharList& c) { c.at(0) = bold; }},
        {"front", [&](CharList& c) { c.front() = bold; }},
        {"back", [&](CharList& c) { c.back() = bold; }},
        {"iterator", [&](CharList& c) { *c.begin() = bold; }},
        {"insert", [&](CharList& c) { c.insert(c.begin() + 1, 2, bold); }},
        {"erase", [&](CharList& c) { c.erase(c.begin()); }},
        {"push_back", [&](CharList& c) { c.push_back(bold); }},
        {"assign", [&](CharList& c) { c.assign(size_t{4}, bold); }},
        {"clear", [&](CharList& c) { c.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        const Block original = Block::with_text(BlockKind::Paragraph, "abc");
        Block copy = original;
        // The copy has to share storage at first; otherwise the checks below would pass without
        // testing any detaching.
        EXPECT_TRUE(copy.chars.shares(original.chars)) << name;
        change(copy.chars);
        EXPECT_EQ(original.chars.size(), 3u) << name;
        for (const CharInfo& info : original.chars) { EXPECT_EQ(info, CharInfo{}) << name; }
        // The change touches the characters alone and leaves the text "abc", so equality of blocks
        // has to look at the character list as well.
        EXPECT_FALSE(copy == original) << name;
    }
    // Equal characters held apart compare equal.
    Block a = Block::with_text(BlockKind::Paragraph, "ab", bold);
    const Block b = Block::with_text(BlockKind::Paragraph, "ab", bold);
    // Two separate builds do not share storage, so the equality below has to come from comparing
    // contents, not from a shortcut on identity.
    EXPECT_FALSE(a.chars.shares(b.chars));
    EXPECT_TRUE(a == b);
}
