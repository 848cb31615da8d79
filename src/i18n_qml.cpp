#include "i18n_qml.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQmlPropertyMap>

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

// Whether a key is in either built-in table ("ru" falls back to "en").
bool known(const std::string& key) { return i18n::store().try_translate("ru", key).has_value(); }

// The forms of a plural family by their category ("one", "few", "many", "other"), each in the
// current language; empty when the family has none.
QVariantMap plural_forms(const QString& family) {
    QVariantMap forms;
    for (const char* category : {"one", "few", "many", "other"}) {
        const std::string key = family.toStdString() + "." + category;
        if (known(key)) forms.insert(QLatin1String(category), QString::fromStdString(i18n::translate(key)));
    }
    return forms;
}

// I18n.texts and I18n.plurals: the maps fill on first read of a key (a start-up shows a few dozen
// of the thousands of texts); a key that is in neither table is reported. Reads go to the map,
// so bindings depend on the keys they read, and the language change updates them.
QJSValue lazy_map(QJSEngine& engine, QQmlPropertyMap* map, QObject* view, const char* load) {
    static const char* const factory = R"js(
        (function (map, view, load) {
            return new Proxy(map, {
                get: function (target, key) {
                    const value = Reflect.get(target, key);
                    if (value !== undefined || typeof key !== "string") return value;
                    if (view[load](key)) return Reflect.get(target, key);
                    return view.unknown_text(key);
                },
                set: function () { return false; }
            });
        }))js";
    QJSValue make = engine.evaluate(QString::fromLatin1(factory));
    return make.call({engine.newQObject(map), engine.newQObject(view), QJSValue(QString::fromLatin1(load))});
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

void I18n::notify_changed() { LanguageSignal::instance()->notify(); }

I18nView* I18nView::create(QQmlEngine* engine, QJSEngine*) { return new I18nView(engine); }

I18nView::I18nView(QJSEngine* engine, QObject* parent)
    : QObject(parent), texts_map_(new QQmlPropertyMap(this)), plurals_map_(new QQmlPropertyMap(this)) {
    QJSEngine::setObjectOwnership(texts_map_, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(plurals_map_, QJSEngine::CppOwnership);
    texts_ = lazy_map(*engine, texts_map_, this, "load_text");
    plurals_ = lazy_map(*engine, plurals_map_, this, "load_plural");
    connect(I18n::instance(), &I18n::changed, this, [this] {
        refresh();
        Q_EMIT changed();
    });
}

// The texts and plural families read so far, in the current language.
void I18nView::refresh() {
    QVariantHash texts;
    for (const QString& key : texts_map_->keys()) texts.insert(key, QString::fromStdString(i18n::translate(key.toStdString())));
    kit::update_map(*texts_map_, texts);
    QVariantHash families;
    for (const QString& family : plurals_map_->keys()) families.insert(family, plural_forms(family));
    kit::update_map(*plurals_map_, families);
}

bool I18nView::load_text(const QString& key) {
    const std::string name = key.toStdString();
    if (!known(name)) return false;
    texts_map_->insert(key, QString::fromStdString(i18n::translate(name)));
    return true;
}

bool I18nView::load_plural(const QString& family) {
    const QVariantMap forms = plural_forms(family);
    if (forms.isEmpty()) return false;
    plurals_map_->insert(family, forms);
    return true;
}

QString I18nView::locale() const { return I18n::instance()->locale(); }

QString I18nView::fill(const QString& text, const QVariantMap& args) const {
    const auto values = arguments(args);
    std::vector<i18n::Arg> views(values.begin(), values.end());
    return QString::fromStdString(i18n::fill_placeholders(text.toStdString(), views));
}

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
