/*
 * Follows text and pictures from a selection to the clipboard, through Qt's MIME data and back
 * into a document. A copied item carries plain text and, as metadata, the selected blocks as JSON.
 * Paste uses those blocks when they are there and otherwise reads the text as markdown, except in
 * a code block, which takes the text as it is. Pictures go another way: the editor only reports
 * them, and separate functions name the files and hand them to a target. The last tests feed
 * ill-formed UTF-8 through each of these entrances and expect replacement characters instead of
 * exceptions.
 */
#include "helpers.h"

#include <QMimeData>

#include "rich_text/editor.h"
#include "rich_text/unicode.h"

using namespace rich_text;
using namespace rt_test;

namespace {
// Counts writes besides keeping the item, because a write of equal content could not be told from
// no write by looking at the item.
struct FakeClipboard : Clipboard {
    std::optional<ClipboardItem> item;
    int writes = 0;
    std::optional<ClipboardItem> read() override { return item; }
    void write(const ClipboardItem& next) override {
        item = next;
        ++writes;
    }
};

// The editor points to the clipboard member, which is declared first and so outlives it. Updated
// is not logged, which lets a test compare the log with the exact events it expects.
struct ClipboardEditor : ::testing::Test {
    FakeClipboard clipboard;
    EditorCore editor;
    std::vector<RichEditorEvent> events;
    ClipboardEditor() {
        editor.clipboard = &clipboard;
        editor.on_event = [this](RichEditorEvent e) {
            if (e != RichEditorEvent::Updated) events.push_back(e);
        };
    }
    // The markers in the text set the selection: "|" is a caret and "[" with "]" a range, and
    // neither stays in the text. "a[b]c" loads as "abc" with bytes 1 to 2 selected.
    void load(const std::string& d) { editor.document = doc(d); }
};
}  // namespace

TEST_F(ClipboardEditor, CopyWritesPlainTextAndPayload) {
    load(R"({"content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"he[ad"}]},{"type":"horizontalRule"},
        {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1","label":"Ann"}},{"type":"text","text":"it]em","marks":[{"type":"bold"}]}]}]}]}]})");
    editor.copy_selection();
    ASSERT_EQ(clipboard.item->entries.size(), 1u);
    const ClipboardEntry& entry = clipboard.item->entries[0];
    // The rule adds no line to the plain text, and the mention is written as "@" and its label.
    // Bold is lost here and survives only in the metadata.
    EXPECT_EQ(entry.text, "ad\n@Annit");
    // The blocks at both ends are cut to the selected part but keep their kind, level and list.
    // The comparison is on the string, so the order of the keys counts as well.
    EXPECT_EQ(*entry.metadata,
              R"({"vuro_rich_text":{"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"ad"}]},{"type":"horizontalRule"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"mention","attrs":{"id":"1","label":"Ann"}},{"type":"text","text":"it","marks":[{"type":"bold"}]}]}]}]}]}})");
    editor.document.selection = Selection::caret(pos(0, 1));
    editor.copy_selection();
    EXPECT_EQ(clipboard.writes, 1) << "a collapsed selection leaves the clipboard alone";
}

