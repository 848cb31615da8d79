/*
 * Checks how edits are grouped into undo steps and what undo and redo restore. The fixture
 * replaces the editor's clock with a time that moves only through wait(), so pauses are exact and
 * no test sleeps. Edits go in through the editor's own entry points, and the tests then read the
 * undo and redo stacks, the document and the recorded events.
 */
#include "helpers.h"

#include "rich_text/editor.h"

using namespace rich_text;
using namespace rt_test;
using std::chrono::milliseconds;

namespace {
// The callbacks capture this, so a fixture must stay where it was built and not be copied.
struct Fixture {
    EditorCore editor;
    History::Instant now{};
    std::vector<RichEditorEvent> events;
    Fixture() {
        editor.clock = [this] { return now; };
        editor.on_event = [this](RichEditorEvent e) {
            // Other events are dropped, so events.size() counts changes only.
            if (e == RichEditorEvent::Changed) events.push_back(e);
        };
    }
    void type(const std::string& text) { editor.input_replace(std::nullopt, text); }
    void wait(int ms) { now += milliseconds(ms); }
};
}  // namespace

// Each row: the pause before each typed character; the number of undo steps expected.
TEST(History, TypingGroupsWithin800Milliseconds) {
    struct Case {
        const char* name;
        std::vector<int> pauses;
        size_t steps;
    };
    // The limit is exclusive: 799 ms merges and 800 ms does not. It runs from the previous edit,
    // not from the start of the group, so 50 gaps of 200 ms still make one step.
    const Case cases[] = {
        {"three characters 100 ms apart", {0, 100, 100}, 1},
        {"pause of exactly 800 ms", {0, 800}, 2},
        {"pause of 799 ms", {0, 799}, 1},
        {"ten seconds without a pause", std::vector<int>(51, 200), 1},
        {"clock going backwards merges", {0, -500}, 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (int pause : c.pauses) {
            f.wait(pause);
            f.type("a");
        }
        EXPECT_EQ(f.editor.history.undo_stack().size(), c.steps) << c.name;
        ASSERT_TRUE(f.editor.undo());
        if (c.steps == 1) { EXPECT_EQ(f.editor.document.blocks[0].text, "") << c.name; }
    }
}

TEST(History, UndoRedoRestoreTextAndSelectionAndClearPending) {
    Fixture f;
    f.type("abc");
    // Set directly on the document, so it raises no event and the count below stays at three.
    f.editor.document.pending = CharInfo{{Mark{"bold"}}, std::nullopt};
    ASSERT_TRUE(f.editor.undo());
    EXPECT_EQ(texts(f.editor.document), "");
    EXPECT_EQ(f.editor.document.selection, Selection::caret(pos(0, 0)));
    EXPECT_FALSE(f.editor.document.pending);
    ASSERT_TRUE(f.editor.redo());
    EXPECT_EQ(texts(f.editor.document), "abc");
    EXPECT_EQ(f.events.size(), 3u);  // typing, undo, redo
}

TEST(History, ForcedCommandSplitsTypingIntoThreeSteps) {
    Fixture f;
    f.type("ab");
    f.wait(100);
    f.editor.document.selection = {pos(0, 0), pos(0, 2)};
    // Starts a step of its own although only 100 ms have passed, and the typing after it does not
    // join that step either.
    f.editor.toggle_mark("bold");
    f.wait(100);
    f.editor.document.selection = Selection::caret(pos(0, 2));
    f.type("c");
    EXPECT_EQ(f.editor.history.undo_stack().size(), 3u);
    f.editor.undo();
    EXPECT_EQ(texts(f.editor.document), "ab");
    EXPECT_TRUE(f.editor.document.blocks[0].chars[0].has_mark("bold"));
    f.editor.undo();
    EXPECT_FALSE(f.editor.document.blocks[0].chars[0].has_mark("bold"));
    f.editor.undo();
    EXPECT_EQ(texts(f.editor.document), "");
}

TEST(History, CapsAt200Steps) {
    Fixture f;
    // The clock stands still here, yet each hard break is a separate step. The 201st pushes out
    // the oldest.
    for (int i = 0; i < 201; ++i) f.editor.run_action("rich_text::HardBreak");
    EXPECT_EQ(f.editor.history.undo_stack().size(), 200u);
    while (f.editor.undo()) {
    }
    // Undoing the 200 steps left cannot reach the first break, so that one stays.
    EXPECT_EQ(f.editor.document.blocks[0].text, "\n");
}

TEST(History, EmptyUndoNewEditAndSelectionOnlyChanges) {
    Fixture f;
    EXPECT_FALSE(f.editor.undo());
    EXPECT_TRUE(f.events.empty());
    f.type("a");
    f.editor.undo();
    // A new edit after an undo discards what could have been redone.
    f.type("b");
    EXPECT_TRUE(f.editor.history.redo_stack().empty());
    EXPECT_FALSE(f.editor.redo());
    const size_t steps = f.editor.history.undo_stack().size();
    f.editor.run_action("rich_text::MoveLeft");
    f.editor.toggle_mark("bold");  // collapsed: only pending changes
    EXPECT_EQ(f.editor.history.undo_stack().size(), steps);
    EXPECT_TRUE(f.editor.document.pending.has_value());
}

TEST(History, BackspaceMergesWithTypingButWordDeleteDoesNot) {
    Fixture f;
    f.type("abcd");
    // Leaves "a", so the word delete below still has something to remove.
    for (int i = 0; i < 3; ++i) {
        f.wait(300);
        f.editor.run_action("rich_text::Backspace");
    }
    EXPECT_EQ(f.editor.history.undo_stack().size(), 1u);
    f.wait(100);
    f.editor.run_action("rich_text::DeleteWordBack");
    EXPECT_EQ(f.editor.history.undo_stack().size(), 2u);
}
