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
    Q_PROPERTY(QFont headline READ headline NOTIFY changed)
    Q_PROPERTY(QFont page_title READ page_title NOTIFY changed)
    Q_PROPERTY(QFont figure READ figure NOTIFY changed)
    Q_PROPERTY(QFont section_title READ section_title NOTIFY changed)
    Q_PROPERTY(QFont block_title READ block_title NOTIFY changed)
    Q_PROPERTY(QFont row_title READ row_title NOTIFY changed)
    Q_PROPERTY(QFont caption_strong READ caption_strong NOTIFY changed)
    Q_PROPERTY(QFont button READ button NOTIFY changed)
    Q_PROPERTY(QFont meta READ meta NOTIFY changed)
    Q_PROPERTY(QFont meta_strong READ meta_strong NOTIFY changed)
    Q_PROPERTY(QFont note READ note NOTIFY changed)
    Q_PROPERTY(QFont overline READ overline NOTIFY changed)
    Q_PROPERTY(QFont badge READ badge NOTIFY changed)
    Q_PROPERTY(QFont initial READ initial NOTIFY changed)
    Q_PROPERTY(QFont weekday READ weekday NOTIFY changed)
    Q_PROPERTY(QFont icon_badge READ icon_badge NOTIFY changed)
    Q_PROPERTY(QFont mono_small READ mono_small NOTIFY changed)
    Q_PROPERTY(QFont mono_badge READ mono_badge NOTIFY changed)
    Q_PROPERTY(QFont mono_badge_strong READ mono_badge_strong NOTIFY changed)
    Q_PROPERTY(QFont mono_meta READ mono_meta NOTIFY changed)
    Q_PROPERTY(QFont chip READ chip NOTIFY changed)
    Q_PROPERTY(QFont lead READ lead NOTIFY changed)
    Q_PROPERTY(QFont panel_title READ panel_title NOTIFY changed)
    Q_PROPERTY(QFont mono_tiny READ mono_tiny NOTIFY changed)
    Q_PROPERTY(QFont mono_lead READ mono_lead NOTIFY changed)
    Q_PROPERTY(QFont composer_title READ composer_title NOTIFY changed)
    Q_PROPERTY(QFont card_title READ card_title NOTIFY changed)
    Q_PROPERTY(QFont row_title_medium READ row_title_medium NOTIFY changed)
    Q_PROPERTY(QFont row_title_strong READ row_title_strong NOTIFY changed)
    Q_PROPERTY(QFont detail READ detail NOTIFY changed)
    Q_PROPERTY(QFont detail_medium READ detail_medium NOTIFY changed)
    Q_PROPERTY(QFont detail_strong READ detail_strong NOTIFY changed)
    Q_PROPERTY(QFont meta_bold READ meta_bold NOTIFY changed)
    Q_PROPERTY(QFont hint READ hint NOTIFY changed)
    Q_PROPERTY(QFont avatar_initial READ avatar_initial NOTIFY changed)
    Q_PROPERTY(QFont board_title READ board_title NOTIFY changed)
    Q_PROPERTY(QFont document_title READ document_title NOTIFY changed)
    Q_PROPERTY(QFont mono_small_strong READ mono_small_strong NOTIFY changed)
    Q_PROPERTY(QFont mono_small_bold READ mono_small_bold NOTIFY changed)
    Q_PROPERTY(QFont mono_figure READ mono_figure NOTIFY changed)
    Q_PROPERTY(QFont stage_title READ stage_title NOTIFY changed)
    Q_PROPERTY(QFont chip_medium READ chip_medium NOTIFY changed)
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
    QFont headline() const;
    QFont page_title() const;
    QFont figure() const;
    QFont section_title() const;
    QFont block_title() const;
    QFont row_title() const;
    QFont caption_strong() const;
    QFont button() const;
    QFont meta() const;
    QFont meta_strong() const;
    QFont note() const;
    QFont overline() const;
    QFont badge() const;
    QFont initial() const;
    QFont weekday() const;
    QFont icon_badge() const;
    QFont mono_small() const;
    QFont mono_badge() const;
    QFont mono_badge_strong() const;
    QFont mono_meta() const;
    QFont chip() const;
    QFont lead() const;
    QFont panel_title() const;
    QFont mono_tiny() const;
    QFont mono_lead() const;
    QFont composer_title() const;
    QFont card_title() const;
    QFont row_title_medium() const;
    QFont row_title_strong() const;
    QFont detail() const;
    QFont detail_medium() const;
    QFont detail_strong() const;
    QFont meta_bold() const;
    QFont hint() const;
    QFont avatar_initial() const;
    QFont board_title() const;
    QFont document_title() const;
    QFont mono_small_strong() const;
    QFont mono_small_bold() const;
    QFont mono_figure() const;
    QFont stage_title() const;
    QFont chip_medium() const;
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
