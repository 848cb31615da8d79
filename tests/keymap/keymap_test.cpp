/*
 * Takes key bindings from text to action: a binding string is parsed into a Keystroke, a key press
 * is matched against it by key name or by physical key, and a Keymap runs the handler of the bound
 * action. Handlers live in KeyContext objects, which the keymap tries from the innermost outwards,
 * or in the keymap itself as globals. Each handler returns a Dispatch value that either takes the
 * key or passes it on, so the tests record calls to see how far a key travelled. Contexts reach a
 * dispatch as an explicit list or through the parents of a QObject they were attached to.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "kit/key_hint.h"
#include "kit/keymap.h"

using kit::Dispatch;
using kit::KeyContext;
using kit::Keymap;
using kit::KeyPress;
using kit::Keystroke;

namespace {
// XKB key codes (evdev + 8) of a few physical keys.
constexpr quint32 key_b = 48 + 8;
constexpr quint32 key_z = 44 + 8;
constexpr quint32 key_8 = 9 + 8;
constexpr quint32 key_equal = 13 + 8;
constexpr quint32 key_minus = 12 + 8;
}  // namespace

TEST(Keystroke, Parses) {
    // The dash is both the separator and a possible key. "secondary--" must therefore give Ctrl
    // with the key "-", and a lone "-" is a key with no modifiers, not an empty name. Key names
    // are stored in lower case: "shift-B" yields "b", and Shift comes from its own word.
    const std::tuple<const char*, Qt::KeyboardModifiers, const char*> cases[] = {
        {"secondary-=", Qt::ControlModifier, "="},
        {"secondary--", Qt::ControlModifier, "-"},
        {"secondary-+", Qt::ControlModifier, "+"},
        {"-", Qt::NoModifier, "-"},
        {"ctrl-shift-left", Qt::ControlModifier | Qt::ShiftModifier, "left"},
        {"secondary-alt-2", Qt::ControlModifier | Qt::AltModifier, "2"},
        {"escape", Qt::NoModifier, "escape"},
        {"shift-B", Qt::ShiftModifier, "b"},
    };
    for (const auto& [text, modifiers, key] : cases) {
        const auto parsed = Keystroke::parse(text);
        // This has to be an ASSERT: the next lines dereference the optional.
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->modifiers, modifiers) << text;
        EXPECT_EQ(parsed->key, key) << text;
    }
    const std::pair<const char*, const char*> hints[] = {
        {"secondary-shift-z", "Ctrl+Shift+Z"}, {"enter", "Enter"}, {"escape", "Esc"}, {"secondary-=", "Ctrl+="}, {"ctrl-left", "Ctrl+\u2190"},
    };
    for (const auto& [text, hint] : hints) { EXPECT_EQ(Keystroke::parse(text)->display_text(), hint) << text; }
    // An unknown modifier, an empty string and a modifier with no key after it are each refused as
    // a whole.
    EXPECT_FALSE(Keystroke::parse("hyper-a"));
    EXPECT_FALSE(Keystroke::parse(""));
    EXPECT_FALSE(Keystroke::parse("ctrl-"));
}

TEST(Keystroke, MatchesKeyOrPhysicalKey) {
    struct Case {
        const char* keystroke;
        KeyPress press;
        bool matches;
    };
    // Modifiers must agree, with two exceptions. The keypad flag is ignored, and Shift is ignored
    // when it was needed to type the symbol: Ctrl+Shift with the "=" key arrives as Plus and
    // matches "secondary-+". For a letter Shift counts, so Ctrl+Shift+Z does not match
    // "secondary-z". A key that differs by name can still match by its code, as Asterisk on the 8
    // key does for "secondary-shift-8".
    const Case cases[] = {
        {"secondary-b", {Qt::Key_B, Qt::ControlModifier, key_b, "b"}, true},
        {"secondary-b", {0x0418, Qt::ControlModifier, key_b, QStringLiteral("\u0438")}, true},  // Russian layout
        {"secondary-b", {Qt::Key_B, Qt::NoModifier, key_b, "b"}, false},
        {"secondary-b", {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, key_b, "b"}, false},
        {"secondary-shift-z", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, key_z, "Z"}, true},
        {"secondary-shift-z", {0x042F, Qt::ControlModifier | Qt::ShiftModifier, key_z, {}}, true},
        {"secondary-z", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, key_z, "Z"}, false},
        {"secondary-shift-8", {Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier, key_8, "*"}, true},
        {"secondary-+", {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, key_equal, "+"}, true},
        {"secondary-+", {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 86 + 8, "+"}, true},
        {"secondary-=", {Qt::Key_Equal, Qt::ControlModifier, key_equal, "="}, true},
        {"secondary--", {Qt::Key_Minus, Qt::ControlModifier, key_minus, "-"}, true},
        {"shift-tab", {Qt::Key_Backtab, Qt::ShiftModifier, 15 + 8, {}}, true},
        {"enter", {Qt::Key_Enter, Qt::KeypadModifier, 96 + 8, {}}, true},
        {"left", {Qt::Key_Left, Qt::KeypadModifier, 0, {}}, true},
    };
    for (const Case& c : cases) { EXPECT_EQ(kit::matches(*Keystroke::parse(c.keystroke), c.press), c.matches) << c.keystroke << " " << c.press.key; }
}

TEST(Keymap, KeyNameBeatsPhysicalKeyOnOtherLatinLayouts) {
    Keymap keymap;
    ASSERT_TRUE(keymap.bind({{"secondary-z", "undo", ""}, {"ctrl-y", "redo", ""}}));
    // A German layout puts Z where a US layout has Y.
    const KeyPress german_z{Qt::Key_Z, Qt::ControlModifier, 21 + 8, "z"};
    // Both bindings could claim this press: "secondary-z" by name and "ctrl-y" by physical code
    // 29. The name has to win, or undo would turn into redo. No contexts are needed, since both
    // bindings leave theirs empty.
    EXPECT_EQ(keymap.resolve(german_z, {}), "undo");
}

TEST(Keymap, DispatchesAlongTheChainInnermostFirst) {
    Keymap keymap;
    ASSERT_TRUE(keymap.bind({{"tab", "editor::Indent", "Editor"}, {"tab", "pane::FocusNext", "Pane"}, {"escape", "app::Close", ""}}));
    // The first entry is valid and the second is not. The whole list must be refused, otherwise
    // half a keymap would stay active.
    EXPECT_FALSE(keymap.bind({{"ctrl-b", "x", ""}, {"bogus-b", "y", ""}}));
    EXPECT_TRUE(keymap.bindings_for("x").empty()) << "a failed bind adds nothing";

    std::vector<std::string> calls;
    // Captured by reference, so changing it below changes what the same handler returns.
    bool indent_handles = true;
    KeyContext editor("Editor");
    editor.on("editor::Indent", [&] {
        calls.push_back("indent");
        return indent_handles ? Dispatch::Handled : Dispatch::Propagate;
    });
    KeyContext pane("Pane");
    pane.on("pane::FocusNext", [&] {
        calls.push_back("focus");
        return Dispatch::Handled;
    });
    keymap.on_global("app::Close", [&] {
        calls.push_back("close");
        return Dispatch::Handled;
    });
    const KeyPress tab{Qt::Key_Tab, Qt::NoModifier, 15 + 8, {}};
    EXPECT_TRUE(keymap.dispatch(tab, {&editor, &pane}));
    indent_handles = false;  // the editor lets Tab pass: the pane's binding gets it
    EXPECT_TRUE(keymap.dispatch(tab, {&editor, &pane}));
    EXPECT_TRUE(keymap.dispatch(KeyPress{Qt::Key_Escape, Qt::NoModifier, 9, {}}, {&editor}));
    // Both Tab bindings name a context, so with an empty chain neither applies and the key is
    // reported as unhandled.
    EXPECT_FALSE(keymap.dispatch(tab, {}));
    // The first Tab gives "indent" and stops there. The second gives "indent", is passed on and
    // gives "focus". Escape has no handler in the editor and reaches the global one, "close".
    EXPECT_EQ(calls, (std::vector<std::string>{"indent", "indent", "focus", "close"}));
}

TEST(Keymap, ChainFollowsObjectParents) {
    Keymap keymap;
    QObject window;
    auto* panel = new QObject(&window);
    auto* field = new QObject(panel);
    KeyContext outer("Window");
    KeyContext inner("Panel");
    keymap.attach(&window, &outer);
    keymap.attach(panel, &inner);
    // The field has no context of its own, so the chain starts at its parent.
    EXPECT_EQ(keymap.chain_for(field), (std::vector<const KeyContext*>{&inner, &outer}));
    // This deletes field as well. The panel's context must drop out of later chains, although the
    // KeyContext object itself is still alive.
    delete panel;
    // Declared after window, so it is destroyed first and takes itself off its parent's child
    // list.
    QObject other(&window);
    EXPECT_EQ(keymap.chain_for(&other), (std::vector<const KeyContext*>{&outer}));
}

TEST(Keymap, DispatchEventAcceptsOnlyHandledKeys) {
    Keymap keymap;
    ASSERT_TRUE(keymap.bind({{"secondary-b", "bold", "Editor"}}));
    QObject item;
    KeyContext context("Editor");
    int bold = 0;
    context.on("bold", [&] {
        ++bold;
        return Dispatch::Handled;
    });
    keymap.attach(&item, &context);
    QKeyEvent russian(QEvent::KeyPress, 0x0418, Qt::ControlModifier, key_b, 0x6c8, 0, QStringLiteral("\u0438"));
    EXPECT_TRUE(keymap.dispatch_event(&russian, &item));
    EXPECT_TRUE(russian.isAccepted());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, 24 + 8, 'q', 0, "q");
    EXPECT_FALSE(keymap.dispatch_event(&other, &item));
    // A QEvent starts out accepted, so this shows that dispatch_event clears the flag for a key it
    // did not handle. Without that, the key would not travel on to other handlers.
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(bold, 1);
}

// What a QML key handler asks of the keymap (the composer's Enter and secondary Enter).
TEST(KeyHints, MatchesAPressOfQmlAgainstABinding) {
    const auto& hints = kit::KeyHints::instance();
    const int ctrl = int(Qt::ControlModifier);
    // Return and the keypad's Enter are different Qt keys, but a binding written "enter" stands
    // for both. The Ctrl state must still agree in both directions.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        EXPECT_TRUE(hints.matches("secondary-enter", key, ctrl, 36, "\r")) << key;
        EXPECT_FALSE(hints.matches("enter", key, ctrl, 36, "\r")) << key;
        EXPECT_TRUE(hints.matches("enter", key, 0, 36, "\r")) << key;
        EXPECT_FALSE(hints.matches("secondary-enter", key, 0, 36, "\r")) << key;
    }
    EXPECT_FALSE(hints.matches("enter", int(Qt::Key_Escape), 0, 9, "\x1b"));
    // A binding text that does not parse gives false instead of an error.
    EXPECT_FALSE(hints.matches("not a binding--", int(Qt::Key_Return), 0, 36, "\r"));
}
