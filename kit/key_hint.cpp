/*
 * Breaks a keystroke into the words a key hint shows and offers this to QML, together with a test
 * of key presses against a binding. Binding texts go through Keystroke::parse and actions through
 * the shared Keymap; both end in key_hint_keys. Text that does not parse gives an empty result or
 * false.
 */
#include "kit/key_hint.h"

#include <QQmlEngine>

#include "kit/keymap.h"

namespace kit {
namespace {

QStringList to_qt(const std::vector<std::string>& keys) {
    QStringList out;
    for (const std::string& key : keys) out << QString::fromStdString(key);
    return out;
}

}  // namespace

// "ctrl-shift-z" gives "Ctrl", "Shift", "Z". The key's word is added last, whatever the modifiers.
std::vector<std::string> key_hint_keys(const Keystroke& keystroke) {
    std::vector<std::string> keys;
    // The same order as display_text, so the chips read as the joined text does.
    if (keystroke.modifiers & Qt::ControlModifier) keys.emplace_back("Ctrl");
    if (keystroke.modifiers & Qt::AltModifier) keys.emplace_back("Alt");
    if (keystroke.modifiers & Qt::MetaModifier) keys.emplace_back("Super");
    if (keystroke.modifiers & Qt::ShiftModifier) keys.emplace_back("Shift");
    // The key's own word comes from display_text, which names keys for the whole kit.
    keys.push_back(Keystroke{Qt::NoModifier, keystroke.key}.display_text());
    return keys;
}

std::vector<std::string> key_hint_keys(std::string_view binding) {
    const auto keystroke = Keystroke::parse(binding);
    if (!keystroke) return {};
    return key_hint_keys(*keystroke);
}

std::string key_hint_text(std::string_view binding) {
    const auto keystroke = Keystroke::parse(binding);
    return keystroke ? keystroke->display_text() : std::string();
}

KeyHints& KeyHints::instance() {
    static KeyHints* hints = new KeyHints;  // lives for the process, like the engine's singletons
    return *hints;
}

// Each engine gets the same object, so it is marked as owned by C++; otherwise an engine could
// delete it while others still use it.
KeyHints* KeyHints::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QStringList KeyHints::keys(const QString& binding) const { return to_qt(key_hint_keys(binding.toStdString())); }

QString KeyHints::text(const QString& binding) const {
    return QString::fromStdString(key_hint_text(binding.toStdString()));
}

bool KeyHints::matches(const QString& binding, int key, int modifiers, quint32 scan_code, const QString& text) const {
    const auto keystroke = Keystroke::parse(binding.toStdString());
    if (!keystroke) return false;
    // The kit:: prefix is needed because the member function of the same name hides the free one.
    return kit::matches(*keystroke, KeyPress{key, Qt::KeyboardModifiers(modifiers), scan_code, text});
}

QStringList KeyHints::keys_for_action(const QString& action) const {
    const auto bindings = Keymap::instance().bindings_for(action.toStdString());
    // front() on an empty vector is undefined, so an unbound action returns here.
    if (bindings.empty()) return {};
    return to_qt(key_hint_keys(bindings.front().keystroke));
}

}  // namespace kit
