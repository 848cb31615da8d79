#pragma once

// What a key hint shows for a binding of kit::Keymap: one chip per key, in the order and the
// words of Keystroke::display_text ("secondary-=" → "Ctrl" "=", "shift-enter" → "Shift" "Enter").
// QML reads it as the singleton KeyHints, which KeyHint.qml uses:
//
//   KeyHint { binding: "secondary-=" }            // chips "Ctrl" and "="
//   KeyHint { action: "vuro::ScaleUp" }           // the action's first binding
//   KeyHint { keys: ["Esc"] }                     // fixed words, shown as given

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <string_view>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kit {

struct Keystroke;

// The keys of a keystroke: its modifiers (Ctrl, Alt, Super, Shift) and then its key.
std::vector<std::string> key_hint_keys(const Keystroke& keystroke);
// The keys of a binding text; none when it does not parse.
std::vector<std::string> key_hint_keys(std::string_view binding);
// The keys joined with "+" ("Ctrl+Shift+Z"); empty when the binding does not parse.
std::string key_hint_text(std::string_view binding);

class KeyHints final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static KeyHints& instance();
    static KeyHints* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QStringList keys(const QString& binding) const;
    Q_INVOKABLE QString text(const QString& binding) const;
    // The keys of the first binding of an action in the application's keymap; none when the
    // action has no binding.
    Q_INVOKABLE QStringList keys_for_action(const QString& action) const;
    // Whether a key press of QML (its key, modifiers, native scan code and text) is the
    // keystroke of a binding, as the keymap matches it: the secondary modifier is Control here.
    Q_INVOKABLE bool matches(const QString& binding, int key, int modifiers, quint32 scan_code,
                             const QString& text) const;

private:
    KeyHints() = default;
};

}  // namespace kit
