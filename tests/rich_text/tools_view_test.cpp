// The formatting toolbar and the link dialog drawn in a window under Xvfb.

#include <QQmlComponent>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "appearance.h"
#include "helpers.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "rich_text/editor.h"
#include "rich_text/link_dialog.h"
#include "rich_text/toolbar.h"
#include "tests/support/quick.h"
#include "tests/support/shots.h"
#include "tests/support/test_support.h"

using namespace rich_text;

// Builds small QML windows around real EditorCore, ToolbarState and LinkForm objects and drives
// them with mouse and key events. A test passes its C++ objects into make_window() as initial
// properties, shows the window, acts on items found by object name, and then checks both the items
// and the editor core behind them. The window and the QML engine are shared by the tests:
// initTestCase() prepares the engine once, and cleanup() drops the window after each test
// function. Changes that reach QML through events, transitions or bindings are awaited with the
// QTRY macros, and a plain comparison means the value must already be there.
class ToolsViewTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    // The body is pasted inside the Window element, so properties it declares belong to root and
    // take their values from initial. Returns null when the source does not compile or its root is
    // not a window. The window comes back hidden, and callers have to show it.
    QQuickWindow* make_window(const QByteArray& body, const QVariantMap& initial, int width = 520, int height = 260) {
        // Loaded here first: a component with errors must not reach createWithInitialProperties.
        const QByteArray source = "import QtQuick\nimport QtQuick.Window\nimport Vuro.Kit as Kit\nimport Vuro.App\nimport Vuro.RichText\n"
                                  "Window { width: " + QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                                  "\nid: root; color: Appearance.background\n" + body + "\n}";
        QQmlComponent component(&engine);
        component.setData(source, QUrl());
        // Compile errors go to the log here, because the caller only sees a null pointer and its
        // QVERIFY would not tell what was wrong in the QML.
        if (!component.isReady()) {
            qWarning() << component.errors();
            return nullptr;
        }
        // The new window is created before reset() destroys the one held so far. The member keeps
        // ownership and callers get a plain pointer that is valid until the next reset.
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(initial)));
        return window.get();
    }
    // Needs a window made by make_window(), since it starts from that window's content item.
    QQuickItem* find(const char* name) { return test_support::find_item(window->contentItem(), QString::fromLatin1(name)); }
    void click(QQuickItem* item) {
        // Scene coordinates are what mouseClick expects for a window. For a 28 by 28 button the
        // local point is (14, 14), moved by the button's place in the scene and rounded to whole
        // pixels.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private Q_SLOTS:
    void initTestCase() {
        // The private configuration comes before appearance::init(), and the engine is prepared
        // before any window is made, because the source built in make_window() imports the Vuro
        // modules.
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        qml_plugins::prepare(engine);
    }

    // Qt Test calls this after the test function has returned, so the window goes later than the
    // editor, toolbar state and form that were locals of the test.
    void cleanup() { window.reset(); }

    // A shown and active window holding a link dialog over the form, not yet opened.
    bool show_link_dialog(LinkForm* form, QObject*& dialog) {
        // Qt Test runs only slots without parameters as tests, so this helper can stand among
        // them. The form is a required property and has to be passed at creation, as setting it
        // afterwards would be too late.
        if (!make_window(R"(
            required property LinkForm form
            LinkDialog { objectName: "dialog"; form: root.form })",
                         {{"form", QVariant::fromValue(static_cast<QObject*>(form))}}, 640, 320))
            return false;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        // Active focus inside a Qt Quick window depends on the window itself being active, so
        // tests that type or check the focus need both waits, exposure first and activation
        // second.
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        dialog = window->findChild<QObject*>(QStringLiteral("dialog"));
        return dialog != nullptr;
    }

    // A press on a button leaves the focused field focused with its selection, and formats the
    // editor's selection, which stays as it was.
    void toolbar_buttons_keep_the_focus_and_the_selection() {
        EditorCore editor;
        editor.document = rt_test::doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a[bc]d"}]}]})");
        // With no range given, the text replaces the selection: "bc" between the brackets becomes
        // "BC" and the paragraph reads "aBCd". The next line selects those two letters again, from
        // 1 to 3.
        editor.input_replace(std::nullopt, "BC");  // one step to undo
        editor.document.selection = {rt_test::pos(0, 1), rt_test::pos(0, 3)};
        ToolbarState tools(editor, true);
        QVERIFY(make_window(R"(
            required property ToolbarState tools
            Kit.TextInput { objectName: "field"; x: 12; y: 12; width: 200; text: "some text" }
            RichToolbar { x: 12; y: 60; width: 496; tools: root.tools })",
                            {{"tools", QVariant::fromValue(static_cast<QObject*>(&tools))}}));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QQuickItem* field = find("field");
        QVERIFY(field);
        field->forceActiveFocus();
        // Selects "me t" in "some text". This selection belongs to the text field and is separate
        // from the editor's, and the click below must disturb neither.
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, 2), Q_ARG(int, 6));
        QVERIFY(field->hasActiveFocus());

        QQuickItem* bold = find("tool-bold");
        QVERIFY(bold);
        QCOMPARE(bold->width(), 28.0);
        QCOMPARE(bold->height(), 28.0);
        QVERIFY(!bold->property("pressed_look").toBool());
        click(bold);
        // The look follows the editor's state: once the click has made the selection bold, the
        // button has to appear pressed. The update may arrive after the click returns, hence the
        // retry.
        QTRY_VERIFY(bold->property("pressed_look").toBool());
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("selectionStart").toInt(), 2);
        QCOMPARE(field->property("selectionEnd").toInt(), 6);
        QVERIFY(editor.document.selection == (Selection{rt_test::pos(0, 1), rt_test::pos(0, 3)}));
        // Character 1 is the "B", the first one inside the selection from 1 to 3.
        QVERIFY(editor.document.blocks[0].chars[1].has_mark("bold"));

        // Tooltips: the translated name and the shortcut; mention has none.
        QCOMPARE(find("tool-bold-tooltip")->property("text").toString(), QStringLiteral("Bold · Ctrl B"));
        QCOMPARE(find("tool-bullets-tooltip")->property("text").toString(), QStringLiteral("Bulleted list · Ctrl Shift 8"));
        QCOMPARE(find("tool-mention-tooltip")->property("text").toString(), QStringLiteral("Mention a person or an agent"));
        QCOMPARE(find("tool-redo-tooltip")->property("text").toString(), QStringLiteral("Redo · Ctrl Shift Z"));

        // History boxes: dimmed while nothing can be redone; undo is available.
        QCOMPARE(find("tool-undo-box")->opacity(), 1.0);
        QCOMPARE(find("tool-redo-box")->opacity(), 0.4);
        QVERIFY(find("tool-heading-divider")->isVisible());
        QVERIFY(find("tool-undo-divider")->isVisible());
        QVERIFY(!find("tool-italic-divider")->isVisible());
        QVERIFY(test_support::shoot_themes(window.get(), "rich-toolbar"));
        editor.editable = false;
        // The flag is assigned directly on the editor core, so the toolbar is told to read the
        // state again. Undo then dims although the history still has steps, because a read-only
        // editor can't use them.
        tools.refresh();
        QTRY_COMPARE(find("tool-undo-box")->opacity(), 0.4);
    }

    // Enter saves the typed address, the dialog closes, the editor gets the focus back, and the
    // open dialog kept the editor in editing mode while it blurred.
    void link_dialog_saves_on_enter_and_gives_the_focus_back_data() {
        // The modifier travels as an int and is turned back into keyboard modifiers at the key
        // press. Both rows must save in the same way.
        QTest::addColumn<int>("modifiers");
        QTest::newRow("enter") << int(Qt::NoModifier);
        QTest::newRow("ctrl+enter") << int(Qt::ControlModifier);
    }
    void link_dialog_saves_on_enter_and_gives_the_focus_back() {
        QFETCH(int, modifiers);
        EditorCore editor;
        editor.document = rt_test::doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a[bc]d"}]}]})");
        editor.has_view_mode = true;
        // Lets the core ask whether a dialog is open at the moment of a blur. Without a true
        // answer the blur below would end editing.
        editor.dialog_open = [] { return kit::Toasts::instance().dialog_count() > 0; };
        int focus_requests = 0;
        editor.on_request_focus = [&] { ++focus_requests; };
        QObject owner;
        LinkForm* form = LinkForm::open(editor, &owner);
        QVERIFY(form);
        QObject* dialog = nullptr;
        QVERIFY(show_link_dialog(form, dialog));
        // No editor view is in this window, so the test reports focus and blur to the core by
        // hand, in the order a user would cause them: focus, dialog opens, blur.
        editor.set_focused(true);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        editor.set_focused(false);  // the dialog took the focus
        QVERIFY(editor.editing);
        QCOMPARE(dialog->property("width").toReal(), 440.0);
        QQuickItem* input = find("link-input");
        QVERIFY(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QVERIFY(find("link-save"));
        // The selection "bc" carries no link yet, so there is nothing to remove.
        QVERIFY(!find("link-remove")->isVisible());
        test_support::type_text(window.get(), QStringLiteral(" example.com "));
        if (modifiers == Qt::NoModifier) QVERIFY(test_support::shoot_themes(window.get(), "link-dialog"));
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(focus_requests, 1);
        QVERIFY(editor.document.link_at_caret() == std::optional<std::string>("https://example.com"));
        // Setting the link has to be a single step, so that one undo takes it away.
        QCOMPARE(editor.history.undo_stack().size(), size_t{1});
    }

    // The caret stands inside an existing link, so the form opens with that link's address and
    // offers removal. Only the mouse is used here, which is why the window is exposed but not
    // activated.
    void link_dialog_on_a_link_offers_removal_and_cancel_changes_nothing() {
        EditorCore editor;
        editor.document = rt_test::doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"link","attrs":{"href":"mailto:x@y.org"}}]}]}]})");
        QObject owner;
        LinkForm* form = LinkForm::open(editor, &owner);
        QVERIFY(make_window(R"(
            required property LinkForm form
            LinkDialog { objectName: "dialog"; form: root.form })",
                            {{"form", QVariant::fromValue(static_cast<QObject*>(form))}}, 640, 320));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("dialog"));
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(find("link-input")->property("text").toString(), QStringLiteral("mailto:x@y.org"));
        QVERIFY(find("link-remove")->isVisible());
        // The three buttons: 32 high with round ends, the kit's button text (13 px at weight 500,
        // cut to whole pixels as the kit cuts every size) and 14 on either side of it, at every
        // scale.
        for (const std::uint32_t percent : {100u, 150u, 125u, 100u}) {
            // The scale is process-wide state. The list ends with 100 again, which checks the way
            // back down and leaves the normal scale for the tests that follow.
            appearance::set_interface_scale(percent);
            const double scale = kit::Theme::instance().scale();
            QCOMPARE(scale, percent / 100.0);
            const QFont kit_font = kit::Theme::instance().font("button");
            // The pixel size is pinned only at 100 percent. At other scales the label is compared
            // with whatever size the kit's own font has.
            if (percent == 100) QCOMPARE(kit_font.pixelSize(), 13);
            QVERIFY(test_support::wait_for_frame(window.get()));
            for (const char* name : {"link-remove", "link-cancel", "link-save"}) {
                QQuickItem* button = find(name);
                QVERIFY2(button, name);
                QQuickItem* label = nullptr;
                const QString text = button->property("text").toString();
                // Walks the descendants depth first for an item with the button's text and a font
                // property. The button itself is not tested, as its own text would match at once,
                // and of several matches the last one wins.
                const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
                    for (QQuickItem* child : item->childItems()) {
                        if (child->property("text").toString() == text && child->property("font").isValid())
                            label = child;
                        look(child);
                    }
                };
                look(button);
                QVERIFY2(label, name);
                QTRY_COMPARE(label->property("font").value<QFont>().pixelSize(), kit_font.pixelSize());
                const QFont font = label->property("font").value<QFont>();
                QCOMPARE(font.weight(), QFont::Medium);
                QCOMPARE(kit_font.weight(), QFont::Medium);
                QTRY_COMPARE(button->height(), 32 * scale);
                QCOMPARE(button->property("radius").toReal(), 16 * scale);
                // The label's natural width plus padding on both sides: at 150 percent the padding
                // is 2 * 14 * 1.5 = 42, so a label 50 wide would need a button 92 wide.
                QTRY_COMPARE(button->width(), label->implicitWidth() + 2 * 14 * scale);
            }
        }
        QVERIFY(test_support::shoot_themes(window.get(), "link-dialog-editing"));
        int focus_requests = 0;
        // The counter is installed only now, so it counts what the cancel click causes and nothing
        // from opening the dialog.
        editor.on_request_focus = [&] { ++focus_requests; };
        click(find("link-cancel"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(editor.document.link_at_caret() == std::optional<std::string>("mailto:x@y.org"));
        QVERIFY(editor.history.undo_stack().empty());
        // Cancel gives the editor the focus back, as saving does.
        QTRY_COMPARE(focus_requests, 1);
    }

    // Keys typed at once after the dialog was asked for reach the address; Escape closes it,
    // applies nothing and gives the editor the focus back, once, and a late Enter applies nothing.
    void link_dialog_takes_keys_at_once_and_escape_gives_the_focus_back() {
        EditorCore editor;
        editor.document = rt_test::doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a[bc]d"}]}]})");
        int focus_requests = 0;
        editor.on_request_focus = [&] { ++focus_requests; };
        QObject owner;
        LinkForm* form = LinkForm::open(editor, &owner);
        QVERIFY(form);
        QObject* dialog = nullptr;
        QVERIFY(show_link_dialog(form, dialog));
        QMetaObject::invokeMethod(dialog, "open");
        QVERIFY(!dialog->property("opened").toBool());  // still fading in
        test_support::type_text(window.get(), QStringLiteral("abc"));
        // Compared without a retry: the input must have had the focus already when the first key
        // came, while the dialog was still opening.
        QCOMPARE(find("link-input")->property("text").toString(), QStringLiteral("abc"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(focus_requests, 1);
        // Stands for the Enter that comes after Escape. The wait after it gives queued work time
        // to run, because a second focus request that never happens can't be awaited with a retry.
        form->apply(false);
        QTest::qWait(50);
        QCOMPARE(focus_requests, 1);
        QVERIFY(!editor.document.link_at_caret().has_value());
        QVERIFY(editor.history.undo_stack().empty());
    }

    // The dialog is made before its form is given (a Loader or a binding sets it a moment later):
    // it reads nothing of the missing form, then shows the form once it comes.
    void link_dialog_made_before_its_form_warns_of_nothing() {
        // Set before the window is made, so that warnings from creating the bindings count too. It
        // holds for the current test function only.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|Cannot read")));
        // The property has a null default and is not required, which lets the window be created
        // with no initial properties at all.
        QVERIFY(make_window(R"(
            property LinkForm form: null
            LinkDialog { objectName: "dialog"; form: root.form })",
                            {}, 640, 320));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("dialog"));
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem* remove = find("link-remove");
        QVERIFY(remove);
        QVERIFY(!remove->isVisible());
        EditorCore editor;
        editor.document = rt_test::doc(R"({"content":[{"type":"paragraph","content":[{"type":"text","text":"a|b","marks":[{"type":"link","attrs":{"href":"mailto:x@y.org"}}]}]}]})");
        QObject owner;
        LinkForm* form = LinkForm::open(editor, &owner);
        QVERIFY(form);
        // Changing the root property re-evaluates the dialog's form binding during this call, so
        // the checks that follow need no retry.
        window->setProperty("form", QVariant::fromValue(form));
        QCOMPARE(find("link-input")->property("text").toString(), QStringLiteral("mailto:x@y.org"));
        QVERIFY(remove->isVisible());
        // A typed null pointer keeps the variant of type LinkForm*, which the property accepts.
        // The dialog has to go back to an empty address instead of keeping the old form's text.
        window->setProperty("form", QVariant::fromValue(static_cast<LinkForm*>(nullptr)));
        QCOMPARE(find("link-input")->property("text").toString(), QString());
    }
};

// Generates main(), which creates the application object and runs the slots. The class with
// Q_OBJECT lives in this .cpp file, so the moc output is included below it.
QTEST_MAIN(ToolsViewTest)
#include "tools_view_test.moc"
