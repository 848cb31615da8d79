#pragma once

// What QML reads of the kit's theme, as the singleton Theme (one per engine). Every value is a
// property that notifies when the theme, the mode, the scale, the fonts or low-vision mode
// change, so bindings follow without help:
//
//   color: Theme.colors.background
//   border.color: Theme.colors["input.border"]
//   color: Theme.with_opacity(Theme.colors.ring, 0.5)
//   font: Theme.fonts.heading
//   width: 240 * Theme.scale
//
// Theme.colors holds every key of the theme set; reading a key that is not there reports it
// (report_unknown_key: a warning naming the key, a failure in tests) and gives magenta, so the
// mistake shows.

#include <QColor>
#include <QFont>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantHash>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQmlPropertyMap;

namespace kit {

// The text styles (kit::text_styles) as fonts at the current scale.
class TextStyles : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QFont display READ display NOTIFY changed)
    Q_PROPERTY(QFont title READ title NOTIFY changed)
    Q_PROPERTY(QFont heading READ heading NOTIFY changed)
    Q_PROPERTY(QFont subheading READ subheading NOTIFY changed)
    Q_PROPERTY(QFont body READ body NOTIFY changed)
    Q_PROPERTY(QFont small READ small NOTIFY changed)
    Q_PROPERTY(QFont label READ label NOTIFY changed)
    Q_PROPERTY(QFont caption READ caption NOTIFY changed)
    Q_PROPERTY(QFont tiny READ tiny NOTIFY changed)
    Q_PROPERTY(QFont mono READ mono NOTIFY changed)
    // Line heights of the display styles in logical pixels (Text.FixedHeight).
    Q_PROPERTY(double display_line_height READ display_line_height NOTIFY changed)
    Q_PROPERTY(double title_line_height READ title_line_height NOTIFY changed)

public:
    explicit TextStyles(QObject* parent = nullptr);

    QFont display() const;
    QFont title() const;
    QFont heading() const;
    QFont subheading() const;
    QFont body() const;
    QFont small() const;
    QFont label() const;
    QFont caption() const;
    QFont tiny() const;
    QFont mono() const;
    double display_line_height() const;
    double title_line_height() const;

Q_SIGNALS:
    void changed();
};

class ThemeView final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QJSValue colors READ colors CONSTANT)
    Q_PROPERTY(kit::TextStyles* fonts READ fonts CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double text_size READ text_size NOTIFY changed)
    Q_PROPERTY(double mono_text_size READ mono_text_size NOTIFY changed)
    Q_PROPERTY(double radius READ radius NOTIFY changed)
    Q_PROPERTY(double radius_large READ radius_large NOTIFY changed)
    Q_PROPERTY(QString font_family READ font_family NOTIFY changed)
    Q_PROPERTY(QString mono_family READ mono_family NOTIFY changed)
    Q_PROPERTY(int animation_ms READ animation_ms NOTIFY changed)

public:
    static ThemeView* create(QQmlEngine* engine, QJSEngine*);
    explicit ThemeView(QJSEngine* engine, QObject* parent = nullptr);

    QJSValue colors() const { return colors_; }
    TextStyles* fonts() const { return fonts_; }
    bool dark() const;
    double scale() const;
    double text_size() const;
    double mono_text_size() const;
    double radius() const;
    double radius_large() const;
    QString font_family() const;
    QString mono_family() const;
    int animation_ms() const;

    // The colour with its opacity multiplied by `opacity` (0..1).
    Q_INVOKABLE QColor with_opacity(const QColor& color, double opacity) const;
    // What Theme.colors gives for a key it does not have: reported, then magenta.
    Q_INVOKABLE QColor unknown_color(const QString& key) const;

Q_SIGNALS:
    void changed();

private:
    void refresh_colors();

    QQmlPropertyMap* palette_;
    TextStyles* fonts_;
    QJSValue colors_;
};

// A read-only view of a QQmlPropertyMap for QML: reading a key the map has gives its value (and
// ties a binding to it); reading any other text key calls `unknown` with the key and gives what
// it returns. `engine` makes the JavaScript value.
QJSValue checked_map(QJSEngine& engine, QObject* map, QObject* reporter, const char* unknown);
// Puts the values into the map, only those that differ, so bindings of the others stay as they are.
void update_map(QQmlPropertyMap& map, const QVariantHash& values);

}  // namespace kit
