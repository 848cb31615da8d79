/*
 * Checks the path of an @mention from typed text to chip: finding the query before the caret,
 * filtering candidates by it, and replacing it with a chip. The first tests call the document and
 * filter functions directly; the fixture tests go through the editor, whose highlight index and
 * dismissal carry over from one call to the next. In the document texts | stands for the caret and
 * square brackets for a selection.
 */
#include "helpers.h"

#include "rich_text/editor.h"

using namespace rich_text;
using namespace rt_test;

TEST(Mentions, QueryAtTheCaret) {
    struct Case {
        const char* name;
        const char* doc;
        // Byte offset of the @ in its block and the text from there to the caret, or nullopt when
        // no query is open. A chip takes three bytes of block text, so an @ right behind one sits
        // at 3. The length limit counts characters: thirty Cyrillic letters pass although they
        // fill 60 bytes.
        std::optional<MentionQuery> query;
    };
    // The nearest @ decides: in "@abc@" the last one follows a letter, so there is no query, and
    // the search does not fall back to the first.
    const Case cases[] = {
        {"at block start", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@|"}]}]})", MentionQuery{0, ""}},
        {"after a space", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a @jo|"}]}]})", MentionQuery{2, "jo"}},
        {"after a chip", R"({"content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1"}},{"type":"text","text":"@|"}]}]})", MentionQuery{3, ""}},
        {"in a list item", R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"@|"}]}]}]}]})", MentionQuery{0, ""}},
        {"after a letter", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"mail@ex|"}]}]})", std::nullopt},
        {"only the last @ counts", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@abc@|"}]}]})", std::nullopt},
        {"query with spaces", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@John Sm|"}]}]})", MentionQuery{0, "John Sm"}},
        {"second @ after words", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@ann is @b|"}]}]})", MentionQuery{8, "b"}},
        {"30 characters", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@абвгдеёжзийклмнопрстуфхцчшщъыь|"}]}]})",
         MentionQuery{0, "абвгдеёжзийклмнопрстуфхцчшщъыь"}},
        {"31 characters", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@абвгдеёжзийклмнопрстуфхцчшщъыьэ|"}]}]})", std::nullopt},
        {"line break in the query", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@a"},{"type":"hardBreak"},{"type":"text","text":"b|"}]}]})", std::nullopt},
        {"code block", R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"@|"}]}]})", std::nullopt},
        {"selection", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"@[a]"}]}]})", std::nullopt},
    };
    for (const Case& c : cases) { EXPECT_EQ(doc(c.doc).mention_query(), c.query) << c.name; }
}

TEST(Mentions, FilterPeopleBeforeAgents) {
    std::vector<MentionCandidate> people = {{"1", "Anna", false}, {"2", "Anna Smith", false}, {"3", "Бoris", false}};
    auto ids = [](const std::vector<MentionCandidate>& list) {
        std::string out;
        for (const auto& c : list) out += c.id;
        return out;
    };
    EXPECT_EQ(ids(filter_mention_candidates(people, "AN")), "12");
    EXPECT_EQ(ids(filter_mention_candidates(people, "sm")), "2");
    // Case is ignored outside ASCII too: the small Cyrillic letter finds the capital one.
    EXPECT_EQ(ids(filter_mention_candidates(people, "бO")), "3");
    // The match must be contiguous, and the space in "Anna Smith" breaks "asm".
    EXPECT_EQ(ids(filter_mention_candidates(people, "asm")), "");
    std::vector<MentionCandidate> many;
    for (int i = 0; i < 10; ++i) many.push_back({"p" + std::to_string(i), "x", false});
    many.push_back({"a0", "x", true});
    // Eleven candidates match the empty query, but the list stops at eight: p0 to p7, with the
    // agent cut off.
    EXPECT_EQ(filter_mention_candidates(many, "").size(), 8u);
    EXPECT_EQ(filter_mention_candidates(many, "").back().id, "p7");
    std::vector<MentionCandidate> few = {{"p", "x", false}, {"a1", "x", true}, {"a2", "x", true}};
    std::vector<MentionCandidate> mix = {{"a1", "x", true}, {"p", "x", false}, {"a2", "x", true}};
    // People move to the front; the agents keep their order among themselves.
    EXPECT_EQ(ids(filter_mention_candidates(mix, "")), "pa1a2");
}

