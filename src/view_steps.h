#pragma once

// The style steps of a few shared animations: each turns the eased progress p (0 to 1) into the
// style of the animated element. Lengths are logical pixels × the interface scale. Views bind to
// them through the QML singleton ViewSteps:
//
//   NumberAnimation on t { from: 0; to: 1; duration: ViewSteps.progress_slide_ms; loops: Animation.Infinite }
//   x: ViewSteps.sliding_bar_left(t, Kit.Theme.scale)

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace view_steps {

// Who uses a step: the element id (or its beginning), the duration and whether it repeats
// without end. All of them run with linear timing.
struct Timing {
    std::string_view id;
    std::chrono::milliseconds duration;
    bool repeats;
};

// A card the user just created on a board column (id "fresh-" and the card).
inline constexpr Timing fresh_card_timing{"fresh-", std::chrono::milliseconds(280), false};
// The task composer opening (id "composer-" and the composer).
inline constexpr Timing composer_open_timing{"composer-", std::chrono::milliseconds(220), false};
// The task composer closing (id "composer-closing-" and the composer).
inline constexpr Timing composer_closing_timing{"composer-closing-", std::chrono::milliseconds(160), false};
// The bar of the server-updating page.
inline constexpr Timing progress_slide_timing{"progress-slide", std::chrono::milliseconds(1600), true};

struct FreshCard {
    double max_height;
    double bottom_margin;
    double opacity;
};

// Grows from nothing to at most 180 high with an 8 margin below, fading in.
FreshCard fresh_card(double p, double scale);
double fade_in(double p);
double fade_out(double p);
// The bar's left edge: from 90 before the track's start to 240 past it, so it enters and
// leaves the 240-wide track completely.
double sliding_bar_left(double p, double scale);

// The steps for QML. Pass Kit.Theme.scale so that a binding follows scale changes.
class ViewSteps final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int fresh_card_ms READ fresh_card_ms CONSTANT)
    Q_PROPERTY(int composer_open_ms READ composer_open_ms CONSTANT)
    Q_PROPERTY(int composer_closing_ms READ composer_closing_ms CONSTANT)
    Q_PROPERTY(int progress_slide_ms READ progress_slide_ms CONSTANT)

public:
    static ViewSteps* create(QQmlEngine*, QJSEngine*);

    static int fresh_card_ms() { return int(view_steps::fresh_card_timing.duration.count()); }
    static int composer_open_ms() { return int(view_steps::composer_open_timing.duration.count()); }
    static int composer_closing_ms() { return int(view_steps::composer_closing_timing.duration.count()); }
    static int progress_slide_ms() { return int(view_steps::progress_slide_timing.duration.count()); }

    Q_INVOKABLE double fresh_card_max_height(double p, double scale) const;
    Q_INVOKABLE double fresh_card_bottom_margin(double p, double scale) const;
    Q_INVOKABLE double fresh_card_opacity(double p) const;
    Q_INVOKABLE double fade_in(double p) const { return view_steps::fade_in(p); }
    Q_INVOKABLE double fade_out(double p) const { return view_steps::fade_out(p); }
    Q_INVOKABLE double sliding_bar_left(double p, double scale) const {
        return view_steps::sliding_bar_left(p, scale);
    }

private:
    ViewSteps() = default;
};

}  // namespace view_steps
