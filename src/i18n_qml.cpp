/*
 * Bridges the C++ translation functions to Qt code and QML. I18n is one process-wide object that
 * converts strings and passes the language signal on, while an I18nView copies the texts into two
 * property maps that bindings read. The new locale must be set in the i18n library before
 * notify_changed() is called: the call goes out through LanguageSignal, returns as I18n::changed,
 * and makes the views look their texts up again.
 */
#include "i18n_qml.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include <cstring>
#include <vector>

#include "i18n.h"
#include "i18n_signal.h"
#include "kit/theme.h"
#include "kit/theme_qml.h"

namespace {

std::vector<std::pair<std::string, std::string>> arguments(const QVariantMap& args) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(std::size_t(args.size()));
    for (auto it = args.begin(); it != args.end(); ++it)
        values.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
    return values;
}

// The name of a plural family a key belongs to; empty for other keys.
QString plural_family(const QString& key) {
    // "projects.tasks.few" gives "projects.tasks". No key can match two of the endings, so their
    // order does not matter.
    for (const char* ending : {".one", ".few", ".many", ".other"})
        if (key.endsWith(QLatin1String(ending))) return key.left(key.size() - qsizetype(std::strlen(ending)));
    return {};
}

}  // namespace

namespace i18n {

I18n* I18n::instance() {
    static I18n* texts = [] {
        auto* made = new I18n();  // lives as long as the process
        // The areas' view-models follow the language through the base library's signal.
        QObject::connect(LanguageSignal::instance(), &LanguageSignal::changed, made, &I18n::changed);
        return made;
    }();
    return texts;
}

QString I18n::locale() const { return QString::fromStdString(i18n::current_locale()); }

QString I18n::t(const QString& key) const { return QString::fromStdString(i18n::translate(key.toStdString())); }

QString I18n::t_with(const QString& key, const QVariantMap& args) const {
    return QString::fromStdString(i18n::translate_with(key.toStdString(), arguments(args)));
}

QString I18n::plural(const QString& key, qint64 n) const {
    return QString::fromStdString(i18n::translate_plural(key.toStdString(), n));
}

// The signal returns to this object through the connection made in instance(), which emits
// changed(). Emitting changed() here as well would tell listeners twice.
void I18n::notify_changed() { LanguageSignal::instance()->notify(); }

I18nView* I18nView::create(QQmlEngine* engine, QJSEngine*) { return new I18nView(engine); }

I18nView::I18nView(QJSEngine* engine, QObject* parent)
    : QObject(parent), texts_map_(new QQmlPropertyMap(this)), plurals_map_(new QQmlPropertyMap(this)) {
    // The maps are children of this view, so the script engine's garbage collector must not delete
    // them.
    QJSEngine::setObjectOwnership(texts_map_, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(plurals_map_, QJSEngine::CppOwnership);
    refresh();
    texts_ = kit::checked_map(*engine, texts_map_, this, "unknown_text");
    plurals_ = kit::checked_map(*engine, plurals_map_, this, "unknown_text");
    // The maps are refilled before changed() goes out, so handlers of that signal already read the
    // new language.
    connect(I18n::instance(), &I18n::changed, this, [this] {
        refresh();
        Q_EMIT changed();
    });
}

void I18nView::refresh() {
    QVariantHash texts;
    QHash<QString, QVariantMap> plurals;
    // Every key of either table; a key the current language lacks falls back as translate does.
    for (const char* table : {"en", "ru"}) {
        for (const std::string& name : i18n::store().keys(table)) {
            const QString key = QString::fromStdString(name);
            // The text depends on the current language and not on the table that named the key, so
            // a key already seen can be skipped.
            if (texts.contains(key)) continue;
            const QString text = QString::fromStdString(i18n::translate(name));
            texts.insert(key, text);
            if (const QString family = plural_family(key); !family.isEmpty())
                plurals[family].insert(key.mid(family.size() + 1), text);
        }
    }
    kit::update_map(*texts_map_, texts);
    QVariantHash families;
    for (auto it = plurals.begin(); it != plurals.end(); ++it) families.insert(it.key(), it.value());
    kit::update_map(*plurals_map_, families);
}

QString I18nView::locale() const { return I18n::instance()->locale(); }

QString I18nView::fill(const QString& text, const QVariantMap& args) const {
    const auto values = arguments(args);
    // The views point into the strings of values, which must stay alive until the filling is done.
    std::vector<i18n::Arg> views(values.begin(), values.end());
    return QString::fromStdString(i18n::fill_placeholders(text.toStdString(), views));
}

// In Russian, 5 selects "many"; a family without that form uses "other", and "%{n}" then becomes
// "5". With neither form present the result is empty.
QString I18nView::plural(const QVariantMap& forms, qint64 n) const {
    const std::string category(i18n::plural_category(i18n::current_locale(), n));
    QVariant form = forms.value(QString::fromStdString(category));
    // Russian may leave "many" out; then ".other" stands for it.
    if (!form.isValid()) form = forms.value(QStringLiteral("other"));
    const std::string n_text = std::to_string(n);
    return QString::fromStdString(i18n::fill_placeholders(form.toString().toStdString(), {{"n", n_text}}));
}

QString I18nView::unknown_text(const QString& key) const {
    kit::report_unknown_key("text", key);
    return key;
}

}  // namespace i18n
