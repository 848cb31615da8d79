/*
 * Checks the toolbar and the link dialog against a real EditorCore, which both read and change.
 * Looks are computed from the editor's document, selection and flags, then turned into button
 * records; pressing a button goes the other way and runs an operation on the same editor, leaving
 * a step in its history. The link form is opened on an editor, takes typed text and applies it as
 * an address or as a removal. Many tests assign the document or its selection directly, which
 * records no step.
 */
#include "helpers.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include "i18n.h"
#include "rich_text/editor.h"
#include "rich_text/link_dialog.h"
#include "rich_text/toolbar.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// The ids of the buttons that look pressed.
std::vector<std::string> pressed(const ToolbarLooks& looks) {
    // The history buttons are included, and the ids come out in toolbar order, so an expected list
    // has to follow that order too.
    std::vector<std::string> ids;
    for (const ToolButton& button : toolbar_buttons(looks, true))
        if (button.pressed) ids.push_back(button.id);
    return ids;
}

// Returns a reference into the vector passed in, so a temporary vector may be used only within the
// same expression.
const ToolButton& button(const std::vector<ToolButton>& buttons, const std::string& id) {
    for (const ToolButton& b : buttons)
        if (b.id == id) return b;
    // An unknown id fails the test by exception, so a misspelt or missing button cannot pass for
    // one that is not pressed.
    throw std::out_of_range(id);
}

// Builds an inner list nested in the one item of an outer list, with the caret text in the inner
// item. For example, "bulletList", "taskList" and "a|" give a listItem holding an empty paragraph
// and a taskList, whose taskItem holds "a|". The text is pasted in unescaped, so it must contain
// no quotes or backslashes.
std::string list_doc(const char* outer, const char* inner, const char* text) {
    // Task lists hold items of their own type, so the item type has to follow the list type at
    // each level.
    const std::string item = std::string(inner) == "taskList" ? "taskItem" : "listItem";
    const std::string outer_item = std::string(outer) == "taskList" ? "taskItem" : "listItem";
    return std::string(R"({"content":[{"type":")") + outer + R"(","content":[{"type":")" + outer_item +
           R"(","content":[{"type":"paragraph"},{"type":")" + inner + R"(","content":[{"type":")" + item +
           R"(","content":[{"type":"paragraph","content":[{"type":"text","text":")" + text + R"("}]}]}]}]}]}]})";
}
}  // namespace

TEST(Toolbar, PressedLooksFollowTheCaret) {
    struct Case {
        const char* name;
        std::string doc;
        std::vector<std::string> pressed;
    };
    // A "|" is the caret, while "[" and "]" enclose a selection. A mark looks pressed only if the
    // whole selection has it, so one bold letter out of two gives nothing. Levels 1 and 2, or no
    // level, press the heading button, and 3 and 5 the subheading one. With nested lists the
    // innermost decides. In the last row the selection runs from a heading into a code block, and
    // the block where it ends counts.
    const Case cases[] = {
        {"plain", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b"}]}]})", {}},
        {"inside a bold word", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"bold"}]}]}]})", {"tool-bold"}},
        {"selection partly bold",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a","marks":[{"type":"bold"}]},{"type":"text","text":"b]"}]}]})", {}},
        {"selection all italic and code",
         R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[ab]","marks":[{"type":"italic"},{"type":"code"}]}]}]})",
         {"tool-italic", "tool-code"}},
        {"strike", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"strike"}]}]}]})", {"tool-strike"}},
        {"on a link", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"link","attrs":{"href":"https://x.org"}}]}]}]})", {"tool-link"}},
        {"heading 1", R"({"content":[{"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"a|"}]}]})", {"tool-heading"}},
        {"heading 2", R"({"content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"a|"}]}]})", {"tool-heading"}},
        {"heading 3", R"({"content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"a|"}]}]})", {"tool-subheading"}},
        {"heading 5", R"({"content":[{"type":"heading","attrs":{"level":5},"content":[{"type":"text","text":"a|"}]}]})", {"tool-subheading"}},
        {"heading without a level", R"({"content":[{"type":"heading","content":[{"type":"text","text":"a|"}]}]})", {"tool-heading"}},
        {"code block", R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|"}]}]})", {"tool-code-block"}},
        {"bullets inside numbers", list_doc("orderedList", "bulletList", "a|"), {"tool-bullets"}},
        {"numbers inside bullets", list_doc("bulletList", "orderedList", "a|"), {"tool-numbers"}},
        {"tasks inside bullets", list_doc("bulletList", "taskList", "a|"), {"tool-tasks"}},
        {"the head block decides", R"({"content":[{"type":"heading","content":[{"type":"text","text":"a["}]},{"type":"codeBlock","content":[{"type":"text","text":"]b"}]}]})",
         {"tool-code-block"}},
    };
    for (const Case& c : cases) {
        EditorCore editor;
        editor.document = doc(c.doc);
        EXPECT_EQ(pressed(toolbar_looks(editor)), c.pressed) << c.name;
    }
}

