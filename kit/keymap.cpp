/*
 * Maps key presses to named actions and runs their listeners. Binding texts are parsed into
 * keystrokes and kept in one list, each with an action and an optional context name. For an event,
 * dispatch_event collects the contexts attached to the focused object and its ancestors,
 * candidates lists the matching actions by priority, and dispatch_action offers each to the
 * listeners until one reports it handled. Bindings, listeners and attached contexts must therefore
 * be in place before the key press they are meant to serve.
 */
#include "kit/keymap.h"

#include <QQuickItem>

#include <algorithm>

#include "kit/globals.h"

namespace kit {

namespace {
// Other flags are dropped before comparing. Qt marks keypad keys with KeypadModifier, which would
// otherwise keep keypad Enter from matching "enter".
constexpr Qt::KeyboardModifiers relevant_modifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// Changes A to Z alone, so the bytes of UTF-8 characters pass through untouched and the locale
// plays no part.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Keystrokes are compared by string, so each alias must become the exact spelling name_of_qt_key
// returns.
std::string normalize_key_name(std::string_view name) {
    std::string key = lower_ascii(name);
    if (key == "return") return "enter";
    if (key == "esc") return "escape";
    if (key == "del") return "delete";
    if (key == "page_up" || key == "pgup") return "pageup";
    if (key == "page_down" || key == "pgdn") return "pagedown";
    return key;
}

std::optional<std::string> name_of_qt_key(int key) {
    switch (key) {
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Space: return "space";
    case Qt::Key_Insert: return "insert";
    default: break;
    }
    // Qt numbers the function keys in sequence, so Key_F5 - Key_F1 + 1 gives "f5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return "f" + std::to_string(key - Qt::Key_F1 + 1);
    // Here Qt's key code is the character itself, with letters in upper case: Key_A is 0x41 and
    // becomes "a".
    if (key > 0x20 && key < 0x7F) return lower_ascii(std::string(1, static_cast<char>(key)));
    // Above ASCII the code is still a Unicode code point. Surrogates are no characters of their
    // own, and Qt's special keys, such as Key_Shift, start at 0x01000000, beyond the upper bound.
    if (key >= 0xA0 && key <= 0x10FFFF && !(key >= 0xD800 && key <= 0xDFFF)) {
        const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1).toLower();
        return text.toStdString();
    }
    return std::nullopt;
}

// The key a US layout puts on an XKB key code (evdev code + 8): letters, digits and the
// punctuation keys of the main block.
std::optional<std::string> us_key_of_scan_code(quint32 scan_code) {
    // Smaller codes, including 0, would wrap round in the unsigned subtraction.
    if (scan_code < 8) return std::nullopt;
    const quint32 evdev = scan_code - 8;
    static const char* const row_digits = "1234567890-=";
    static const char* const row_top = "qwertyuiop[]";
    static const char* const row_home = "asdfghjkl;'`";
    static const char* const row_bottom = "zxcvbnm,./";
    // The ranges must match the string lengths: 2 to 13 covers the twelve characters of
    // row_digits. Scan code 24 is evdev 16, the first of row_top, "q".
    if (evdev >= 2 && evdev <= 13) return std::string(1, row_digits[evdev - 2]);
    if (evdev >= 16 && evdev <= 27) return std::string(1, row_top[evdev - 16]);
    if (evdev >= 30 && evdev <= 41) return std::string(1, row_home[evdev - 30]);
    if (evdev == 43) return std::string("\\");
    if (evdev >= 44 && evdev <= 53) return std::string(1, row_bottom[evdev - 44]);
    return std::nullopt;
}

// Named keys such as "enter" and non-ASCII letters take more than one byte, so they do not count
// as symbols.
bool is_symbol_key(const std::string& key) {
    if (key.size() != 1) return false;
    const char c = key[0];
    return !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
}
}  // namespace