TEST_F(ClipboardEditor, PastePaths) {
    // A payload of two paragraphs. Several rows pair it with different plain text, so the result
    // shows which of the two was used.
    const std::string two_paragraphs = R"({"vuro_rich_text":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"X"}]},{"type":"paragraph","content":[{"type":"text","text":"Y"}]}]}})";
    // A row gives the document before the paste with its caret marked, the clipboard item, and the
    // document and caret expected after it.
    struct Case {
        const char* name;
        const char* doc;
        ClipboardItem item;
        const char* expected;
        TextPosition caret;
    };
    // The first entry whose metadata parses as JSON decides: if it lacks the payload member, its
    // text is read as markdown and a payload in a later entry is ignored. One pasted paragraph or
    // heading joins the block at the caret, and only an empty paragraph takes over the heading's
    // level. Several blocks split the text: "ab|cd" becomes ab, X, Y, cd with the caret before
    // "cd". In the code block row the caret lands at 1 + 7 = 8.
    const Case cases[] = {
        {"payload keeps literal markdown", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]})",
         clipboard::copy_item(blocks(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"**a** # b"}]}]})"), "**a** # b"),
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"**a** # b"}]}]})", pos(0, 9)},
        {"plain text read as markdown", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("**a**")}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"}]}]}]})", pos(0, 1)},
        {"metadata that is not JSON is skipped", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("# h", "{nope")}},
         R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]}]})", pos(0, 1)},
        {"JSON metadata without the member means markdown", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("*i*", R"({"other":1})"), ClipboardEntry::plain("", two_paragraphs)}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"i","marks":[{"type":"italic"}]}]}]})", pos(0, 1)},
        {"code block takes the text verbatim", R"({"content":[{"type":"codeBlock","content":[{"type":"text","text":"a|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("**x**\ny", two_paragraphs)}},
         R"({"type":"doc","content":[{"type":"codeBlock","content":[{"type":"text","text":"a**x**\ny"}]}]})", pos(0, 8)},
        {"one paragraph inline", R"({"content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"a|b"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("x")}},
         R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"axb"}]}]})", pos(0, 2)},
        {"heading into an empty paragraph", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("### h")}},
         R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"h"}]}]})", pos(0, 1)},
        {"heading into a non-empty paragraph", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("### h")}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ah"}]}]})", pos(0, 2)},
        {"two paragraphs in the middle", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"ab|cd"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("X\nY", two_paragraphs)}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ab"}]},{"type":"paragraph","content":[{"type":"text","text":"X"}]},{"type":"paragraph","content":[{"type":"text","text":"Y"}]},{"type":"paragraph","content":[{"type":"text","text":"cd"}]}]})",
         pos(3, 0)},
        {"two paragraphs at the end", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"abcd|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("X\nY", two_paragraphs)}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"abcd"}]},{"type":"paragraph","content":[{"type":"text","text":"X"}]},{"type":"paragraph","content":[{"type":"text","text":"Y"}]}]})",
         pos(2, 1)},
        {"two paragraphs at the start of a list item take its place",
         R"({"content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"|abcd"}]}]}]}]})",
         ClipboardItem{{ClipboardEntry::plain("X\nY", two_paragraphs)}},
         R"({"type":"doc","content":[{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"X"}]},{"type":"paragraph","content":[{"type":"text","text":"Y"}]}]},{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"abcd"}]}]}]}]})",
         pos(2, 0)},
        {"into an empty checked task item",
         R"({"content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]}]}]})",
         ClipboardItem{{ClipboardEntry::plain("X\nY", two_paragraphs)}},
         R"({"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","content":[{"type":"paragraph","content":[{"type":"text","text":"X"}]},{"type":"paragraph","content":[{"type":"text","text":"Y"}]}],"attrs":{"checked":true}}]}]})",
         pos(1, 1)},
        {"a rule last at the document end adds a paragraph", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]})",
         ClipboardItem{{ClipboardEntry::plain("x\n---")}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"paragraph","content":[{"type":"text","text":"x"}]},{"type":"horizontalRule"},{"type":"paragraph"}]})",
         pos(3, 0)},
        {"only blank lines delete the selection", R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a[b]c"}]}]})",
         ClipboardItem{{ClipboardEntry::plain(" \n ")}},
         R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"ac"}]}]})", pos(0, 1)},
    };
    for (const Case& c : cases) {
        load(c.doc);
        clipboard.item = c.item;
        editor.paste();
        // The expected text is parsed and written again, so spacing in the table does not matter.
        EXPECT_EQ(out(editor.document), json(c.expected).dump()) << c.name;
        EXPECT_EQ(editor.document.selection, Selection::caret(c.caret)) << c.name;
    }
}