TEST(Toolbar, QuoteInsideAListItemPressesBoth) {
    EditorCore editor;
    editor.document = doc(R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]}]}]}]})");
    // Quote comes first because the toolbar places it before the list buttons, not because of how
    // the blocks are nested.
    EXPECT_EQ(pressed(toolbar_looks(editor)), (std::vector<std::string>{"tool-quote", "tool-bullets"}));
}

TEST(Toolbar, ButtonsInOrderWithDividersAndHistoryOnlyWhenAsked) {
    // Writes the buttons as one string, with a bar ahead of each that has a divider before it, so
    // that order and grouping are compared together.
    const auto ids = [](const std::vector<ToolButton>& buttons) {
        std::string out;
        for (const ToolButton& b : buttons) out += (b.divider_before ? "| " : "") + b.id + " ";
        return out;
    };
    EXPECT_EQ(ids(toolbar_buttons({}, false)),
              "tool-bold tool-italic tool-strike tool-code tool-link | tool-heading tool-subheading tool-quote "
              "tool-code-block | tool-bullets tool-numbers tool-tasks tool-mention ");
    const auto with_history = toolbar_buttons({}, true);
    // Cutting off the length of the shorter toolbar leaves just what the history flag adds at the
    // end, including the divider before undo.
    EXPECT_EQ(ids(with_history).substr(ids(toolbar_buttons({}, false)).size()), "| tool-undo tool-redo ");
    // Every name has a text in both languages; mention alone has no shortcut.
    for (const ToolButton& b : with_history) {
        EXPECT_TRUE(i18n::try_translate("en", b.tooltip_key).has_value()) << b.tooltip_key;
        EXPECT_TRUE(i18n::try_translate("ru", b.tooltip_key).has_value()) << b.tooltip_key;
        // Compares two booleans, so it fails both when mention has a hint and when another button
        // lacks one.
        EXPECT_EQ(b.hint.empty(), b.id == "tool-mention") << b.id;
    }
    EXPECT_EQ(i18n::try_translate("en", "rich_text.mention"), "Mention a person or an agent");
}

TEST(Toolbar, HistoryButtonsAreAvailableOnlyWithAStepInAnEditableEditor) {
    struct Case {
        const char* name;
        bool editable;
        bool editing;
        bool undo;
        bool redo;
    };
    const Case cases[] = {
        {"editable with a step to undo", true, true, true, false},
        {"read-only", false, true, false, false},
        {"not editing", true, false, false, false},
    };
    for (const Case& c : cases) {
        EditorCore editor;
        // The edit comes before the flags are set, so each row has a step to undo and the flags
        // alone make the difference.
        editor.input_replace(std::nullopt, "a");
        editor.editable = c.editable;
        editor.editing = c.editing;
        const auto buttons = toolbar_buttons(toolbar_looks(editor), true);
        EXPECT_EQ(button(buttons, "tool-undo").available, c.undo) << c.name;
        EXPECT_EQ(button(buttons, "tool-redo").available, c.redo) << c.name;
    }
    // An editor with no edits has nothing to undo, whatever its flags.
    EditorCore editor;
    EXPECT_FALSE(button(toolbar_buttons(toolbar_looks(editor), true), "tool-undo").available);
}