std::optional<Keystroke> Keystroke::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view modifiers_text;
    std::string_view key;
    // A trailing dash is the key itself when it stands alone or follows another dash: "ctrl--" is
    // Ctrl and "-". "ctrl-" goes to the other branch, ends up with an empty key and is refused.
    if (text.back() == '-' && (text.size() == 1 || text[text.size() - 2] == '-')) {
        key = "-";
        modifiers_text = text.size() >= 2 ? text.substr(0, text.size() - 2) : std::string_view();
    } else {
        const size_t dash = text.rfind('-');
        if (dash == std::string_view::npos) {
            key = text;
        } else {
            key = text.substr(dash + 1);
            modifiers_text = text.substr(0, dash);
        }
    }
    if (key.empty()) return std::nullopt;
    Keystroke keystroke;
    keystroke.key = normalize_key_name(key);
    while (!modifiers_text.empty()) {
        // Words are cut from the front. Without a further dash, find returns npos, substr takes
        // the whole rest and the loop ends.
        const size_t dash = modifiers_text.find('-');
        const std::string word = lower_ascii(modifiers_text.substr(0, dash));
        modifiers_text = dash == std::string_view::npos ? std::string_view() : modifiers_text.substr(dash + 1);
        if (word == "ctrl" || word == "control" || word == "secondary") {
            keystroke.modifiers |= Qt::ControlModifier;
        } else if (word == "shift") {
            keystroke.modifiers |= Qt::ShiftModifier;
        } else if (word == "alt" || word == "option") {
            keystroke.modifiers |= Qt::AltModifier;
        } else if (word == "cmd" || word == "super" || word == "meta" || word == "win") {
            keystroke.modifiers |= Qt::MetaModifier;
        } else if (word == "fn") {
            // No separate modifier reaches the application for it.
        } else {
            // One unknown word refuses the whole text, so a misspelt modifier cannot turn a
            // shortcut into a plain key.
            return std::nullopt;
        }
    }
    return keystroke;
}

// The modifier order is fixed, so equal keystrokes give equal text: "Shift-Control-Z" parses and
// comes back as "ctrl-shift-z".
std::string Keystroke::to_string() const {
    std::string out;
    if (modifiers & Qt::ControlModifier) out += "ctrl-";
    if (modifiers & Qt::AltModifier) out += "alt-";
    if (modifiers & Qt::MetaModifier) out += "super-";
    if (modifiers & Qt::ShiftModifier) out += "shift-";
    return out + key;
}

std::string Keystroke::display_text() const {
    std::string out;
    if (modifiers & Qt::ControlModifier) out += "Ctrl+";
    if (modifiers & Qt::AltModifier) out += "Alt+";
    if (modifiers & Qt::MetaModifier) out += "Super+";
    if (modifiers & Qt::ShiftModifier) out += "Shift+";
    static const std::map<std::string, std::string> names = {
        {"enter", "Enter"}, {"escape", "Esc"},   {"backspace", "Backspace"}, {"delete", "Delete"},
        {"tab", "Tab"},     {"space", "Space"},  {"left", "\u2190"},          {"up", "\u2191"},
        {"right", "\u2192"}, {"down", "\u2193"}, {"home", "Home"},           {"end", "End"},
        {"pageup", "PgUp"}, {"pagedown", "PgDn"}, {"insert", "Ins"},
    };
    if (const auto it = names.find(key); it != names.end()) return out + it->second;
    // The length test leaves the letter "f" to the last line, while "f5" becomes "F5".
    if (key.size() > 1 && key[0] == 'f') return out + "F" + key.substr(1);
    // QString's toUpper also handles letters outside ASCII, such as "ä".
    return out + QString::fromStdString(key).toUpper().toStdString();
}

KeyPress KeyPress::from_event(const QKeyEvent& event) {
    return KeyPress{event.key(), event.modifiers(), event.nativeScanCode(), event.text()};
}

