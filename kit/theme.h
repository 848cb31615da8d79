#pragma once

// The kit's theme: the colours of the light and dark themes of a theme set, the mode in use, and
// the base sizes that follow the interface scale. QML reads it as the singleton Theme:
//
//   color: Theme.color("muted.foreground", Theme.revision)
//   font.pixelSize: Theme.text_size * 0.875
//
// Colours in a theme set are "#RRGGBB", "#RRGGBBAA", a palette name ("green-600", "white") or a
// palette name with an opacity in percent ("neutral-200/60").

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace kit {

// A colour text of a theme set; nothing when it is not one.
std::optional<QColor> parse_color(std::string_view text);

struct ThemeColors {
    std::string name;
    bool dark = false;
    std::map<std::string, QColor> colors;
};

class Theme final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double text_size READ text_size NOTIFY changed)
    Q_PROPERTY(double mono_text_size READ mono_text_size NOTIFY changed)
    Q_PROPERTY(double radius READ radius NOTIFY changed)
    Q_PROPERTY(double radius_large READ radius_large NOTIFY changed)
    Q_PROPERTY(QString font_family READ font_family NOTIFY changed)
    Q_PROPERTY(QString mono_family READ mono_family NOTIFY changed)
    Q_PROPERTY(int animation_ms READ animation_ms NOTIFY changed)

public:
    enum class Mode { Light, Dark, System };

    static Theme& instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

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
    // borders; transparent for an unknown key. `depends_on` only ties a binding to revision.
    Q_INVOKABLE QColor color(const QString& key, const QVariant& depends_on = {}) const;
    // A palette or theme colour with an opacity (0..1).
    Q_INVOKABLE QColor with_opacity(const QString& key, double opacity, const QVariant& depends_on = {}) const;

Q_SIGNALS:
    void changed();

private:
    Theme() = default;
    void bump();

    std::map<std::string, ThemeColors> themes_;
    std::string light_;
    std::string dark_;
    Mode mode_ = Mode::System;
    bool desktop_dark_ = false;
    bool low_vision_ = false;
    double scale_ = 1.0;
    QString font_family_ = QStringLiteral("Onest");
    QString mono_family_ = QStringLiteral("JetBrains Mono");
    int revision_ = 0;
};

// The desktop's light or dark preference from the XDG desktop portal (org.freedesktop.appearance
// color-scheme: 1 dark, 2 light, 0 none); light when there is no portal or no preference.
bool desktop_prefers_dark();

}  // namespace kit