TEST_F(ClipboardEditor, PicturesOnlyRaiseTheEventAndReadOnlyPastesNothing) {
    load(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|"}]}]})");
    // The item holds text as well, and the picture takes precedence: the event is raised and the
    // text is not inserted.
    clipboard.item = ClipboardItem{{ClipboardEntry::plain("text"), ClipboardEntry::picture("png", "bytes")}};
    editor.paste();
    EXPECT_EQ(events, std::vector<RichEditorEvent>{RichEditorEvent::PasteImages});
    EXPECT_EQ(editor.document.blocks[0].text, "a");
    // A read-only editor hands no pictures to its owner either.
    editor.editable = false;
    events.clear();
    editor.paste();
    EXPECT_TRUE(events.empty());
    clipboard.item = ClipboardItem{{ClipboardEntry::plain("text")}};
    editor.paste();
    EXPECT_EQ(editor.document.blocks[0].text, "a");
    // Cut in a read-only editor copies and changes nothing.
    editor.document.selection = {pos(0, 0), pos(0, 1)};
    editor.run_action("rich_text::Cut");
    // The clipboard held "text" before, so finding "a" shows that the copy half of Cut did happen.
    EXPECT_EQ(clipboard.item->entries[0].text, "a");
    EXPECT_EQ(editor.document.blocks[0].text, "a");
}

TEST(Clipboard, MimeDataCarriesTextAndPayload) {
    const ClipboardItem item = clipboard::copy_item(blocks(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]})"), "x");
    // The function returns a raw pointer that the test owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(clipboard::to_mime_data(item));
    EXPECT_EQ(data->text(), "x");
    const ClipboardItem back = clipboard::from_mime_data(*data);
    ASSERT_EQ(back.entries.size(), 1u);
    // The metadata has to come back unchanged, since paste depends on it to restore the blocks
    // instead of reading the text as markdown.
    EXPECT_EQ(back.entries[0].metadata, item.entries[0].metadata);
    ASSERT_TRUE(clipboard::rich_payload(back).has_value());
    QMimeData picture;
    picture.setData("image/png", "png-bytes");
    picture.setText("alt");
    // A picture with accompanying text yields both, and neither hides the other at this stage.
    const ClipboardItem both = clipboard::from_mime_data(picture);
    EXPECT_TRUE(both.has_picture());
    EXPECT_EQ(both.text(), "alt");
}

TEST(Clipboard, PictureFileNamesShareOneTime) {
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The plain entry is skipped, so four entries give three files. The name is built from the
    // given time down to the second, so two pictures of the same type get the same name. The
    // "jpeg" format is written with the extension "jpg".
    const auto files = clipboard::picture_files(
        {ClipboardEntry::picture("png", "a"), ClipboardEntry::plain("t"), ClipboardEntry::picture("png", "b"), ClipboardEntry::picture("jpeg", "c")}, time);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "image-20260304-050607.png");
    EXPECT_EQ(files[1].name, files[0].name);
    EXPECT_EQ(files[2].name, "image-20260304-050607.jpg");
}

