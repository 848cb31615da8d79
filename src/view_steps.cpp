/*
 * Computes the animation styles in plain functions of p, which the QML singleton's methods forward
 * to.
 */
#include "view_steps.h"

#include <QQmlEngine>

namespace view_steps {

FreshCard fresh_card(double p, double scale) { return {180.0 * p * scale, 8.0 * p * scale, p}; }

double fade_in(double p) { return p; }

double fade_out(double p) { return 1.0 - p; }

// At scale 1, p = 0 gives -90, p = 0.5 gives 75 and p = 1 gives 240.
double sliding_bar_left(double p, double scale) { return (330.0 * p - 90.0) * scale; }

ViewSteps* ViewSteps::create(QQmlEngine*, QJSEngine*) {
    static ViewSteps* steps = new ViewSteps;
    // The static pointer is handed out again on a later call, so the engine must not delete the
    // object.
    QQmlEngine::setObjectOwnership(steps, QQmlEngine::CppOwnership);
    return steps;
}

double ViewSteps::fresh_card_max_height(double p, double scale) const {
    return view_steps::fresh_card(p, scale).max_height;
}

double ViewSteps::fresh_card_bottom_margin(double p, double scale) const {
    return view_steps::fresh_card(p, scale).bottom_margin;
}

double ViewSteps::fresh_card_opacity(double p) const { return view_steps::fresh_card(p, 1.0).opacity; }

}  // namespace view_steps
