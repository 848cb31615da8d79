/*
 * Gives QML the settings of this installation as properties that read the preferences and the rail
 * on each request. A setter passes the value on and then signals the change, upon which bound
 * properties are read again; signalling first would show the old value. Language changes and the
 * rail's own toggling raise the same signal.
 */
#include "settings/app_section.h"

#include <cmath>

#include "app_info.h"
#include "appearance.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "prefs.h"
#include "shell/rail.h"

namespace settings {

namespace {

struct Width {
    int px;
    const char* name;
};
// Ascending order matters: 600 is 80 away from both 520 and 680, and the first one found wins.
constexpr Width widths[] = {{520, "narrow"}, {680, "medium"}, {900, "wide"}};

}  // namespace

int nearest_panel_width(double width) {
    int best = widths[0].px;
    for (const auto& candidate : widths) {
        // Strictly nearer only: a tie keeps the smaller width found first.
        if (std::abs(candidate.px - width) < std::abs(best - width)) best = candidate.px;
    }
    return best;
}

// services_ is declared first and so initialised first; rail_ and storage_ read from it because
// the parameter has been moved from by then.
AppSection::AppSection(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), rail_(services_.rail), storage_(services_.cache, this) {
    i18n::on_language_changed(this, [this] { Q_EMIT changed(); });
    // The rail tells of every animation step; the switch follows only the setting.
    if (rail_) {
        // The lambda remembers the last state it signalled, hence mutable. When the rail
        // collapses, the first step that reports it as collapsed signals and the remaining steps
        // return early.
        connect(rail_, &shell::Rail::changed, this, [this, shown = rail_->expanded()]() mutable {
            if (!rail_ || rail_->expanded() == shown) return;
            shown = rail_->expanded();
            Q_EMIT changed();
        });
    }
}

int AppSection::scale() const { return int(prefs::current().interface_scale); }

QVariantList AppSection::scale_options() const {
    QVariantList out;
    for (const int percent : {90, 100, 110, 125, 150, 175}) {
        out.append(QVariantMap{{QStringLiteral("value"), percent},
                               {QStringLiteral("label"), QString::number(percent) + QLatin1Char('%')}});
    }
    return out;
}

bool AppSection::low_vision() const { return prefs::current().is_low_vision; }

bool AppSection::sidebar_expanded() const { return rail_ && rail_->expanded(); }

// A stored width may be none of the offered ones; 700 reads as 680, so one option always matches.
int AppSection::panel_width() const { return nearest_panel_width(prefs::current().task_panel_width); }

QVariantList AppSection::width_options() const {
    QVariantList out;
    for (const auto& width : widths) {
        out.append(QVariantMap{
            {QStringLiteral("value"), width.px},
            {QStringLiteral("label"), QString::fromStdString(i18n::translate(std::string("settings.widths.") + width.name))}});
    }
    return out;
}

bool AppSection::opens_full() const { return prefs::current().opens_tasks_full; }

QString AppSection::version() const {
    return QString::fromUtf8(app_info::version.data(), qsizetype(app_info::version.size()));
}

void AppSection::choose_scale(int percent) {
    // Tested before the cast to unsigned, where -1 would become 4294967295.
    if (percent <= 0) return;
    appearance::set_interface_scale(std::uint32_t(percent));
    Q_EMIT changed();
}

void AppSection::set_low_vision(bool on) {
    appearance::set_low_vision(on);
    Q_EMIT changed();
}

void AppSection::set_sidebar_expanded(bool on) {
    if (rail_) rail_->set_expanded(on);
    // Sent without a rail too, so a switch flipped by the user reads its value again and falls
    // back to off.
    Q_EMIT changed();
}

void AppSection::choose_panel_width(int width) {
    prefs::set_task_panel_width(width);
    Q_EMIT changed();
}

void AppSection::set_opens_full(bool on) {
    prefs::set_opens_tasks_full(on);
    Q_EMIT changed();
}

void AppSection::sign_out() {
    // Calling an empty std::function would throw, so without a callback nothing happens.
    if (services_.sign_out) services_.sign_out();
}

}  // namespace settings
