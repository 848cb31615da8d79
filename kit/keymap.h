#pragma once

// Actions with key bindings and key contexts.
//
// A binding joins a keystroke written as text ("secondary-shift-z", "ctrl-left", "escape") to an
// action name ("rich_text::Undo") under an optional key context ("RichText"; empty = global).
// "secondary" is the platform's primary command modifier: Control on Linux.
//
// A key press is matched on its key and on the physical key's layout-independent code, so that
// Ctrl+B still finds "secondary-b" while a Russian layout sends a Cyrillic letter. The action is
// dispatched along the focused item's key-context chain, innermost first: each context may
// listen to the action and either handle it or let it propagate outwards; global handlers come
// last.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct Keystroke {
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;  // Control, Shift, Alt, Meta only
    std::string key;                                   // lower-case key name: "a", "left", "=", "enter"

    // Parses the notation of the binding tables; none for an unknown modifier or an empty key.
    static std::optional<Keystroke> parse(std::string_view text);
    // The canonical text ("ctrl-shift-z").
    std::string to_string() const;
    // The text a key hint shows on Linux: "Ctrl+Shift+Z", "Enter", "Esc", "Ctrl+=".
    std::string display_text() const;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// What the keymap needs of one key press.
struct KeyPress {
    int key = 0;                                       // Qt::Key of the event
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    quint32 scan_code = 0;                             // XKB key code (evdev code + 8), 0 when unknown
    QString text;

    static KeyPress from_event(const QKeyEvent& event);
    // The key names this press can match: the name of its key, then that of the physical key on
    // a US layout when that differs (the layout-independent code).
    std::vector<std::string> key_names() const;
};

// Whether a key press matches a keystroke.
bool matches(const Keystroke& keystroke, const KeyPress& press);

struct KeyBinding {
    Keystroke keystroke;
    std::string action;
    std::string context;  // empty: global
};

enum class Dispatch { Handled, Propagate };

// One element of a key-context chain: a context name and the listeners of the actions it
// handles. Owned by the element that carries the context (an editor, a page, a window).
class KeyContext {
public:
    using Listener = std::function<Dispatch()>;

    explicit KeyContext(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void on(const std::string& action, Listener listener) { listeners_[action] = std::move(listener); }
    void remove(const std::string& action) { listeners_.erase(action); }
    const Listener* listener(const std::string& action) const;

private:
    std::string name_;
    std::map<std::string, Listener> listeners_;
};

class Keymap {
public:
    Keymap();
    ~Keymap();
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    // Adds bindings; a binding of the same keystroke and context replaces the earlier one.
    // Returns false (adding nothing) when any keystroke text does not parse.
    bool bind(const std::vector<std::tuple<std::string, std::string, std::string>>& bindings);
    void add(KeyBinding binding);
    const std::vector<KeyBinding>& bindings() const { return bindings_; }
    std::vector<KeyBinding> bindings_for(const std::string& action) const;

    // Global handlers, tried after every context of the chain let the action pass.
    void on_global(const std::string& action, KeyContext::Listener listener);

    // The action a press resolves to for a chain (innermost context first): the binding whose
    // context is the innermost one in the chain wins; global bindings come last.
    std::optional<std::string> resolve(const KeyPress& press, const std::vector<const KeyContext*>& chain) const;

    // Resolves the press and runs its action along the chain; false when nothing handled it.
    bool dispatch(const KeyPress& press, const std::vector<const KeyContext*>& chain) const;
    bool dispatch_action(const std::string& action, const std::vector<const KeyContext*>& chain) const;

    // Attaches a context to a QObject (an item); `chain_for` walks the focused object's
    // parents (visual parents of Quick items first) collecting attached contexts.
    void attach(QObject* object, KeyContext* context);
    void detach(QObject* object);
    std::vector<const KeyContext*> chain_for(QObject* focused) const;
    // Dispatches a key press for the focused object (a window's activeFocusItem); accepts the
    // event when an action handled it and leaves it ignored otherwise, so it propagates.
    bool dispatch_event(QKeyEvent* event, QObject* focused) const;

    // The application's keymap (kept in kit::Globals).
    static Keymap& instance();

private:
    std::vector<KeyBinding> bindings_;
    std::map<std::string, KeyContext::Listener> global_;
    std::map<QObject*, KeyContext*> attached_;
    std::unique_ptr<QObject> guard_;  // ends the destroyed-connections with the keymap
};

}  // namespace kit