TEST(Toolbar, ButtonsRunTheirOperationsAndKeepTheSelection) {
    struct Case {
        const char* id;
        const char* expected;  // the document written afterwards
    };
    // The selection covers "bc" alone. Mark buttons change those two letters, while block buttons
    // convert the whole paragraph.
    const Case cases[] = {
        {"tool-bold", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"text","marks":[{"type":"bold"}],"text":"bc"},{"type":"text","text":"d"}]}]})"},
        {"tool-strike", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"text","marks":[{"type":"strike"}],"text":"bc"},{"type":"text","text":"d"}]}]})"},
        {"tool-heading", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"abcd"}]}]})"},
        {"tool-subheading", R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"abcd"}]}]})"},
        {"tool-code-block", R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"abcd"}]}]})"},
        {"tool-quote", R"({"type":"doc","content":[{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"abcd"}]}]}]})"},
        {"tool-bullets", R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"abcd"}]}]}]}]})"},
    };
    for (const Case& c : cases) {
        EditorCore editor;
        editor.document = para("a[bc]d");
        // The second argument adds the history buttons, which are looked up and pressed further
        // down.
        ToolbarState toolbar(editor, true);
        toolbar.press(QString::fromLatin1(c.id));
        EXPECT_TRUE(json_equal(RichDocument::to_json(editor.document.blocks), json(c.expected))) << c.id << " " << out(editor.document);
        // Offsets 1 and 3 enclose "bc", just as before the press; a block change must not collapse
        // or move the selection.
        EXPECT_EQ(editor.document.selection, (Selection{pos(0, 1), pos(0, 3)})) << c.id;
        // The records must already reflect the press, with no call to refresh() in between.
        EXPECT_TRUE(button(toolbar.button_records(), c.id).pressed) << c.id;
        // One press must be one step, or the single undo below would not bring the original back.
        EXPECT_EQ(editor.history.undo_stack().size(), 1u) << c.id;
        // Undo from the toolbar restores the step; redo brings it back.
        toolbar.press(QStringLiteral("tool-undo"));
        // out() writes content without the selection, so a paragraph built without one can be
        // compared.
        EXPECT_EQ(out(editor.document), out(para("abcd"))) << c.id;
        EXPECT_TRUE(button(toolbar.button_records(), "tool-redo").available) << c.id;
        toolbar.press(QStringLiteral("tool-redo"));
        EXPECT_TRUE(json_equal(RichDocument::to_json(editor.document.blocks), json(c.expected))) << c.id << " " << out(editor.document);
    }
}

TEST(Toolbar, MentionInsertsAnAtAndReadOnlyEditorsChangeNothing) {
    EditorCore editor;
    editor.document = para("hi|");
    ToolbarState toolbar(editor, false);
    toolbar.press(QStringLiteral("tool-mention"));
    // The caret follows a letter, so a space is put before the "@".
    EXPECT_EQ(texts(editor.document), "hi @");
    // The inserted "@" must open a mention query, just as if the user had started a mention.
    ASSERT_TRUE(editor.document.mention_query().has_value());

    editor.document = para("a[b]c");
    // Drops what the mention press recorded, so that a step found later can only come from the
    // presses below.
    editor.history.clear();
    editor.editable = false;
    int dialogs = 0;
    // The link button changes no text by itself but asks for a dialog, so those requests have to
    // be counted separately.
    editor.on_open_link_dialog = [&](const std::optional<std::string>&) { ++dialogs; };
    // Takes the ids from a toolbar with history, so undo and redo are pressed as well, though this
    // toolbar was built without them.
    for (const ToolButton& b : toolbar_buttons({}, true)) toolbar.press(QString::fromStdString(b.id));
    EXPECT_EQ(out(editor.document), out(para("abc")));
    EXPECT_TRUE(editor.history.undo_stack().empty());
    EXPECT_EQ(dialogs, 0);
}

// A button pressed while a composition is under way ends it first: the composed text stays, and
// undo never leaves a range that names other text behind.
TEST(Toolbar, AButtonEndsACompositionUnderWay) {
    EditorCore editor;
    editor.document = para("first|");
    ToolbarState toolbar(editor, true);
    // With no range given, the composed text goes in at the caret and is marked as provisional.
    editor.input_replace_and_mark(std::nullopt, "ab", std::nullopt);
    // "first" takes bytes 0 to 5, so the two bytes of "ab" occupy 5 up to, but not including, 7.
    ASSERT_EQ(editor.marked_range, (ByteRange{5, 7}));
    toolbar.press(QStringLiteral("tool-bold"));
    EXPECT_FALSE(editor.marked_range.has_value());
    EXPECT_EQ(texts(editor.document), "firstab");

    // Starts a second composition, this time ended by undo instead of a button.
    editor.input_replace_and_mark(std::nullopt, "cd", std::nullopt);
    ASSERT_TRUE(editor.marked_range.has_value());
    ASSERT_TRUE(editor.undo());
    // Undo takes text away, so a range kept from before could point at other characters or past
    // the end.
    EXPECT_FALSE(editor.marked_range.has_value());
    // A cancel after the undo removes nothing.
    const std::string before = texts(editor.document);
    // An empty replacement is how a composition is cancelled. With a stale marked range it would
    // delete whatever lies there now; with none, and a collapsed caret, there is nothing to
    // remove.
    editor.input_replace_and_mark(std::nullopt, "", std::nullopt);
    EXPECT_EQ(texts(editor.document), before);
}