namespace {
struct MentionEditor : ::testing::Test {
    EditorCore editor;
    MentionEditor() {
        editor.focused = true;
        editor.mention_people = {{"u1", "Ann", false}, {"u2", "Anton", false}, {"u3", "Bob", false}};
    }
    void type(const std::string& text) { editor.input_replace(std::nullopt, text); }
};
}  // namespace

TEST_F(MentionEditor, PickReplacesQueryByChipAndSpaceAndUndoesInOneStep) {
    type("hi @");
    type("an");
    ASSERT_EQ(editor.mention_candidates().size(), 2u);
    editor.mention_index = 5;  // limited to the last candidate
    ASSERT_TRUE(editor.pick_mention());
    EXPECT_EQ(out(editor.document), R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"hi "},{"type":"mention","attrs":{"id":"u2","label":"Anton"}},{"type":"text","text":" "}]}]})");
    // Three bytes of "hi ", three for the chip and one for the space put the caret at 7.
    EXPECT_EQ(editor.document.selection, Selection::caret(pos(0, 7)));
    EXPECT_TRUE(editor.mention_candidates().empty());
    editor.undo();
    EXPECT_EQ(editor.document.blocks[0].text, "hi @an");
}

TEST_F(MentionEditor, EscapeDismissesUntilAnotherAtStartsAQuery) {
    type("@");
    ASSERT_TRUE(editor.run_action("rich_text::Escape"));
    EXPECT_TRUE(editor.mention_candidates().empty());
    editor.input_replace_and_mark(std::nullopt, "a", std::nullopt);  // composing keeps it closed
    EXPECT_TRUE(editor.mention_candidates().empty());
    type("n");  // typing on in the same query too
    EXPECT_TRUE(editor.mention_candidates().empty());
    // The text becomes "@an @an": the new @ stands at offset 4, so the dismissal of the one at 0
    // no longer applies.
    type(" @an");
    EXPECT_EQ(editor.mention_candidates().size(), 2u);
}

TEST_F(MentionEditor, UpDownCycleTheHighlightAndEnterPicks) {
    type("@");
    editor.run_action("rich_text::MoveUp");
    // The empty query lists all three people, so moving up from 0 wraps to 2, and moving down
    // wraps back to 0.
    EXPECT_EQ(editor.mention_index, 2u);
    editor.run_action("rich_text::MoveDown");
    EXPECT_EQ(editor.mention_index, 0u);
    editor.run_action("rich_text::SelectUp");  // moves the selection instead
    EXPECT_EQ(editor.mention_index, 0u);
    // A selection has no mention query, so the caret goes back behind the @ before picking.
    editor.document.selection = Selection::caret(pos(0, 1));
    editor.run_action("rich_text::Indent");  // Tab picks
    EXPECT_EQ(editor.document.blocks[0].chars[0].inline_node->at("attrs").at("id"), "u1");
}

TEST_F(MentionEditor, StartMentionFromToolbar) {
    type("a");
    editor.start_mention();
    // The call adds a space first, since an @ straight after a letter would open no query. After a
    // typed space it adds just the @.
    EXPECT_EQ(editor.document.blocks[0].text, "a @");
    type(" ");
    editor.start_mention();
    EXPECT_EQ(editor.document.blocks[0].text, "a @ @");
    // Offset 4 is the second @ in "a @ @". The next call clears this dismissal even though a
    // read-only editor takes no text.
    editor.mention_dismissed = std::pair<uint64_t, size_t>{0, 4};
    editor.editable = false;
    editor.start_mention();
    EXPECT_EQ(editor.document.blocks[0].text, "a @ @");
    EXPECT_FALSE(editor.mention_dismissed.has_value());
}

TEST(Mentions, CandidatesUseTheDisplayLabel) {
    sdk::UserBrief blank_name{"u1", "ann@x.y", std::string("  "), std::string("asmith")};
    sdk::UserBrief no_username{"u2", "bob@x.y", std::nullopt, std::nullopt};
    const auto candidates = MentionCandidate::from(std::vector<sdk::UserBrief>{blank_name, no_username});
    // A name of blanks counts as missing and gives way to the username; with neither, the email
    // address is the label.
    EXPECT_EQ(candidates[0].label, "asmith");
    EXPECT_EQ(candidates[1].label, "bob@x.y");
    EXPECT_EQ(filter_mention_candidates(candidates, "smi").size(), 1u);
}