// Gives at most two names: what the layout produces, then what a US layout has at that position.
// On a Russian layout the key at the US "z" gives "я" and "z", so "ctrl-z" still works there. If
// both names agree, one is kept.
std::vector<std::string> KeyPress::key_names() const {
    std::vector<std::string> names;
    if (auto name = name_of_qt_key(key)) names.push_back(*name);
    if (auto physical = us_key_of_scan_code(scan_code))
        if (names.empty() || names.front() != *physical) names.push_back(*physical);
    return names;
}

namespace {
// The Shift allowance needs from_key. Ctrl+Shift+= on a US layout has the names "+" and "=":
// "ctrl-+" matches through the first, but "ctrl-=" does not match through the second, which needs
// the exact modifiers.
bool matches_name(const Keystroke& keystroke, const std::string& name, bool from_key,
                  Qt::KeyboardModifiers modifiers) {
    if (name != keystroke.key) return false;
    if (modifiers == keystroke.modifiers) return true;
    // A symbol reached with Shift ("+" is Shift+= on many layouts) matches without naming Shift.
    return from_key && is_symbol_key(name) && modifiers == (keystroke.modifiers | Qt::ShiftModifier);
}
}  // namespace

bool matches(const Keystroke& keystroke, const KeyPress& press) {
    const auto names = press.key_names();
    const Qt::KeyboardModifiers modifiers = press.modifiers & relevant_modifiers;
    // The first name comes from the key only if Qt's key code has a name. For an unknown key,
    // names[0] is already the physical one and must match strictly.
    for (size_t i = 0; i < names.size(); ++i)
        if (matches_name(keystroke, names[i], i == 0 && name_of_qt_key(press.key).has_value(), modifiers)) return true;
    return false;
}

const KeyContext::Listener* KeyContext::listener(const std::string& action) const {
    const auto it = listeners_.find(action);
    return it == listeners_.end() ? nullptr : &it->second;
}

// All texts are parsed before the first binding is added, so one bad text leaves the keymap as it
// was.
bool Keymap::bind(const std::vector<std::tuple<std::string, std::string, std::string>>& bindings) {
    std::vector<KeyBinding> parsed;
    for (const auto& [keystroke_text, action, context] : bindings) {
        auto keystroke = Keystroke::parse(keystroke_text);
        if (!keystroke) return false;
        parsed.push_back(KeyBinding{std::move(*keystroke), action, context});
    }
    for (KeyBinding& binding : parsed) add(std::move(binding));
    return true;
}

// A binding with the same keystroke and context is replaced in place and keeps its position, which
// decides between bindings of equal priority. The same keystroke in another context is a separate
// entry.
void Keymap::add(KeyBinding binding) {
    for (KeyBinding& existing : bindings_)
        if (existing.keystroke == binding.keystroke && existing.context == binding.context) {
            existing = std::move(binding);
            return;
        }
    bindings_.push_back(std::move(binding));
}

std::vector<KeyBinding> Keymap::bindings_for(const std::string& action) const {
    std::vector<KeyBinding> out;
    for (const KeyBinding& binding : bindings_)
        if (binding.action == action) out.push_back(binding);
    return out;
}

// One global listener is kept per action; a later one replaces it.
void Keymap::on_global(const std::string& action, KeyContext::Listener listener) {
    global_[action] = std::move(listener);
}