TEST(Clipboard, PastedPicturesBecomeAttachmentsWhenAllowed) {
    struct Case {
        const char* name;
        std::optional<Json> abilities;
        bool warning;
        size_t attached;
    };
    // Both "own" and true permit attaching. False and missing abilities refuse it, and then the
    // user gets a warning and no files are handed over.
    const Case cases[] = {
        {"own", json(R"({"tasks_description":"own"})"), false, 2},
        {"true", json(R"({"tasks_description":true})"), false, 2},
        {"false", json(R"({"tasks_description":false})"), true, 0},
        {"no abilities", std::nullopt, true, 0},
    };
    const std::vector<ClipboardEntry> entries = {ClipboardEntry::picture("png", "a"), ClipboardEntry::picture("gif", "b")};
    for (const Case& c : cases) {
        std::vector<std::pair<bool, std::string>> toasts;
        size_t attached = 0;
        clipboard::PictureTarget target{c.abilities, [&](bool warning, const std::string& text) { toasts.emplace_back(warning, text); },
                                        [&](std::vector<clipboard::PictureFile> files) { attached = files.size(); }};
        // True means that there were pictures to deal with, even when attaching them was refused.
        // The result alone does not tell whether anything was attached.
        EXPECT_TRUE(clipboard::paste_images(entries, target, QDateTime::currentDateTime())) << c.name;
        ASSERT_EQ(toasts.size(), 1u) << c.name;
        EXPECT_EQ(toasts[0].first, c.warning) << c.name;
        EXPECT_EQ(toasts[0].second, c.warning ? "You may not attach files to this task"
                                              : "The pictures from the clipboard (2) are being attached to the task")
            << c.name;
        EXPECT_EQ(attached, c.attached) << c.name;
    }
    // Without pictures the function returns false and must touch neither callback: the first fails
    // the test when called, and the second is empty.
    clipboard::PictureTarget silent{json(R"({"tasks_description":"all"})"), [](bool, const std::string&) { FAIL(); }, {}};
    EXPECT_FALSE(clipboard::paste_images({ClipboardEntry::plain("text")}, silent, QDateTime::currentDateTime()));
}

TEST(Unicode, IllFormedSequencesBecomeReplacementCharacters) {
    // U+FFFD, the replacement character, as UTF-8.
    const std::string r = "\xEF\xBF\xBD";
    // A beginning that could still have become a character is replaced as one unit, so E2 82 gives
    // one mark. If the second byte is not allowed after the first, each byte is replaced by
    // itself: E0 must be followed by at least A0, so E0 80 80 gives three. The literal "\x80" "a"
    // is split because a hex escape would take the "a" as another digit.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9", "plain \xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9"},
        {"a\xC3 b", "a" + r + " b"},
        {"end\xC3", "end" + r},
        {"\xE2\x82" "x", r + "x"},                      // truncated: one for the whole beginning
        {"\xC0\xAF", r + r},                             // overlong
        {"\xE0\x80\x80", r + r + r},                     // overlong
        {"\xED\xA0\x80", r + r + r},                     // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},             // beyond U+10FFFF
        {"\xF0\x9F\x98", r},                             // truncated at the end
        {"\xFF\xFE", r + r},
        {"\x80" "a", r + "a"},
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(unicode::make_valid_utf8(in), expected) << in;
        // Ties the two functions together: text counts as valid exactly when the repair leaves it
        // unchanged.
        EXPECT_EQ(unicode::is_valid_utf8(in), in == expected) << in;
    }
}

