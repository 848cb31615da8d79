/*
 * Sets up how the program looks and applies each later change. start registers the fonts on a
 * second thread while it loads the themes, applies the preferences and binds the scale keys. The
 * setters store a preference first and then call apply_prefs, which hands the theme mode, scale
 * and low-vision mode to kit::Theme and keeps the last two for ui::scale and ui::low_vision.
 * Appearance follows the theme's changed signal and renews the colours and pictures that QML
 * reads.
 */
#include "appearance.h"

#include <QFile>
#include <QFontDatabase>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "assets.h"
#include "images.h"
#include "kit/keymap.h"
#include "kit/theme.h"
#include "kit/theme_portal.h"
#include "kit/theme_qml.h"
#include "prefs.h"
#include "report.h"
#include "session.h"
#include "settings/general.h"

namespace {
// Both values are written by apply_prefs alone, so they change together with the theme's own
// copies.
float current_scale = 1.0f;
bool current_low_vision = false;

[[noreturn]] void stop(const char* what) {
    report::panic(std::string("could not load ") + what);
}
}  // namespace

float ui::scale() { return current_scale; }
bool ui::low_vision() { return current_low_vision; }

namespace appearance {

float scale_for(std::uint32_t interface_scale, bool low_vision) {
    // 150 in low-vision mode gives 1.5 × 1.25 = 1.875; 300 gives 3.75 there and is cut to 3.0, and
    // 0 is raised to 0.5.
    float s = static_cast<float>(interface_scale) / 100.0f;
    if (low_vision) s *= 1.25f;
    return std::clamp(s, 0.5f, 3.0f);
}

std::uint32_t step_up(std::uint32_t percent) {
    // Relies on scale_steps being in ascending order: the first larger step is the nearest. A
    // value between steps works too: 105 goes to 110.
    for (auto step : scale_steps)
        if (step > percent) return step;
    return percent;
}

std::uint32_t step_down(std::uint32_t percent) {
    // Walks from the largest step down, so the first smaller one is the nearest: 105 goes to 100,
    // and 90 stays 90.
    for (auto it = std::rbegin(scale_steps); it != std::rend(scale_steps); ++it)
        if (*it < percent) return *it;
    return percent;
}

void FontsPending::wait() {
    // get() empties the future, so a second call finds it invalid and returns at once.
    if (registered_.valid() && !registered_.get()) stop("the bundled fonts");
}

void init() { start().wait(); }

FontsPending start() {
    // Registering a bundled font costs milliseconds each, and the first one reads the font
    // configuration; the fonts are registered on a thread of their own (the font database may be
    // used from any thread) while the theme, the desktop's preference and the keys are set up
    // here, and the launch goes on until its first view needs them.
    auto fonts = std::async(std::launch::async, [] {
        // Runs on the second thread. The first refused font ends the loop, and the false has no
        // effect until wait() reads it.
        for (const QString& file : assets::font_files())
            if (QFontDatabase::addApplicationFont(file) < 0) return false;
        return true;
    });

    QFile themes(QStringLiteral(":/vuro/kit/themes/vuro.json"));
    if (!themes.open(QIODevice::ReadOnly)) stop("the Vuro theme");
    auto& theme = kit::Theme::instance();
    if (!theme.load_theme_set(themes.readAll().toStdString())) stop("the Vuro theme");
    theme.use_themes("Vuro Light", "Vuro Dark");
    theme.set_fonts(QStringLiteral("Onest"), QStringLiteral("JetBrains Mono"));
    theme.set_display_family(QStringLiteral("Unbounded"));
    kit::follow_desktop_appearance();

    apply_prefs(prefs::current().theme);

    auto& keymap = kit::Keymap::instance();
    keymap.bind({{"secondary-=", "vuro::ScaleUp", ""},
                 {"secondary-+", "vuro::ScaleUp", ""},
                 {"secondary--", "vuro::ScaleDown", ""},
                 {"secondary-0", "vuro::ScaleReset", ""}});
    keymap.on_global("vuro::ScaleUp", [] { scale_up(); return kit::Dispatch::Handled; });
    keymap.on_global("vuro::ScaleDown", [] { scale_down(); return kit::Dispatch::Handled; });
    keymap.on_global("vuro::ScaleReset", [] { scale_reset(); return kit::Dispatch::Handled; });

    // The future has to reach the caller: the destructor of one made by std::async blocks until
    // its thread ends, so dropping it here would wait for the fonts and lose their result.
    return FontsPending(std::move(fonts));
}

void apply_prefs(const std::string& theme_name) {
    auto& theme = kit::Theme::instance();
    theme.set_mode(theme_name == "dark"    ? kit::Theme::Mode::Dark
                   : theme_name == "light" ? kit::Theme::Mode::Light
                                           : kit::Theme::Mode::System);
    // The argument carries the theme name alone; scale and low-vision mode are read from the
    // stored preferences, so a setter has to store its value before it calls this.
    const prefs::Prefs current = prefs::current();
    current_scale = scale_for(current.interface_scale, current.is_low_vision);
    current_low_vision = current.is_low_vision;
    theme.set_scale(current_scale);
    theme.set_low_vision(current_low_vision);
}

void toggle_theme() {
    // The choice is fixed from here on: a program that followed a dark desktop goes to "light" and
    // no longer follows the desktop.
    const std::string next = kit::Theme::instance().dark() ? "light" : "dark";
    prefs::store_theme(next);
    apply_prefs(next);
}

void set_interface_scale(std::uint32_t percent) {
    prefs::store_interface_scale(percent);
    apply_prefs(prefs::current().theme);
}

void set_low_vision(bool on) {
    prefs::store_low_vision(on);
    apply_prefs(prefs::current().theme);
}

void set_theme(const std::string& theme) {
    prefs::store_theme(theme);
    apply_prefs(theme);
    // The choice follows the account to the user's other devices; anything but light or dark is
    // the desktop's preference there as well.
    if (const session::Session* session = session::Session::global()) {
        sdk::AccountSettingsUpdate update;
        update.theme = theme == "light"  ? sdk::AccountTheme::Light
                       : theme == "dark" ? sdk::AccountTheme::Dark
                                         : sdk::AccountTheme::System;
        general::save_account_settings_in_order(session->api(), std::move(update));
    }
}

std::array<QColor, 4> palette(bool dark) {
    // Takes degrees and percentages, while fromHslF wants fractions from 0 to 1: a hue of 216
    // becomes 0.6.
    auto hsl = [](double h, double s, double l) { return QColor::fromHslF(float(h / 360), float(s / 100), float(l / 100)); };
    if (dark) return {hsl(220, 15, 15.7), hsl(218.6, 14.3, 19.2), hsl(25.0, 100, 66.1), hsl(151.7, 66.4, 58.0)};
    return {hsl(216, 21.7, 95.5), hsl(0, 0, 100), hsl(24.7, 87.1, 45.5), hsl(152.4, 72.9, 33.3)};
}

// The QML engine calls this for its singleton and owns the result, so no parent is set.
Appearance* Appearance::create(QQmlEngine* engine, QJSEngine*) { return new Appearance(engine); }

Appearance::Appearance(QJSEngine* engine, QObject* parent) : QObject(parent), pictures_map_(new QQmlPropertyMap(this)) {
    // The map is a child of this object and is freed with it; the JavaScript collector must not
    // claim it.
    QJSEngine::setObjectOwnership(pictures_map_, QJSEngine::CppOwnership);
    // Fills the map before it is wrapped for QML. This first run emits no signal.
    refresh();
    // The last argument names the invokable method that answers for a missing key, so renaming
    // unknown_picture means changing this text as well.
    pictures_ = kit::checked_map(*engine, pictures_map_, this, "unknown_picture");
    connect(&kit::Theme::instance(), &kit::Theme::changed, this, &Appearance::refresh);
}

void Appearance::refresh() {
    const bool dark = kit::Theme::instance().dark();
    // A theme change that keeps the mode ends here. dark_ starts as false, so without the check
    // for an empty map a start in light mode would return before anything was filled in.
    if (dark_ == dark && !pictures_map_->isEmpty()) return;
    const bool first = pictures_map_->isEmpty();
    dark_ = dark;
    QVariantHash pictures;
    for (const char* kind : {"error_server", "error_lost", "error_forbidden", "error_offline", "empty_done"})
        pictures.insert(QString::fromLatin1(kind), images::themed_image_path(QString::fromLatin1(kind), dark));
    // The pictures of the updating page and the update window.
    for (const char* name : {"mascot_sleeping", "mascot_parcel"})
        pictures.insert(QString::fromLatin1(name),
                        QStringLiteral("qrc:/vuro/images/%1%2.png").arg(QLatin1String(name), dark ? QStringLiteral("_dark") : QString()));
    // pictures is a CONSTANT property, so the same map is updated in place rather than replaced.
    kit::update_map(*pictures_map_, pictures);
    std::array<QColor, 4> colors = palette(dark);
    background_ = colors[0];
    surface_ = colors[1];
    orange_ = colors[2];
    green_ = colors[3];
    if (!first) Q_EMIT changed();
}

QString Appearance::unknown_picture(const QString& key) const {
    kit::report_unknown_key("picture", key);
    return {};
}

// From 100 this stores 110; at 175 the same value is stored and applied again.
void scale_up() { set_interface_scale(step_up(prefs::current().interface_scale)); }
void scale_down() { set_interface_scale(step_down(prefs::current().interface_scale)); }
void scale_reset() { set_interface_scale(100); }

}  // namespace appearance