namespace {
// Candidate actions in priority order: names from the key before the physical key's name,
// then the innermost context first, global bindings last.
std::vector<std::string> candidates(const std::vector<KeyBinding>& bindings, const KeyPress& press,
                                    const std::vector<const KeyContext*>& chain) {
    std::vector<std::string> out;
    const auto names = press.key_names();
    const Qt::KeyboardModifiers modifiers = press.modifiers & relevant_modifiers;
    const bool first_from_key = name_of_qt_key(press.key).has_value();
    // An action bound in several contexts is listed once, at its highest priority, so dispatch
    // does not offer it to the same listeners again.
    auto add_unique = [&](const std::string& action) {
        if (std::find(out.begin(), out.end(), action) == out.end()) out.push_back(action);
    };
    // The name is the outer loop, so a global binding on the layout's own key comes before a
    // context binding that matches just by position.
    for (size_t n = 0; n < names.size(); ++n) {
        const bool from_key = n == 0 && first_from_key;
        for (const KeyContext* context : chain) {
            if (!context) continue;
            for (const KeyBinding& binding : bindings)
                if (!binding.context.empty() && binding.context == context->name() &&
                    matches_name(binding.keystroke, names[n], from_key, modifiers))
                    add_unique(binding.action);
        }
        for (const KeyBinding& binding : bindings)
            if (binding.context.empty() && matches_name(binding.keystroke, names[n], from_key, modifiers))
                add_unique(binding.action);
    }
    return out;
}
}  // namespace

// Asks no listener, so dispatch may end up running a later candidate when this first one is
// declined.
std::optional<std::string> Keymap::resolve(const KeyPress& press, const std::vector<const KeyContext*>& chain) const {
    auto found = candidates(bindings_, press, chain);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The action is offered along the whole chain, whichever context its binding matched in. A
// listener that does not return Handled passes it outwards, and the global listener comes last.
bool Keymap::dispatch_action(const std::string& action, const std::vector<const KeyContext*>& chain) const {
    for (const KeyContext* context : chain) {
        if (!context) continue;
        if (const auto* listener = context->listener(action))
            if ((*listener)() == Dispatch::Handled) return true;
    }
    const auto global = global_.find(action);
    return global != global_.end() && global->second() == Dispatch::Handled;
}

bool Keymap::dispatch(const KeyPress& press, const std::vector<const KeyContext*>& chain) const {
    // The list holds copies of the action names and is complete before a listener runs, so a
    // listener may change the bindings during the loop.
    for (const std::string& action : candidates(bindings_, press, chain))
        if (dispatch_action(action, chain)) return true;
    return false;
}

// guard_ is the receiver of the destroyed connections made in attach. Its deletion with the keymap
// cuts them, so an object that outlives the keymap does not call into a dead one.
Keymap::Keymap() : guard_(std::make_unique<QObject>()) {}

Keymap::~Keymap() = default;

// The context is stored as a plain pointer and not owned, so it must stay alive until the object
// is detached or destroyed. Attaching again replaces the context.
void Keymap::attach(QObject* object, KeyContext* context) {
    attached_[object] = context;
    // The object is partly destroyed when this runs, so its address serves just as a lookup key.
    // After a detach the erase finds nothing and does no harm.
    QObject::connect(object, &QObject::destroyed, guard_.get(), [this, object] { attached_.erase(object); });
}

void Keymap::detach(QObject* object) { attached_.erase(object); }

// Walks outwards from the focused object, so the innermost context comes first. A null focus gives
// an empty chain, which leaves the global bindings.
std::vector<const KeyContext*> Keymap::chain_for(QObject* focused) const {
    std::vector<const KeyContext*> chain;
    QObject* at = focused;
    while (at) {
        const auto it = attached_.find(at);
        if (it != attached_.end()) chain.push_back(it->second);
        // The visual parent goes first, because an item's QObject parent can be a different
        // object. Items without one and objects that are not items continue through
        // QObject::parent().
        if (auto* item = qobject_cast<QQuickItem*>(at); item && item->parentItem()) {
            at = item->parentItem();
        } else {
            at = at->parent();
        }
    }
    return chain;
}

bool Keymap::dispatch_event(QKeyEvent* event, QObject* focused) const {
    const bool handled = dispatch(KeyPress::from_event(*event), chain_for(focused));
    // An event nobody handled is marked as ignored, so Qt can pass it on to the next receiver.
    event->setAccepted(handled);
    return handled;
}

Keymap& Keymap::instance() {
    return Globals::instance().get_or_insert<Keymap>([] { return std::make_shared<Keymap>(); });
}

}  // namespace kit