// Text from outside with ill-formed UTF-8: read as U+FFFD, so formatting stays where it was and
// copying (which writes JSON) and pasting never throw.
TEST_F(ClipboardEditor, IllFormedTextFromOutsideIsMadeValid) {
    const std::string r = "\xEF\xBF\xBD";
    // Selects the whole document, copies it and pastes it at its own end, so it leaves the
    // document longer than before. An ASSERT in here leaves only the lambda, and the calling test
    // goes on.
    auto copy_all_and_paste_at_end = [&](const std::string& name) {
        RichDocument& d = editor.document;
        d.selection = {pos(0, 0), pos(d.blocks.size() - 1, d.blocks.back().text.size())};
        EXPECT_NO_THROW(editor.copy_selection()) << name;
        ASSERT_TRUE(clipboard.item.has_value()) << name;
        const std::string copied = out(editor.document);
        // With everything selected, the payload must equal the document as it is written out,
        // wrapped in the one member.
        EXPECT_EQ(clipboard.item->entries[0].metadata, R"({"vuro_rich_text":)" + copied + "}") << name;
        // Copying did not change the blocks, so the end is where the selection ended. A caret
        // there makes the paste append and not replace.
        d.selection = Selection::caret(pos(d.blocks.size() - 1, d.blocks.back().text.size()));
        EXPECT_NO_THROW(editor.paste()) << name;
        EXPECT_NO_THROW((void)out(editor.document)) << name;
    };

    // No JSON is given, so the second argument is read as markdown. The C3 byte is followed by a
    // space, which does not belong to it and survives: the paragraph starts with U+FFFD and a
    // space, and bold still covers just the "a".
    editor.set_content(std::nullopt, "\xC3 **a**\n- b\xFF");
    EXPECT_EQ(out(editor.document),
              json(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"\ufffd "},{"type":"text","text":"a","marks":[{"type":"bold"}]}]},)"
                   R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"b\ufffd"}]}]}]}]})")
                  .dump());
    copy_all_and_paste_at_end("markdown");
    // The document had two blocks, the paragraph and the list item, and the paste added the same
    // two again.
    EXPECT_EQ(editor.document.blocks.size(), 4u);

    // Every string of a document given as a JSON value: texts, marks, atoms, attributes, keys.
    const std::string bad = "x\xC3";
    // The ill-formed string is placed in values and in object keys, and also where a number would
    // be expected, as in the start of the ordered list.
    Json text = Json{{"type", "text"}, {"text", bad}};
    text["marks"] = Json::array({Json{{"type", bad}, {"attrs", Json{{"href", bad}}}}});
    Json para = Json{{"type", "paragraph"}, {"attrs", Json{{bad, bad}}}};
    para["content"] = Json::array({text, Json{{"type", "mention"}, {"attrs", Json{{"id", bad}, {"label", bad}}}}});
    Json item = Json{{"type", "listItem"}, {"attrs", Json{{"k", bad}}}};
    item["content"] = Json::array({para});
    Json list = Json{{"type", "orderedList"}, {"attrs", Json{{"start", bad}}}};
    list["content"] = Json::array({item});
    const Json input = Json{{"type", "doc"}, {"content", Json::array({list, Json{{"type", bad}, {"attrs", Json{{bad, 1}}}}})}};
    editor.set_content(input, "");
    std::string written;
    ASSERT_NO_THROW(written = out(editor.document));
    // A valid C3 is always followed by a continuation byte, so C3 directly before a quote can only
    // be an unrepaired end of a string.
    EXPECT_EQ(written.find("\xC3\""), std::string::npos);
    // The mention takes up one character in the block's text, U+FFFC, after the repaired "x".
    EXPECT_EQ(editor.document.blocks[0].text, "x" + r + "\xEF\xBF\xBC");
    EXPECT_EQ(editor.document.blocks[0].chars[0].marks.at(0).name, "x" + r);
    copy_all_and_paste_at_end("json");

    // Plain text on the clipboard, into a paragraph and into a code block.
    load(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]},{"type":"codeBlock"}]})");
    clipboard.item = ClipboardItem{{ClipboardEntry::plain("\xC3 *i*")}};
    EXPECT_NO_THROW(editor.paste());
    // The clipboard still holds the same item, so the second paste differs only in its target. The
    // paragraph reads the text as markdown and loses the asterisks, while the code block keeps
    // them. The broken byte is repaired in both.
    editor.document.selection = Selection::caret(pos(1, 0));
    EXPECT_NO_THROW(editor.paste());
    EXPECT_EQ(editor.document.blocks[0].text, r + " i");
    EXPECT_EQ(editor.document.blocks[1].text, r + " *i*");

    // Typed text from the platform.
    load(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"|"}]}]})");
    // E2 82 is the beginning of a three-byte character that never ends, so the two bytes become a
    // single replacement character.
    editor.input_replace(std::nullopt, "a\xE2\x82");
    EXPECT_EQ(editor.document.blocks[0].text, "a" + r);
    EXPECT_NO_THROW((void)out(editor.document));
}