TEST(Toolbar, RefreshUpdatesOnlyTheRowsThatChanged) {
    EditorCore editor;
    editor.document = doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"bold"}]},{"type":"text","text":"cd"}]}]})");
    ToolbarState toolbar(editor, false);
    // The spies are attached once the toolbar exists, so they count the signals of the refresh and
    // not those of its construction.
    QSignalSpy rows(toolbar.buttons(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(toolbar.buttons(), &QAbstractItemModel::modelReset);
    // Offset 4 is behind the plain "cd", so the caret leaves the bold word and a single button
    // changes its look. Setting the selection directly is why refresh() has to be called by hand.
    editor.document.selection = Selection::caret(pos(0, 4));
    toolbar.refresh();
    ASSERT_EQ(rows.size(), 1);
    // The signal's first two arguments are the top left and bottom right index; both in row 0
    // means that just the first button, bold, was announced.
    EXPECT_EQ(rows[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(rows[0][1].toModelIndex().row(), 0);
    // A reset would make views rebuild the rows, so the change has to arrive as a data change
    // alone.
    EXPECT_TRUE(resets.isEmpty());
    EXPECT_FALSE(button(toolbar.button_records(), "tool-bold").pressed);
}

TEST(LinkTarget, TypedTextBecomesTheAddress) {
    const std::tuple<const char*, bool, const char*> cases[] = {
        {" example.com ", false, "https://example.com"},
        {"example.com/a b", false, "https://example.com/a b"},
        {"mailto:x@y", false, "mailto:x@y"},
        {"mailto:", false, "mailto:"},
        {"MAILTO:x@y", false, "https://MAILTO:x@y"},
        {"ftp://files.org", false, "ftp://files.org"},
        {"http://a.org", false, "http://a.org"},
        {"x@y.org", false, "https://x@y.org"},
        {"", false, ""},
        {" \t\n ", false, ""},
        {"\u00A0example.com\u2003", false, "https://example.com"},
        {"https://a.org", true, ""},
    };
    for (const auto& [typed, remove, expected] : cases) { EXPECT_EQ(link_target(typed, remove), expected) << typed; }
}

namespace {
// Googletest builds a new fixture for each test, so the editor starts fresh and the focus count at
// zero.
struct LinkDialogTest : ::testing::Test {
    QObject owner;
    EditorCore editor;
    int focus_requests = 0;
    LinkDialogTest() {
        editor.on_request_focus = [this] { ++focus_requests; };
    }
};
}  // namespace

TEST_F(LinkDialogTest, OpensOnlyInAnEditableEditorInEditingMode) {
    editor.editable = false;
    // Either flag being off is enough for open() to return null, so its result has to be checked
    // before use.
    EXPECT_EQ(LinkForm::open(editor, &owner), nullptr);
    editor.editable = true;
    editor.editing = false;
    EXPECT_EQ(LinkForm::open(editor, &owner), nullptr);
    editor.editing = true;
    editor.document = para("a|b");
    LinkForm* form = LinkForm::open(editor, &owner);
    ASSERT_NE(form, nullptr);
    // This tells whether the form changes an existing link and is unrelated to the editor's own
    // editing flag. The caret is in plain text here, so the field starts empty as well.
    EXPECT_FALSE(form->editing());
    EXPECT_EQ(form->text(), QString());
    EXPECT_EQ(form->placeholder(), QStringLiteral("https://…"));
}

TEST_F(LinkDialogTest, SavingAndRemovingAtACaretOnALinkChangeTheWholeLink) {
    // The caret stands inside the linked "ab" with nothing selected, so the form has to find the
    // extent of the link itself.
    const char* linked = R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"x "},{"type":"text","text":"a|b","marks":[{"type":"link","attrs":{"href":"https://old.org"}}]},{"type":"text","text":" y"}]}]})";
    editor.document = doc(linked);
    LinkForm* form = LinkForm::open(editor, &owner);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->editing());
    EXPECT_EQ(form->text(), QStringLiteral("https://old.org"));
    QSignalSpy done(form, &LinkForm::done);
    form->set_text(QStringLiteral(" new.org "));
    form->apply(false);
    EXPECT_EQ(done.size(), 1);
    // The typed " new.org " was trimmed and given a scheme on its way into the document.
    EXPECT_EQ(editor.document.link_at_caret(), "https://new.org");
    // Character 2 is the "a", after "x" and a space. It lies before the caret, which shows that
    // the change reached back to the start of the link.
    EXPECT_EQ(editor.document.blocks[0].chars[2].first_mark("link")->attrs["href"], "https://new.org");
    EXPECT_EQ(editor.history.undo_stack().size(), 1u);
    EXPECT_EQ(focus_requests, 0);  // not before the dialog's own event is over
    // The focus request is queued, so it arrives only once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(focus_requests, 1);

    editor.document = doc(linked);
    form = LinkForm::open(editor, &owner);
    // True asks for removal: the link mark goes and the text beneath it stays.
    form->apply(true);
    EXPECT_FALSE(editor.document.link_at_caret().has_value());
    EXPECT_EQ(texts(editor.document), "x ab y");
}

