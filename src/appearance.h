#pragma once

// How the program looks: the built-in fonts, the Vuro themes in the kit, the theme choice, the
// interface scale and low-vision mode, and the scale actions with their keys.
//
//   appearance::init();                  after the kit and before the first view
//   auto fonts = appearance::start();    at launch: the fonts register while the program sets
//   …                                    up the rest, and
//   fonts.wait();                        comes before the main window is made
//   appearance::set_interface_scale(110); stores the preference and applies it

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <future>
#include <string>

class QJSEngine;
class QQmlEngine;
class QQmlPropertyMap;

namespace ui {
// The interface scale views multiply their sizes by; 1.0 before the first application.
float scale();
// Low-vision mode as last applied.
bool low_vision();
}  // namespace ui

namespace appearance {

inline constexpr std::uint32_t scale_steps[] = {90, 100, 110, 125, 150, 175};

// interface_scale / 100, × 1.25 in low-vision mode, kept between 0.5 and 3.0.
float scale_for(std::uint32_t interface_scale, bool low_vision);
// The next scale step up or down from a percentage; the same value at either end.
std::uint32_t step_up(std::uint32_t percent);
std::uint32_t step_down(std::uint32_t percent);

// The bundled fonts, registering on a thread of their own.
class FontsPending {
public:
    explicit FontsPending(std::future<bool> registered) : registered_(std::move(registered)) {}
    // Blocks until every font is registered; stops the program when one was refused. Once.
    void wait();

private:
    std::future<bool> registered_;
};

// Themes, preferences, keys and actions, with the fonts still registering: wait for them before
// any text is laid out. Stops the program when the built-in themes are refused (they are part of
// the program, so it is damaged).
[[nodiscard]] FontsPending start();
// start() and the wait for the fonts.
void init();
// "light", "dark", anything else follows the desktop; then the scale and low-vision mode of
// the current preferences.
void apply_prefs(const std::string& theme);
// The rail's switch: the opposite of the mode in use, stored and applied.
void toggle_theme();

// Store the preference, then apply.
void set_interface_scale(std::uint32_t percent);
void set_low_vision(bool on);
void set_theme(const std::string& theme);

// The program's four fixed colours for a mode: a tinted background, a card surface, an orange
// accent and a green accent.
std::array<QColor, 4> palette(bool dark);

// What QML reads of the appearance (one per engine), following the theme's mode: the four fixed
// colours and the pictures by name, the dark variants in the dark theme.
//
//   color: Appearance.green
//   source: Appearance.pictures["mascot_sleeping"]
//   source: Appearance.pictures[root.kind]      a mascot kind: error_server, error_lost,
//                                               error_forbidden, error_offline, empty_done
//
// A picture name that is not there is reported (kit::report_unknown_key) and gives no address.
class Appearance final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QJSValue pictures READ pictures CONSTANT)
public:
    static Appearance* create(QQmlEngine* engine, QJSEngine*);
    explicit Appearance(QJSEngine* engine, QObject* parent = nullptr);

    QColor background() const { return background_; }
    QColor surface() const { return surface_; }
    QColor orange() const { return orange_; }
    QColor green() const { return green_; }
    QJSValue pictures() const { return pictures_; }

    Q_INVOKABLE QString unknown_picture(const QString& key) const;

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QQmlPropertyMap* pictures_map_;
    QJSValue pictures_;
    bool dark_ = false;
    QColor background_, surface_, orange_, green_;
};

void scale_up();
void scale_down();
void scale_reset();

}  // namespace appearance
