#pragma once

// The kit's theme: the colours of the light and dark themes of a theme set, the mode in use, the
// base sizes that follow the interface scale and the text styles. QML reads it through the
// singleton Theme (kit/theme_qml.h), whose values are bindable properties:
//
//   color: Theme.colors["muted.foreground"]
//   font: Theme.fonts.small
//
// Colours in a theme set are "#RRGGBB", "#RRGGBBAA", a palette name ("green-600", "white") or a
// palette name with an opacity in percent ("neutral-200/60"). The kit starts with its own theme
// set (kit/themes/vuro.json) in use, so every key that views name has a colour from the start.
//
// A colour or text key that does not exist is a mistake in the program: it is reported with
// report_unknown_key (a warning naming the key), and tests fail on it.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Reports a key that names nothing ("colour", "text", "picture"): a warning
// `unknown <what> key "<key>"`, then the observer, when one is set (tests set one that fails the
// running test).
void report_unknown_key(std::string_view what, const QString& key);
using UnknownKeyObserver = void (*)(const QString& warning);
// Sets the observer; the previous one comes back.
UnknownKeyObserver set_unknown_key_observer(UnknownKeyObserver observer);

// A text style of the theme: the family, the size in logical pixels at scale 1, the weight and
// the line height (0: the font's own).
struct TextStyle {
    std::string_view name;
    bool display = false;  // the display family instead of the text family
    bool mono = false;     // the monospace family
    double size = 16;
    QFont::Weight weight = QFont::Normal;
    double line_height = 0;
};

// A colour text of a theme set; nothing when it is not one.
std::optional<QColor> parse_color(std::string_view text);

// The colour with its alpha multiplied by `opacity` (0 to 1).
QColor with_opacity(QColor color, double opacity);

struct ThemeColors {
    std::string name;
    bool dark = false;
    std::map<std::string, QColor> colors;
};

// The text styles every view uses, by name: display and title (the display family, bold), heading
// and subheading (semibold), body (1 rem), small (0.875 rem), label (0.875 rem, medium), caption
// (0.8125 rem), tiny (0.75 rem, medium) and mono (the monospace family, 13 px); then the roles of
// the shell's pages, rows and badges (page_title in the display family, figure, section_title,
// row_title, meta, overline, badge, weekday, mono_small, chip, lead, panel_title, …) and of the
// board, its cards and the task panel (board_title in the display family, card_title, detail, hint,
// mono_figure, …), each with its own size and weight.
const std::vector<TextStyle>& text_styles();

class Theme final : public QObject {
    Q_OBJECT

public:
    enum class Mode { Light, Dark, System };

    static Theme& instance();

    // Loads a theme set (JSON text) into the registry; false when it is not a valid set, and
    // then nothing changes.
    bool load_theme_set(std::string_view json);
    // A loaded theme by name.
    const ThemeColors* find(const std::string& name) const;
    // The themes used in light and dark mode; a name not loaded leaves the previous one.
    void use_themes(const std::string& light, const std::string& dark);

    // Light, dark, or the desktop's preference (read through the portal when set).
    void set_mode(Mode mode);
    Mode mode() const { return mode_; }
    // The desktop's preference as last read; tests set it.
    void set_desktop_dark(bool dark);
    bool dark() const;

    // Base sizes: text 16 × s, monospace 13 × s, corners 10 × s and 16 × s.
    void set_scale(double scale);
    void set_low_vision(bool on);
    bool low_vision() const { return low_vision_; }
    void set_fonts(QString family, QString mono_family);
    // The family of display text (titles of pages and windows).
    void set_display_family(QString family);

    int revision() const { return revision_; }
    double scale() const { return scale_; }
    double text_size() const { return 16 * scale_; }
    double mono_text_size() const { return 13 * scale_; }
    double radius() const { return 10 * scale_; }
    double radius_large() const { return 16 * scale_; }
    QString font_family() const { return font_family_; }
    QString mono_family() const { return mono_family_; }
    int animation_ms() const { return low_vision_ ? 0 : 250; }

    // The colour of a key in the current theme, high-contrast in low-vision mode for text and
    // borders. A key of neither theme is reported (report_unknown_key) and comes back
    // transparent; a key only the other theme has takes that theme's colour.
    QColor color(const QString& key) const;
    // Whether either theme in use has the key.
    bool has_color(const QString& key) const;
    // Every key of the two themes in use with its current colour.
    QVariantHash colors() const;
    // A text style by name (text_styles) at the current scale and fonts; the body style, reported,
    // for a name that is none.
    QFont font(std::string_view style) const;
    // Its line height in logical pixels, 0 for the font's own.
    double line_height(std::string_view style) const;

Q_SIGNALS:
    // Just before `changed`: the QML engines sweep their garbage here (ThemeView).
    void about_to_change();
    void changed();

private:
    Theme();
    void bump();
    const ThemeColors* current() const;
    const ThemeColors* other() const;

    std::map<std::string, ThemeColors> themes_;
    std::string light_;
    std::string dark_;
    Mode mode_ = Mode::System;
    bool desktop_dark_ = false;
    bool low_vision_ = false;
    double scale_ = 1.0;
    QString font_family_ = QStringLiteral("Onest");
    QString mono_family_ = QStringLiteral("JetBrains Mono");
    QString display_family_ = QStringLiteral("Unbounded");
    int revision_ = 0;
};

}  // namespace kit