TEST_F(LinkDialogTest, WhatSavingDoesElsewhere) {
    struct Case {
        const char* name;
        const char* doc;
        const char* typed;
        const char* expected;
        size_t steps;
    };
    // At a caret outside a link the address itself becomes the text, keeping the bold of its
    // surroundings. Blank input there leaves no step, while over a selection it removes the link
    // and counts as one. In the last row the selection crosses into a code block, and just the
    // paragraph part is linked.
    const Case cases[] = {
        {"collapsed outside a link inserts the address", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|","marks":[{"type":"bold"}]}]}]})", "x.org",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"bold"}],"text":"a"},{"type":"text","marks":[{"type":"bold"},{"type":"link","attrs":{"href":"https://x.org"}}],"text":"https://x.org"}]}]})", 1},
        {"collapsed outside a link, blank: nothing", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]})", "  ",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]}]})", 0},
        {"blank over a selection removes its link", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[ab]","marks":[{"type":"link","attrs":{"href":"https://old.org"}}]}]}]})", "",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]}]})", 1},
        {"code blocks get no link", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"[a"}]},{"type":"codeBlock","content":[{"type":"text","text":"b]"}]}]})", "mailto:x@y",
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"link","attrs":{"href":"mailto:x@y"}}],"text":"a"}]},{"type":"codeBlock","content":[{"type":"text","text":"b"}]}]})", 1},
    };
    for (const Case& c : cases) {
        editor.document = doc(c.doc);
        // The rows share the fixture's editor, so without this the steps of earlier rows would be
        // counted again.
        editor.history.clear();
        LinkForm* form = LinkForm::open(editor, &owner);
        ASSERT_NE(form, nullptr) << c.name;
        form->set_text(QString::fromUtf8(c.typed));
        form->apply(false);
        EXPECT_TRUE(json_equal(RichDocument::to_json(editor.document.blocks), json(c.expected))) << c.name << " " << out(editor.document);
        EXPECT_EQ(editor.history.undo_stack().size(), c.steps) << c.name;
    }
}

TEST_F(LinkDialogTest, AFormWhoseEditorBecameReadOnlyStillFinishes) {
    editor.document = para("[ab]");
    LinkForm* form = LinkForm::open(editor, &owner);
    // Has to follow open(), which would have returned null for a read-only editor.
    editor.editable = false;
    QSignalSpy done(form, &LinkForm::done);
    form->set_text(QStringLiteral("x.org"));
    form->apply(false);
    // The form still reports that it is done, so whoever shows it can close it although nothing
    // was changed.
    EXPECT_EQ(done.size(), 1);
    EXPECT_FALSE(editor.document.blocks[0].chars[0].has_mark("link"));
}
