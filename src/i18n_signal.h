#pragma once

// The interface language changed: the one signal that every area's view-models follow to make
// their texts again (the areas cannot reach the app's QML-side I18n). The app's I18n forwards
// its changes here.
//
//   i18n::on_language_changed(this, [this] { refresh_texts(); });   // dies with `this`

#include <QObject>

#include <utility>

namespace i18n {

class LanguageSignal final : public QObject {
    Q_OBJECT

public:
    static LanguageSignal* instance();
    // Emits changed(); called after the current locale changed.
    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    LanguageSignal() = default;
};

// Runs `react` on `receiver`'s thread after every change of the language, while `receiver` lives.
template <class F>
QMetaObject::Connection on_language_changed(const QObject* receiver, F react) {
    return QObject::connect(LanguageSignal::instance(), &LanguageSignal::changed, receiver, std::move(react));
}

}  // namespace i18n
