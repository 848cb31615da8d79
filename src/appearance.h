#pragma once

// How the program looks: the built-in fonts, the Vuro themes in the kit, the theme choice, the
// interface scale and low-vision mode, and the scale actions with their keys.
//
//   appearance::init();                  at launch, after the kit and before the main window
//   appearance::set_interface_scale(110); stores the preference and applies it

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <string>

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

// Fonts, themes, preferences, keys and actions. Stops the program when the built-in fonts or
// themes are refused (they are part of the program, so it is damaged).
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

// What QML reads of the appearance: the fixed palette and the mascot pictures.
class Appearance final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // 0 tinted background, 1 card surface, 2 orange accent, 3 green accent.
    Q_INVOKABLE QColor palette_color(int index, bool dark) const;
    // "qrc:" address of a mascot picture kind, the dark variant in the dark theme.
    Q_INVOKABLE QString mascot(const QString& kind, bool dark) const;
};

void scale_up();
void scale_down();
void scale_reset();

}  // namespace appearance
