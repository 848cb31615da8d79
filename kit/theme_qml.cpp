#include "kit/theme_qml.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include "kit/theme.h"

namespace kit {

TextStyles::TextStyles(QObject* parent) : QObject(parent) {
    connect(&Theme::instance(), &Theme::changed, this, &TextStyles::changed);
}

QFont TextStyles::display() const { return Theme::instance().font("display"); }
QFont TextStyles::title() const { return Theme::instance().font("title"); }
QFont TextStyles::heading() const { return Theme::instance().font("heading"); }
QFont TextStyles::subheading() const { return Theme::instance().font("subheading"); }
QFont TextStyles::body() const { return Theme::instance().font("body"); }
QFont TextStyles::small() const { return Theme::instance().font("small"); }
QFont TextStyles::label() const { return Theme::instance().font("label"); }
QFont TextStyles::caption() const { return Theme::instance().font("caption"); }
QFont TextStyles::tiny() const { return Theme::instance().font("tiny"); }
QFont TextStyles::mono() const { return Theme::instance().font("mono"); }
double TextStyles::display_line_height() const { return Theme::instance().line_height("display"); }
double TextStyles::title_line_height() const { return Theme::instance().line_height("title"); }

QJSValue checked_map(QJSEngine& engine, QObject* map, QObject* reporter, const char* unknown) {
    // A Proxy: reads go to the map, so bindings depend on the keys they read; the map holds no
    // undefined values, so undefined is a key it does not have.
    static const char* const factory = R"js(
        (function (map, reporter, unknown) {
            return new Proxy(map, {
                get: function (target, key) {
                    const value = Reflect.get(target, key);
                    if (value !== undefined || typeof key !== "string") return value;
                    return reporter[unknown](key);
                },
                set: function () { return false; }
            });
        }))js";
    QJSValue make = engine.evaluate(QString::fromLatin1(factory));
    return make.call({engine.newQObject(map), engine.newQObject(reporter), QJSValue(QString::fromLatin1(unknown))});
}

ThemeView* ThemeView::create(QQmlEngine* engine, QJSEngine*) { return new ThemeView(engine); }

ThemeView::ThemeView(QJSEngine* engine, QObject* parent)
    : QObject(parent), palette_(new QQmlPropertyMap(this)), fonts_(new TextStyles(this)) {
    QJSEngine::setObjectOwnership(palette_, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(fonts_, QJSEngine::CppOwnership);
    refresh_colors();
    colors_ = checked_map(*engine, palette_, this, "unknown_color");
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        refresh_colors();
        Q_EMIT changed();
    });
}

void update_map(QQmlPropertyMap& map, const QVariantHash& values) {
    QVariantHash changed;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!map.contains(it.key()) || map.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    if (!changed.isEmpty()) map.insert(changed);
}

void ThemeView::refresh_colors() { update_map(*palette_, Theme::instance().colors()); }

bool ThemeView::dark() const { return Theme::instance().dark(); }
double ThemeView::scale() const { return Theme::instance().scale(); }
double ThemeView::text_size() const { return Theme::instance().text_size(); }
double ThemeView::mono_text_size() const { return Theme::instance().mono_text_size(); }
double ThemeView::radius() const { return Theme::instance().radius(); }
double ThemeView::radius_large() const { return Theme::instance().radius_large(); }
QString ThemeView::font_family() const { return Theme::instance().font_family(); }
QString ThemeView::mono_family() const { return Theme::instance().mono_family(); }
int ThemeView::animation_ms() const { return Theme::instance().animation_ms(); }

QColor ThemeView::with_opacity(const QColor& color, double opacity) const { return kit::with_opacity(color, opacity); }

QColor ThemeView::unknown_color(const QString& key) const {
    report_unknown_key("colour", key);
    return QColor(255, 0, 255);
}

}  // namespace kit
