// The rich-text editor in a window under Xvfb: keys in English and Russian, input-method
// sequences, pointer selection, the mention picker, the caret kept in its scroll area, and
// pictures of every block kind.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <algorithm>
#include <memory>

#include "appearance.h"
#include "avatar.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "rich_text/editor_view.h"
#include "rich_text/keys.h"
#include "rich_text/toolbar.h"
#include "sample_document.h"
#include "support/quick.h"
#include "support/test_support.h"
#include "tests/support/shots.h"

using namespace rich_text;

namespace {
// Keeps the caret in its shown phase, so that pictures show it.
struct StillClock final : BlinkClock {
    bool on = false;
    void start(std::chrono::milliseconds, std::function<void()>) override { on = true; }
    void stop() override { on = false; }
    bool running() const override { return on; }
};
}  // namespace

namespace {

Json parse(const char* text) { return Json::parse(text); }

}  // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    std::unique_ptr<RichEditor> editor;
    std::unique_ptr<QQuickWindow> window;
    RichTextArea* area = nullptr;
    QQuickItem* scroll = nullptr;

    void open(int width = 560, int height = 420, int left = 20) {
        open_with(width, height,
                  "Flickable { id: f; objectName: \"scroll\"; x: " + QByteArray::number(left) +
                      "; y: 20; width: parent.width - x - 20; height: parent.height - 40; clip: true\n"
                      "  contentHeight: e.implicitHeight\n"
                      "  RichTextEditor { id: e; width: f.width; editor: w.editor } }\n");
    }
    // A window around `body`, which holds a Flickable "scroll" with the editor inside.
    void open_with(int width, int height, const QByteArray& body) {
        window = test_support::make_window(
            engine, "import Vuro.Kit\nimport Vuro.RichText", width, height,
            "id: w; required property RichEditor editor; color: Theme.colors.background\n" + body,
            {{"editor", QVariant::fromValue(editor.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        area = qobject_cast<RichTextArea*>(test_support::find_item(window->contentItem(), "rich-text-area"));
        scroll = test_support::find_item(window->contentItem(), "scroll");
        QVERIFY(area && scroll);
        QVERIFY(test_support::find_item(window->contentItem(), "rich-text"));
        editor->set_scroll_handle(scroll);
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    void focus() {
        area->forceActiveFocus();
        QTRY_VERIFY(editor->focused());
    }
    // The scene point of a block's byte offset (the middle of its row).
    QPoint point_of(uint64_t block, size_t offset) {
        area->sync();
        const BlockLayout& layout = *editor->core().block_layouts.at(block);
        const auto at = layout.text->position_for(display_offset(layout, offset));
        return area->mapToScene(QPointF(at->x, at->y + layout.text->line_height() / 2)).toPoint();
    }
    const std::string& text(uint64_t block = 0) { return editor->document().blocks.at(block).text; }
    void key(int code, Qt::KeyboardModifiers mods = {}, const QString& text = {}, quint32 scan = 0) {
        QKeyEvent press(QEvent::KeyPress, code, mods, scan, 0, 0, text);
        QGuiApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, mods, scan, 0, 0, text);
        QGuiApplication::sendEvent(window.get(), &release);
    }
    void input(const QString& preedit, std::optional<int> cursor, const QString& commit = {}, int from = 0,
               int length = 0) {
        QList<QInputMethodEvent::Attribute> attributes;
        if (cursor) attributes.append({QInputMethodEvent::Cursor, *cursor, 1});
        QInputMethodEvent event(preedit, attributes);
        if (!commit.isEmpty() || length) event.setCommitString(commit, from, length);
        QGuiApplication::sendEvent(area, &event);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void init() { editor = std::make_unique<RichEditor>(TextSize::Normal, true); }

    void cleanup() {
        window.reset();
        editor.reset();
    }

    void types_english_and_russian_and_formats_under_a_russian_layout() {
        open();
        QSignalSpy events(editor.get(), &RichEditor::editor_event);
        focus();
        test_support::type_text(window.get(), QStringLiteral("Hi Привет"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("Hi Привет"));
        // Ctrl+Shift+Left selects the last word; Ctrl+B with a Cyrillic letter on the B key.
        key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->document().selection, (Selection{{0, 15}, {0, 3}}));
        key(0x0418, Qt::ControlModifier, QStringLiteral("\u0438"), 48 + 8);
        const Block& block = editor->document().blocks[0];
        QVERIFY(block.chars.back().has_mark("bold"));
        QVERIFY(!block.chars.front().has_mark("bold"));
        // Enter splits, Backspace joins again; every step raised Changed.
        key(Qt::Key_End);
        key(Qt::Key_Return);
        QCOMPARE(editor->document().blocks.size(), size_t(2));
        key(Qt::Key_Backspace);
        QCOMPARE(editor->document().blocks.size(), size_t(1));
        int changed = 0;
        for (const auto& args : events)
            if (args.at(0).value<RichEditorEvent>() == RichEditorEvent::Changed) ++changed;
        QVERIFY(changed >= 11);
        QVERIFY(editor->unsaved());
    }

    // The keys a Russian (ЙЦУКЕН) layout sends: the Cyrillic letter as key and text, the XKB key
    // code of the physical key, its keysym as the virtual key. Shortcuts go by the physical key,
    // and the toolbar shows what they did.
    void shortcuts_and_toolbar_under_a_russian_layout() {
        open();
        focus();
        test_support::type_text(window.get(), QStringLiteral("Привет мир"));
        struct RussianKey {
            const char* name;
            int key;
            const char16_t* text;
            quint32 scan;  // XKB key code: evdev code + 8
            quint32 keysym;
            Qt::KeyboardModifiers modifiers;
        };
        const auto press = [&](const RussianKey& k) {
            const QString text = QString::fromUtf16(k.text);
            for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, k.key, k.modifiers, k.scan, k.keysym, 0, text);
                QGuiApplication::sendEvent(window.get(), &event);
            }
        };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
        // Ф is on A: select all.
        press({"select all", 0x0424, u"\u0444", 30 + 8, 0x6c6, ctrl});
        QCOMPARE(editor->document().selection, (Selection{{0, 0}, {0, 19}}));
        const RussianKey marks[] = {
            {"bold (И on B)", 0x0418, u"\u0438", 48 + 8, 0x6c9, ctrl},
            {"italic (Ш on I)", 0x0428, u"\u0448", 23 + 8, 0x6db, ctrl},
            {"underline (Г on U)", 0x0413, u"\u0433", 22 + 8, 0x6c7, ctrl},
            {"strike (Ы on S)", 0x042b, u"\u042b", 31 + 8, 0x6f9, ctrl_shift},
            {"code (У on E)", 0x0423, u"\u0443", 18 + 8, 0x6d5, ctrl},
        };
        for (const auto& k : marks) press(k);
        const Block& block = editor->document().blocks.at(0);
        for (const char* mark : {"bold", "italic", "underline", "strike", "code"})
            QVERIFY2(block.chars.front().has_mark(mark) && block.chars.back().has_mark(mark), mark);
        QCOMPARE(toolbar_looks(editor->core()).bold, true);
        QCOMPARE(toolbar_looks(editor->core()).code, true);
        const auto buttons = toolbar_buttons(toolbar_looks(editor->core()), true);
        const auto bold = std::find_if(buttons.begin(), buttons.end(), [](const ToolButton& b) { return b.id == "tool-bold"; });
        QVERIFY(bold != buttons.end() && bold->pressed);
        // Shift+8 gives "*" on both layouts' digit row: a bullet list.
        press({"bullets", Qt::Key_Asterisk, u"*", 9 + 8, 0x2a, ctrl_shift});
        QCOMPARE(editor->document().blocks.at(0).list.size(), size_t(1));
        QVERIFY(toolbar_looks(editor->core()).bullets);
        // Я is on Z: undo takes the list away, Ctrl+Shift+Я brings it back.
        press({"undo", 0x042f, u"\u044f", 44 + 8, 0x6d1, ctrl});
        QVERIFY(editor->document().blocks.at(0).list.empty());
        QVERIFY(toolbar_looks(editor->core()).redo_available);
        press({"redo", 0x042f, u"\u042f", 44 + 8, 0x6f1, ctrl_shift});
        QCOMPARE(editor->document().blocks.at(0).list.size(), size_t(1));
        // A Cyrillic letter without Ctrl is text, never a shortcut: it replaces the selection.
        press({"typing", 0x0418, u"\u0438", 48 + 8, 0x6c9, {}});
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("и"));
    }

    // Every editor copies to the system clipboard by itself: no owner has to lend it one.
    void copy_cut_and_paste_go_through_the_system_clipboard() {
        open();
        focus();
        auto* board = QGuiApplication::clipboard();
        board->clear();
        test_support::type_text(window.get(), QStringLiteral("один два"));
        key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        key(Qt::Key_C, Qt::ControlModifier, QString(), 54 + 8);
        QTRY_COMPARE(board->text(), QStringLiteral("два"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("один два"));
        // Cut takes the word away and leaves it on the clipboard; the rich payload rides along.
        key(Qt::Key_Home, Qt::ShiftModifier);
        key(Qt::Key_X, Qt::ControlModifier, QString(), 53 + 8);
        QCOMPARE(QString::fromStdString(text()), QString());
        QTRY_COMPARE(board->text(), QStringLiteral("один два"));
        QVERIFY(board->mimeData()->formats().size() > 1);
        // Text put there by another program pastes as text.
        board->setText(QStringLiteral("извне"));
        key(Qt::Key_V, Qt::ControlModifier, QString(), 55 + 8);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("извне"));
    }

    void input_method_sequences() {
        open();
        focus();
        QVERIFY(area->inputMethodQuery(Qt::ImEnabled).toBool());
        // One key event carries the whole surrogate pair, as keyboards send it.
        test_support::type_text(window.get(), QStringLiteral("a"));
        key(Qt::Key_unknown, {}, QStringLiteral("😀"));
        // Grow a composition, move its inner cursor, then commit a replacement for it.
        input(QStringLiteral("н"), 1);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("a😀н"));
        QCOMPARE(editor->core().marked_range, (ByteRange{5, 7}));
        input(QStringLiteral("ни"), 1);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("a😀ни"));
        QCOMPARE(editor->core().marked_range, (ByteRange{5, 9}));
        QCOMPARE(editor->document().selection, Selection::caret({0, 7}));
        // Surrounding text and cursor come in UTF-16: the emoji counts two.
        QCOMPARE(area->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a😀ни"));
        QCOMPARE(area->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
        input({}, std::nullopt, QStringLiteral("Ниже"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("a😀Ниже"));
        QVERIFY(!editor->core().marked_range);
        QCOMPARE(editor->document().selection, Selection::caret({0, 13}));
        // A commit that replaces text before the caret (relative to it, in UTF-16).
        input({}, std::nullopt, QStringLiteral("X"), -4, 4);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("a😀X"));
        // Cancel: a pre-edit, then an empty event removes the composed text.
        input(QStringLiteral("ka"), 2);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("a😀Xka"));
        input({}, std::nullopt);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("a😀X"));
        QVERIFY(!editor->core().marked_range);
        // The caret rectangle lies on the text.
        QVERIFY(test_support::wait_for_frame(window.get()));
        const QRectF caret = area->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        QVERIFY(caret.height() > 10);
        QVERIFY2(caret.x() > 10, qPrintable(QString::number(caret.x())));
    }

    // A commit that replaces text while a composition is under way: the pre-edit goes, the
    // replacement counts from where it began, and only the committed text stays.
    void a_commit_with_replacement_ends_the_composition() {
        open();
        focus();
        test_support::type_text(window.get(), QStringLiteral("abcd"));
        input(QStringLiteral("xy"), 2);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("abcdxy"));
        input({}, std::nullopt, QStringLiteral("Z"), -2, 2);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("abZ"));
        QVERIFY(!editor->core().marked_range);
        QCOMPARE(editor->document().selection, Selection::caret({0, 3}));
        // The same with a new pre-edit in the event: it follows the commit.
        input(QStringLiteral("q"), 1);
        QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, 1, 1}};
        QInputMethodEvent event(QStringLiteral("w"), attributes);
        event.setCommitString(QStringLiteral("Y"), -1, 1);
        QGuiApplication::sendEvent(area, &event);
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("abYw"));
        QCOMPARE(editor->core().marked_range, (ByteRange{3, 4}));
    }

    // Select all while a composition is under way and the input method does not commit it (no
    // input method here answers): the composition ends where it was, and a later pre-edit never
    // lands on the same offsets of another block.
    void select_all_ends_a_composition_the_input_method_leaves_open() {
        editor->set_content(parse(R"({"type":"doc","content":[
            {"type":"paragraph","content":[{"type":"text","text":"first"}]},
            {"type":"paragraph","content":[{"type":"text","text":"second"}]}]})"),
                            "");
        open();
        focus();
        editor->core().document.selection = Selection::caret({0, 5});
        input(QStringLiteral("ab"), 2);
        QCOMPARE(editor->core().marked_range, (ByteRange{5, 7}));
        key(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!editor->core().marked_range);
        QCOMPARE(text(0), std::string("firstab"));
        QCOMPARE(text(1), std::string("second"));
        // Cancelling a composition that has ended removes nothing.
        input({}, std::nullopt);
        QCOMPARE(text(0), std::string("firstab"));
        QCOMPARE(text(1), std::string("second"));
    }

    // Another window taking the activation blurs the description but keeps its editing mode;
    // back in this window the keys go on into the text. Focus moved elsewhere in an active
    // window leaves editing mode.
    void window_deactivation_keeps_editing_mode() {
        editor->set_has_editing_mode(true);
        open();
        editor->start_editing();
        QTRY_VERIFY(editor->focused());
        test_support::type_text(window.get(), QStringLiteral("ab"));
        QSignalSpy events(editor.get(), &RichEditor::editor_event);
        QWindow other;
        other.resize(200, 120);
        other.setPosition(window->position() + QPoint(40, 40));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!editor->focused());
        QVERIFY(!window->isActive());
        QVERIFY(editor->editing());
        const auto raised = [&](RichEditorEvent event) {
            return std::count_if(events.begin(), events.end(),
                                 [&](const QVariantList& args) { return args.at(0).value<RichEditorEvent>() == event; });
        };
        QCOMPARE(raised(RichEditorEvent::Blur), 1);
        QCOMPARE(raised(RichEditorEvent::EditingChanged), 0);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(editor->focused());
        QVERIFY(editor->editing());
        test_support::type_text(window.get(), QStringLiteral("cd"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("abcd"));
        // A click on something else of this window: the user moved away.
        auto* elsewhere = new QQuickItem(window->contentItem());
        elsewhere->forceActiveFocus();
        QTRY_VERIFY(!editor->focused());
        QVERIFY(!editor->editing());
        test_support::type_text(window.get(), QStringLiteral("e"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("abcd"));
    }

    // While the item has the focus, the input method hears of every change of whether it takes
    // input, both ways, once each; polishes with nothing changed (caret blinks) tell it nothing.
    void input_method_hears_when_input_starts_and_stops() {
        editor->set_has_editing_mode(true);
        open();
        editor->start_editing();
        QTRY_VERIFY(editor->focused());
        test_support::type_text(window.get(), QStringLiteral("ab"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        // What the item answered to ImEnabled at each update of the input method.
        // (The listener goes with `scope`, also when a check fails early.)
        std::vector<bool> told;
        QObject scope;
        connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, &scope,
                [&] { told.push_back(area->inputMethodQuery(Qt::ImEnabled).toBool()); });
        struct Step {
            const char* name;
            std::function<void()> act;
            bool enabled;
        };
        const Step steps[] = {
            {"made read-only", [&] { editor->set_editable(false); }, false},
            {"editable again with nothing edited", [&] { editor->set_editable(true); }, true},
            {"Escape leaves editing mode", [&] { key(Qt::Key_Escape); }, false},
            {"editing again", [&] { editor->start_editing(); }, true},
        };
        for (const Step& step : steps) {
            told.clear();
            step.act();
            QTRY_VERIFY2(told == std::vector<bool>{step.enabled}, step.name);
            QCOMPARE(editor->editable() && editor->editing(), step.enabled);
            QVERIFY(area->hasActiveFocus());
            area->polish();
            QVERIFY(test_support::wait_for_frame(window.get()));
            QVERIFY(test_support::wait_for_frame(window.get()));
            QVERIFY2(told.size() == 1, step.name);
        }
        test_support::type_text(window.get(), QStringLiteral("c"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("abc"));
    }

    void read_only_editor_takes_no_input_and_starts_no_blink() {
        editor->set_editable(false);
        editor->set_content(parse(rt_test::sample_document), "");
        open();
        focus();
        QVERIFY(!area->inputMethodQuery(Qt::ImEnabled).toBool());
        test_support::type_text(window.get(), QStringLiteral("zz"));
        QCOMPARE(QString::fromStdString(text()), QStringLiteral("Release plan"));
        QVERIFY(!editor->blinking());
        QVERIFY(!editor->caret_visible());
        // The checkbox of a read-only editor does nothing.
        QQuickItem* check = test_support::find_item(area, "task-check-8");
        QVERIFY(check);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint());
        QVERIFY(editor->document().blocks[8].list.back().checked);
        // The press is an ordinary press on text: the caret goes to that item.
        QCOMPARE(editor->document().selection.head.block, uint64_t(8));
    }

    void pointer_selects_by_drag_past_the_item_and_by_double_and_triple_click() {
        editor->set_content(parse(rt_test::sample_document), "");
        open(560, 900);
        // Double click selects a word, triple click the block.
        const QPoint word = point_of(1, 9);  // inside "bold"
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, word);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, word);
        QCOMPARE(editor->document().selection.start(), (TextPosition{1, 7}));
        QCOMPARE(editor->document().selection.end(), (TextPosition{1, 11}));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, word);
        QCOMPARE(editor->document().selection.start(), (TextPosition{1, 0}));
        QCOMPARE(editor->document().selection.end(), (TextPosition{1, text(1).size()}));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        // A drag from the heading past the item's bottom-right corner selects to the last block.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, point_of(0, 2));
        QVERIFY(editor->focused());
        QTest::mouseMove(window.get(), QPoint(window->width() - 2, window->height() - 2));
        QTest::mouseMove(window.get(), QPoint(window->width() - 1, window->height() - 1));
        QCOMPARE(editor->document().selection.anchor, (TextPosition{0, 2}));
        QVERIFY(editor->document().selection.head.block >= 8);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(window->width() - 1, window->height() - 1));
        QVERIFY(!editor->core().mouse_selecting);
        // The checkbox of an editable editor toggles its item.
        QQuickItem* check = test_support::find_item(area, "task-check-9");
        QVERIFY(check);
        QVERIFY(!editor->document().blocks[9].list.back().checked);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint());
        QVERIFY(editor->document().blocks[9].list.back().checked);
    }

    void links_open_on_a_plain_click_and_show_the_pointing_hand() {
        editor->set_content(parse(rt_test::sample_document), "");
        std::vector<std::string> opened;
        editor->core().on_open_url = [&](const std::string& href) { opened.push_back(href); };
        open(560, 900);
        const size_t link = text(1).find("a link");
        QVERIFY(link != std::string::npos);
        const QPoint on_link = point_of(1, link + 2);
        QTest::mouseMove(window.get(), on_link);
        QTRY_COMPARE(area->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(editor->over_link());
        QTest::mouseMove(window.get(), point_of(1, 2));
        QTRY_COMPARE(area->cursor().shape(), Qt::IBeamCursor);
        // Pressed on the link and released elsewhere: only a selection.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, on_link);
        QTest::mouseMove(window.get(), point_of(1, 2));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, point_of(1, 2));
        QVERIFY(opened.empty());
        QVERIFY(!editor->document().selection.collapsed());
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, on_link);
        QCOMPARE(opened, (std::vector<std::string>{"https://example.com"}));
        // An editable editor's checkbox shows the pointing hand too.
        QQuickItem* check = test_support::find_item(area, "task-check-9");
        QTest::mouseMove(window.get(), check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint());
        QTRY_COMPARE(area->cursor().shape(), Qt::PointingHandCursor);
    }

    void a_released_editor_leaves_its_item_empty_and_deaf() {
        editor->set_content(parse(rt_test::sample_document), "");
        open();
        focus();
        editor.reset();
        QVERIFY(area->blocks().empty());
        // Keys reach no released editor.
        key(Qt::Key_Left);
        key(Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"));
        test_support::type_text(window.get(), QStringLiteral("x"));
        QVERIFY(test_support::wait_for_frame(window.get()));
    }

    void mention_picker_stays_inside_the_window() {
        struct Case {
            const char* name;
            int left;  // where the editor starts: far right puts the "@" near the edge
            int height;  // a short window puts the picker's bottom past the window's
        };
        for (const Case c : {Case{"left", 20, 300}, Case{"right edge", 420, 300}, Case{"bottom edge", 20, 130}}) {
            init();
            editor->set_mention_people({{"u1", "Anna", false}, {"u2", "Andrew", false}, {"a1", "Ant bot", true}});
            open(560, c.height, c.left);
            focus();
            test_support::type_text(window.get(), QStringLiteral("Hello @an"));
            QTRY_VERIFY2(area->mention_open(), c.name);
            QQuickItem* list = test_support::find_item(window->contentItem(), "mention-list");
            QVERIFY(list);
            QTRY_VERIFY(list->isVisible());
            QVERIFY(test_support::wait_for_frame(window.get()));
            const QRectF box = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            QVERIFY2(box.right() <= window->width() - 8 + 0.5, c.name);
            QVERIFY2(box.bottom() <= window->height() - 8 + 0.5, c.name);
            QVERIFY2(box.left() >= 8 - 0.5, c.name);
            QCOMPARE(box.width(), 260.0);
            // The picker sits 4 below the line of the "@" unless the window is too short.
            const BlockLayout& line = *editor->core().block_layouts[0];
            const double below = area->mapToScene(QPointF(0, line.bounds->y + line.text->line_height() + 4)).y();
            if (c.height == 300) QVERIFY2(qAbs(box.top() - below) < 0.5, c.name);
            QVERIFY(test_support::find_item(window->contentItem(), "mention-u1"));
            QVERIFY(test_support::find_item(window->contentItem(), "mention-a1"));
            QCOMPARE(editor->mention_index(), 0);
            if (c.left == 20 && c.height == 300) QVERIFY(test_support::shoot_themes(window.get(), "rich-text-mentions"));
            // Down moves the highlight; Enter inserts the highlighted person.
            key(Qt::Key_Down);
            QCOMPARE(editor->mention_index(), 1);
            key(Qt::Key_Return);
            QVERIFY(QString::fromStdString(editor->document().blocks[0].plain_text()).startsWith(QStringLiteral("Hello @Andrew")));
            QTRY_VERIFY(!area->mention_open());
            cleanup();
        }
        // Escape dismisses the picker until the query's start moves: further letters of the
        // same query keep it closed (looked at after a frame, when the picker is placed), a
        // new "@" opens it again.
        init();
        editor->set_mention_people({{"u1", "Anna", false}});
        open();
        focus();
        test_support::type_text(window.get(), QStringLiteral("@a"));
        QTRY_VERIFY(area->mention_open());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!area->mention_open());
        test_support::type_text(window.get(), QStringLiteral("n"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(!area->mention_open());
        QVERIFY(!test_support::find_item(window->contentItem(), "mention-list")->isVisible());
        test_support::type_text(window.get(), QStringLiteral(" @a"));
        QTRY_VERIFY(area->mention_open());
    }

    // A press on a picker row inserts that person at the "@" and leaves the keyboard with the
    // editor: typing goes on after the mention.
    void clicking_a_picker_row_inserts_the_mention_and_keeps_the_focus() {
        editor->set_mention_people({{"u1", "Anna", false}, {"u2", "Andrew", false}});
        open();
        focus();
        test_support::type_text(window.get(), QStringLiteral("Hi @an"));
        QTRY_VERIFY(area->mention_open());
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = test_support::find_item(window->contentItem(), "mention-u2")) && row->isVisible());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* before = window->activeFocusItem();
        const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!area->mention_open());
        const Block& block = editor->document().blocks.at(0);
        QVERIFY2(QString::fromStdString(block.plain_text()).startsWith(QStringLiteral("Hi @Andrew")),
                 block.plain_text().c_str());
        QCOMPARE(window->activeFocusItem(), before);
        QVERIFY(area->hasActiveFocus());
        QVERIFY(editor->focused());
        const std::string with_mention = block.plain_text();
        test_support::type_text(window.get(), QStringLiteral("x"));
        QCOMPARE(editor->document().blocks.at(0).plain_text(), with_mention + "x");
    }

    // An editor turned read-only (a shared description reloading) offers nobody: the open
    // picker closes, and opens again once the editor takes input again with the query still
    // at the caret.
    void the_picker_closes_when_the_editor_turns_read_only() {
        editor->set_mention_people({{"u1", "Anna", false}});
        open();
        focus();
        test_support::type_text(window.get(), QStringLiteral("@a"));
        QTRY_VERIFY(area->mention_open());
        QCOMPARE(editor->mention_model()->rowCount(), 1);
        editor->set_editable(false);
        QCOMPARE(editor->mention_model()->rowCount(), 0);
        QTRY_VERIFY(!area->mention_open());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(!test_support::find_item(window->contentItem(), "mention-list")->isVisible());
        QTRY_VERIFY(!test_support::find_item(window->contentItem(), "mention-u1"));
        editor->set_editable(true);
        QTRY_VERIFY(area->mention_open());
        QCOMPARE(editor->mention_model()->rowCount(), 1);
    }

    // The picker hangs under its "@" in window coordinates: when the owner's scroll area moves
    // the text, the picker moves with it.
    void mention_picker_follows_the_scroll_area() {
        // No caret blink: its redraws would place the picker again in any case.
        editor->set_blink_clock(std::make_unique<StillClock>());
        std::string markdown;
        for (int i = 0; i < 30; ++i) markdown += "Paragraph " + std::to_string(i) + "\n\n";
        editor->set_content(std::nullopt, markdown);
        editor->set_mention_people({{"u1", "Anna", false}});
        open(560, 420);
        focus();
        editor->core().document.selection = Selection::caret({8, text(8).size()});
        editor->core().after_change();
        test_support::type_text(window.get(), QStringLiteral(" @a"));
        QTRY_VERIFY(area->mention_open());
        QVERIFY(test_support::wait_for_frame(window.get()));
        const double before = scroll->property("contentY").toDouble();
        const QPointF at = area->mention_point();
        QQuickItem* list = test_support::find_item(window->contentItem(), "mention-list");
        QVERIFY(list && list->isVisible());
        const double list_y = list->mapToScene(QPointF()).y();
        // Scrolled by the owner (a wheel, a drag of the scroll bar): no edit, no polish of the
        // editor.
        scroll->setProperty("contentY", before + 60);
        QTRY_COMPARE(area->mention_point().y(), at.y() - 60);
        QCOMPARE(area->mention_point().x(), at.x());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(list->mapToScene(QPointF()).y(), list_y - 60);
    }

    // The picker follows its "@" through every move on screen, not only scrolling: the window
    // resized under a layout that keeps the editor at the bottom, a block above it growing, a
    // narrower width wrapping the line, a new parent and that parent moving, scaled and rotated.
    void mention_picker_follows_every_move_of_its_line() {
        // No caret blink: its redraws would place the picker again in any case.
        editor->set_blink_clock(std::make_unique<StillClock>());
        editor->set_mention_people({{"u1", "Anna", false}});
        open_with(560, 420,
                  "Item { id: panel; objectName: \"panel\"; x: 20; width: parent.width - 40; height: 220\n"
                  "  y: parent.height - height - 20\n"
                  "  Column { width: parent.width\n"
                  "    Rectangle { objectName: \"above\"; width: parent.width; height: 40; color: \"transparent\" }\n"
                  "    Flickable { id: f; objectName: \"scroll\"; width: parent.width; height: 150; clip: true\n"
                  "      contentHeight: e.implicitHeight\n"
                  "      RichTextEditor { id: e; width: f.width; editor: w.editor } } } }\n"
                  "Item { objectName: \"elsewhere\"; x: 10; y: 10; width: 400; height: 160 }\n");
        focus();
        test_support::type_text(window.get(), QStringLiteral("A few more words that come before the mention of @a"));
        QTRY_VERIFY(area->mention_open());
        // Where the picker belongs now: 4 below the line of the "@", in window coordinates.
        const auto under_at = [&] {
            const BlockLayout& layout = *editor->core().block_layouts.at(0);
            const auto query = editor->document().mention_query();
            const auto at = layout.text->position_for(display_offset(layout, query->at_offset));
            return area->mapToScene(QPointF(at->x, at->y + layout.text->line_height() + 4));
        };
        const auto placed = [&] { return (area->mention_point() - under_at()).manhattanLength() < 0.5; };
        QTRY_VERIFY(placed());
        QQuickItem* above = test_support::find_item(window->contentItem(), "above");
        QQuickItem* elsewhere = test_support::find_item(window->contentItem(), "elsewhere");
        QVERIFY(above && elsewhere);
        struct Move {
            const char* name;
            std::function<void()> act;
            std::optional<QPointF> by;  // the picker's shift, where the move alone gives it
        };
        const Move moves[] = {
            {"the window grows taller", [&] { window->resize(560, 500); }, QPointF(0, 80)},
            {"a block above grows", [&] { above->setHeight(70); }, QPointF(0, 30)},
            {"a narrower window wraps the line", [&] { window->resize(300, 500); }, std::nullopt},
            {"a new parent", [&] { scroll->setParentItem(elsewhere); }, std::nullopt},
            {"the new parent moves", [&] { elsewhere->setPosition(QPointF(30, 50)); }, QPointF(20, 40)},
            {"the new parent is scaled", [&] { elsewhere->setScale(1.1); }, std::nullopt},
            {"the new parent is rotated", [&] { elsewhere->setRotation(2); }, std::nullopt},
        };
        for (const Move& move : moves) {
            const QPointF before = area->mention_point();
            move.act();
            if (!area->hasActiveFocus()) area->forceActiveFocus();
            QTRY_VERIFY2(area->mention_open() && placed() && area->mention_point() != before, move.name);
            if (move.by) QVERIFY2((area->mention_point() - before - *move.by).manhattanLength() < 0.5, move.name);
        }
        // The list shows at that point, kept 8 inside the (now narrow) window.
        QQuickItem* list = test_support::find_item(window->contentItem(), "mention-list");
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QVERIFY(test_support::wait_for_frame(window.get()));
        const QPointF point = area->mention_point();
        const QPointF shown(std::max(8.0, std::min(point.x(), window->width() - list->width() - 8)),
                            std::max(8.0, std::min(point.y(), window->height() - list->height() - 8)));
        QVERIFY((list->mapToScene(QPointF()) - shown).manhattanLength() < 0.5);
    }

    // A picker row shows the person's own avatar (initials on the person's colour until a
    // picture loads); a candidate without one shows the label's initial.
    void a_picker_row_shows_the_persons_avatar() {
        sdk::UserBrief anna;
        anna.id = "u1";
        anna.email = "anna@example.org";
        anna.display_name = "Anna Bell";
        anna.color = "#123456";
        MentionCandidate with_avatar{"u1", "Anna Bell", false};
        with_avatar.avatar = QVariant::fromValue(avatar::user_avatar(anna, 22));
        editor->set_mention_people({with_avatar, {"u2", "Andrew", false}});
        open();
        focus();
        test_support::type_text(window.get(), QStringLiteral("@an"));
        QTRY_VERIFY(area->mention_open());
        QQuickItem* own = nullptr;
        QTRY_VERIFY((own = test_support::find_item(window->contentItem(), "mention-u1")));
        QQuickItem* picture = test_support::find_item(own, "mention-avatar");
        QVERIFY(picture);
        QCOMPARE(picture->property("color").value<QColor>().name(), QStringLiteral("#123456"));
        const auto shown_text = [](QQuickItem* item) {
            for (QQuickItem* child : item->childItems())
                if (child->isVisible() && child->property("text").isValid()) return child->property("text").toString();
            return QString();
        };
        QCOMPARE(shown_text(picture), QStringLiteral("AB"));
        QQuickItem* plain = test_support::find_item(window->contentItem(), "mention-u2");
        QVERIFY(plain);
        QCOMPARE(shown_text(test_support::find_item(plain, "mention-avatar")), QStringLiteral("A"));
    }

    void caret_scrolls_into_its_scroll_area() {
        std::string markdown;
        for (int i = 0; i < 40; ++i) markdown += "Paragraph " + std::to_string(i) + "\n\n";
        editor->set_content(std::nullopt, markdown);
        open(560, 300);
        focus();
        QCOMPARE(scroll->property("contentY").toDouble(), 0.0);
        key(Qt::Key_End, Qt::ControlModifier);
        QVERIFY(test_support::wait_for_frame(window.get()));
        const double bottom = scroll->property("contentHeight").toDouble() - scroll->height();
        QCOMPARE(scroll->property("contentY").toDouble(), bottom);  // clamped to the largest offset
        // Up a few lines: still visible, no scrolling.
        key(Qt::Key_Up);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(scroll->property("contentY").toDouble(), bottom);
        // Back to the start scrolls to the top; a middle block scrolls just enough for its line
        // and 24 of margin.
        key(Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(scroll->property("contentY").toDouble(), 0.0);
        editor->core().document.selection = Selection::caret({20, 0});
        editor->core().after_change();
        QVERIFY(test_support::wait_for_frame(window.get()));
        const BlockLayout& layout = *editor->core().block_layouts[20];
        const double line_bottom = layout.bounds->y + layout.text->line_height();
        QVERIFY(qAbs(scroll->property("contentY").toDouble() - (line_bottom + 24 - scroll->height())) < 0.01);
    }

    // The caret scroll reads the scroll area as it is once the frame's layouts have settled: in
    // the owners' nestings the content height reaches the Flickable through positioners that lay
    // out after the editor, so every Enter at the end must still bring the new line into view.
    void a_new_line_at_the_end_scrolls_into_view_through_the_owners_layouts() {
        struct Case {
            const char* name;
            QByteArray body;
            bool margin_fits;  // the content ends more than 24 below the text
        };
        const Case cases[] = {
            // The composer: a Flickable up to 192 high over a Loader over the field's Column (a
            // toolbar row, then the box around the editor).
            {"composer",
             "Flickable { id: f; objectName: \"scroll\"; x: 20; y: 20; width: 400\n"
             "  height: Math.min(contentHeight, 192); contentHeight: slot.height; clip: true\n"
             "  boundsBehavior: Flickable.StopAtBounds\n"
             "  Loader { id: slot; width: f.width; sourceComponent: Column { width: slot.width; spacing: 4\n"
             "    Rectangle { width: parent.width; height: 28; color: \"transparent\" }\n"
             "    Rectangle { width: parent.width; height: e.implicitHeight + 12\n"
             "      RichTextEditor { id: e; x: 10; y: 6; width: parent.width - 20; editor: w.editor } } } } }\n",
             false},
            // Distraction-free: a Flickable over a padded Column holding the editor's box.
            {"distraction-free",
             "Flickable { id: f; objectName: \"scroll\"; x: 20; y: 20; width: 440; height: 260\n"
             "  contentHeight: column.implicitHeight; clip: true\n"
             "  Column { id: column; width: f.width; topPadding: 40; bottomPadding: 40; spacing: 8\n"
             "    Rectangle { width: parent.width; height: 30; color: \"transparent\" }\n"
             "    Item { width: parent.width; height: Math.max(120, childrenRect.height)\n"
             "      RichTextEditor { id: e; width: parent.width; editor: w.editor } } } }\n",
             true},
        };
        for (const Case& c : cases) {
            init();
            editor->set_blink_clock(std::make_unique<StillClock>());
            std::string markdown;
            for (int i = 0; i < 12; ++i) markdown += "Line " + std::to_string(i) + "\n\n";
            editor->set_content(std::nullopt, markdown);
            open_with(500, 400, c.body);
            focus();
            key(Qt::Key_End, Qt::ControlModifier);
            QVERIFY(test_support::wait_for_frame(window.get()));
            double previous = scroll->property("contentY").toDouble();
            QVERIFY2(previous > 0, c.name);
            for (int i = 0; i < 4; ++i) {
                key(Qt::Key_Return);
                QVERIFY(test_support::wait_for_frame(window.get()));
                const uint64_t head = editor->document().selection.head.block;
                QCOMPARE(head, uint64_t(12 + i));
                const BlockLayout& layout = *editor->core().block_layouts.at(head);
                const auto at = layout.text->position_for(display_offset(layout, 0));
                QVERIFY(at);
                const double top = area->mapToItem(scroll, QPointF(at->x, at->y)).y();
                const double bottom = top + layout.text->line_height();
                const double view = scroll->height();
                const double y = scroll->property("contentY").toDouble();
                const double largest = scroll->property("contentHeight").toDouble() - view;
                const QByteArray where = QByteArray(c.name) + " Enter " + QByteArray::number(i + 1) + ": line " +
                                         QByteArray::number(top) + ".." + QByteArray::number(bottom) + " in " +
                                         QByteArray::number(view) + ", offset " + QByteArray::number(y) + " of " +
                                         QByteArray::number(largest);
                QVERIFY2(top >= 0 && bottom <= view + 0.5, where.constData());
                QVERIFY2(y > previous, where.constData());
                // The input method places its candidates at the caret where it now is.
                const QRectF caret_in_window = QGuiApplication::inputMethod()->cursorRectangle();
                const double caret_top = area->mapToScene(QPointF(at->x, at->y)).y();
                QVERIFY2(qAbs(caret_in_window.top() - caret_top) < 1.5,
                         (where + ", input method caret at " + QByteArray::number(caret_in_window.top()) + " not " +
                          QByteArray::number(caret_top)).constData());
                if (c.margin_fits) {
                    // The line and 24 of margin, exactly.
                    QVERIFY2(qAbs(bottom + 24 - view) < 0.5, where.constData());
                } else {
                    QVERIFY2(qAbs(y - largest) < 0.5, where.constData());
                }
                previous = y;
            }
            cleanup();
        }
    }

    void pictures_of_every_block_kind() {
        editor->set_blink_clock(std::make_unique<StillClock>());
        editor->set_content(parse(rt_test::sample_document), "");
        editor->set_remote_cursors({{"Mira", "#0097b2", {1, 20}, {1, 3}}, {"Olek", "#79747e", {6, 4}, {6, 4}},
                                    {"", "#c2185b", {12, 8}, {12, 8}}});
        open(620, 1100);
        focus();
        editor->core().document.selection = {{4, 3}, {6, 5}};
        editor->core().after_change();
        area->sync();
        // The caret at the head, the selection over three blocks, the others' marks.
        QCOMPARE(area->blocks()[6]->block_paint().caret, std::optional<size_t>(5));
        QCOMPARE(area->blocks()[5]->block_paint().selection->continues, true);
        QCOMPARE(area->blocks()[1]->block_paint().remote_carets.size(), size_t(1));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(test_support::shoot_themes(window.get(), "rich-text-blocks"));
        // The placeholder of an empty editable editor.
        editor->set_content(std::nullopt, "");
        editor->set_placeholder(QStringLiteral("Description… ## for a heading, - for a list, @ to mention"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(area->blocks().at(0)->block_paint().runs->placeholder);
        QVERIFY(test_support::shoot_themes(window.get(), "rich-text-placeholder"));
    }

    // The embedded icons (the task checkbox's tick, the node cards') draw in the colour given.
    void an_embedded_icon_is_drawn_in_the_given_colour() {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            draw_icon(&painter, QStringLiteral("icons/check.svg"), QRectF(0, 0, 24, 24), Qt::red);
            draw_icon(&painter, QStringLiteral("icons/no-such-icon.svg"), QRectF(0, 0, 24, 24), Qt::blue);
        }
        // On the tick's stroke from (4, 12) to (9, 17): red; the box's corners stay empty.
        const QColor on_stroke = image.pixelColor(8, 16);
        QVERIFY2(on_stroke.alpha() > 200, qPrintable(on_stroke.name(QColor::HexArgb)));
        QCOMPARE(on_stroke.red(), on_stroke.alpha());
        QCOMPARE(on_stroke.blue(), 0);
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(22, 22).alpha(), 0);
    }
};

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
