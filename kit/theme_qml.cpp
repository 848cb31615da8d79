/*
 * Exposes the process-wide Theme to QML: plain values and fonts are read from it on demand, while
 * colours are copied into a property map that QML reads through a JavaScript proxy. When the theme
 * announces a change, the view first has its engine collect garbage, then copies the colours that
 * differ into the map, then emits its own notification so that bindings read the other values
 * again. The proxy is made once for each view and stays the same; colour bindings follow the map's
 * keys instead.
 */
#include "kit/theme_qml.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include "kit/theme.h"

namespace kit {

TextStyles::TextStyles(QObject* parent) : QObject(parent) {
    // One signal notifies for all the properties, so any theme change makes every font binding run
    // again. A ThemeView creates this object before making its own connection to changed, so fonts
    // notify before the colours are refreshed.
    connect(&Theme::instance(), &Theme::changed, this, &TextStyles::changed);
}

// The text must match a name in text_styles exactly: the compiler can't check it, and a name that
// is none gives the body style with a report. A new style needs its property and declaration in
// the header as well as a getter here.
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
QFont TextStyles::headline() const { return Theme::instance().font("headline"); }
QFont TextStyles::page_title() const { return Theme::instance().font("page_title"); }
QFont TextStyles::figure() const { return Theme::instance().font("figure"); }
QFont TextStyles::section_title() const { return Theme::instance().font("section_title"); }
QFont TextStyles::block_title() const { return Theme::instance().font("block_title"); }
QFont TextStyles::row_title() const { return Theme::instance().font("row_title"); }
QFont TextStyles::caption_strong() const { return Theme::instance().font("caption_strong"); }
QFont TextStyles::button() const { return Theme::instance().font("button"); }
QFont TextStyles::meta() const { return Theme::instance().font("meta"); }
QFont TextStyles::meta_strong() const { return Theme::instance().font("meta_strong"); }
QFont TextStyles::note() const { return Theme::instance().font("note"); }
QFont TextStyles::overline() const { return Theme::instance().font("overline"); }
QFont TextStyles::badge() const { return Theme::instance().font("badge"); }
QFont TextStyles::initial() const { return Theme::instance().font("initial"); }
QFont TextStyles::weekday() const { return Theme::instance().font("weekday"); }
QFont TextStyles::icon_badge() const { return Theme::instance().font("icon_badge"); }
QFont TextStyles::mono_small() const { return Theme::instance().font("mono_small"); }
QFont TextStyles::mono_badge() const { return Theme::instance().font("mono_badge"); }
QFont TextStyles::mono_badge_strong() const { return Theme::instance().font("mono_badge_strong"); }
QFont TextStyles::mono_meta() const { return Theme::instance().font("mono_meta"); }
QFont TextStyles::chip() const { return Theme::instance().font("chip"); }
QFont TextStyles::lead() const { return Theme::instance().font("lead"); }
QFont TextStyles::panel_title() const { return Theme::instance().font("panel_title"); }
QFont TextStyles::mono_tiny() const { return Theme::instance().font("mono_tiny"); }
QFont TextStyles::mono_lead() const { return Theme::instance().font("mono_lead"); }
QFont TextStyles::composer_title() const { return Theme::instance().font("composer_title"); }
QFont TextStyles::card_title() const { return Theme::instance().font("card_title"); }
QFont TextStyles::row_title_medium() const { return Theme::instance().font("row_title_medium"); }
QFont TextStyles::row_title_strong() const { return Theme::instance().font("row_title_strong"); }
QFont TextStyles::detail() const { return Theme::instance().font("detail"); }
QFont TextStyles::detail_medium() const { return Theme::instance().font("detail_medium"); }
QFont TextStyles::detail_strong() const { return Theme::instance().font("detail_strong"); }
QFont TextStyles::meta_bold() const { return Theme::instance().font("meta_bold"); }
QFont TextStyles::hint() const { return Theme::instance().font("hint"); }
QFont TextStyles::avatar_initial() const { return Theme::instance().font("avatar_initial"); }
QFont TextStyles::board_title() const { return Theme::instance().font("board_title"); }
QFont TextStyles::document_title() const { return Theme::instance().font("document_title"); }
QFont TextStyles::mono_small_strong() const { return Theme::instance().font("mono_small_strong"); }
QFont TextStyles::mono_small_bold() const { return Theme::instance().font("mono_small_bold"); }
QFont TextStyles::mono_figure() const { return Theme::instance().font("mono_figure"); }
QFont TextStyles::stage_title() const { return Theme::instance().font("stage_title"); }
QFont TextStyles::chip_medium() const { return Theme::instance().font("chip_medium"); }
double TextStyles::display_line_height() const { return Theme::instance().line_height("display"); }
double TextStyles::title_line_height() const { return Theme::instance().line_height("title"); }

// With "ring" in the map, reading it returns the map's value; reading "rign" gets undefined and so
// returns reporter[unknown]("rign"). `unknown` must therefore name a method that QML can invoke on
// the reporter, and it is looked up only when a key is missing. Symbol keys, which JavaScript
// itself may probe, pass through unreported. The set trap refuses assignments, so QML can't
// overwrite a theme colour.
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
    // Evaluated on each call, because a JavaScript function belongs to the engine that made it.
    QJSValue make = engine.evaluate(QString::fromLatin1(factory));
    return make.call({engine.newQObject(map), engine.newQObject(reporter), QJSValue(QString::fromLatin1(unknown))});
}

// QML calls this factory to make the singleton, as the constructor needs an engine. The view gets
// no parent here: the QML engine owns it.
ThemeView* ThemeView::create(QQmlEngine* engine, QJSEngine*) { return new ThemeView(engine); }

// The engine pointer is kept by the garbage sweep below, so the engine must outlive the view.
ThemeView::ThemeView(QJSEngine* engine, QObject* parent)
    : QObject(parent), palette_(new QQmlPropertyMap(this)), fonts_(new TextStyles(this)) {
    // The view owns both objects as their parent. This must come before checked_map, whose
    // newQObject would otherwise give the palette JavaScript ownership.
    QJSEngine::setObjectOwnership(palette_, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(fonts_, QJSEngine::CppOwnership);
    // Filled before QML can read the proxy; with an empty map every key would be reported as
    // unknown.
    refresh_colors();
    // The last argument is the name of the invokable method below; renaming one means renaming the
    // other.
    colors_ = checked_map(*engine, palette_, this, "unknown_color");
    // A view that lets a delegate go deletes it later, and until then the theme's bindings in
    // the delegate's inner parts still run. The delegate's own context may live on only in the
    // JS heap (a closure or scope made inside it): a collection that sweeps it while one of those
    // bindings runs invalidates the binding's context under it, and Qt then writes the result
    // through a context without an engine (a crash). Sweeping first invalidates such contexts
    // before the change notifies anyone, so Qt skips those bindings.
    connect(&Theme::instance(), &Theme::about_to_change, this, [engine] { engine->collectGarbage(); });
    // The map is updated before the signal goes out, so whoever handles changed already finds the
    // new colours.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        refresh_colors();
        Q_EMIT changed();
    });
}

// If one of three values differs, only that one is inserted and only its bindings run. Keys of the
// map that `values` lacks keep their last value.
void update_map(QQmlPropertyMap& map, const QVariantHash& values) {
    QVariantHash changed;
    // The contains check matters for a new key whose value is invalid: value() also gives an
    // invalid variant for an absent key, so comparing alone would skip it.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!map.contains(it.key()) || map.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    // One insertion for the whole batch is cheaper than adding keys one at a time.
    if (!changed.isEmpty()) map.insert(changed);
}

// colors() covers the keys of both themes in use, so switching between light and dark changes
// values and not the set of keys.
void ThemeView::refresh_colors() { update_map(*palette_, Theme::instance().colors()); }

// These getters keep no copy, so they are current as soon as the theme has changed.
bool ThemeView::dark() const { return Theme::instance().dark(); }
double ThemeView::scale() const { return Theme::instance().scale(); }
double ThemeView::text_size() const { return Theme::instance().text_size(); }
double ThemeView::mono_text_size() const { return Theme::instance().mono_text_size(); }
double ThemeView::radius() const { return Theme::instance().radius(); }
double ThemeView::radius_large() const { return Theme::instance().radius_large(); }
QString ThemeView::font_family() const { return Theme::instance().font_family(); }
QString ThemeView::mono_family() const { return Theme::instance().mono_family(); }
int ThemeView::animation_ms() const { return Theme::instance().animation_ms(); }

// The kit:: prefix is needed: the member hides the free function of the same name, and without it
// this would call itself. An alpha of 0.5 with opacity 0.5 gives 0.25.
QColor ThemeView::with_opacity(const QColor& color, double opacity) const { return kit::with_opacity(color, opacity); }

// The proxy calls this by name on each read of a missing key, so repeated reads report repeatedly.
// Theme::color answers such a key with transparent instead.
QColor ThemeView::unknown_color(const QString& key) const {
    report_unknown_key("colour", key);
    return QColor(255, 0, 255);
}

}  // namespace kit
