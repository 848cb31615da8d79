/*
 * Edits a start and an end date, each with an optional time, through one calendar and one time
 * input that serve whichever side is selected. User edits end in a new value that is emitted as
 * edited, after which sync_inputs rebuilds what the inputs show. Values set from outside take the
 * same path without the edited signal. Rebuilding everything from the value and the side keeps the
 * calendar, time text and presets in agreement.
 */
#include "task/schedule_field.h"

#include <QVariantMap>

#include "i18n.h"
#include "i18n_signal.h"

namespace schedule {

namespace {

const kit::RecordRoles<PresetRow>& preset_roles() {
    static const kit::RecordRoles<PresetRow> roles = {
        kit::role("label", &PresetRow::label),
        kit::role("date", &PresetRow::date),
    };
    return roles;
}

}  // namespace

// The calendar's initialiser already calls today(), so today_ has to stay declared before
// calendar_ in the class.
ScheduleField::ScheduleField(std::function<QDate()> today, QObject* parent)
    : QObject(parent), today_(std::move(today)), calendar_(this->today(), this), presets_(preset_roles()) {
    calendar_.set_locale(QString::fromStdString(i18n::current_locale()));
    connect(&calendar_, &kit::DatePicker::picked, this, &ScheduleField::pick_date);
    // The calendar's names, the presets' labels and the day count follow the interface language.
    i18n::on_language_changed(this, [this] {
        calendar_.set_locale(QString::fromStdString(i18n::current_locale()));
        sync_inputs();
    });
    sync_inputs();
}

QDate ScheduleField::today() const { return today_ ? today_() : QDate::currentDate(); }

std::optional<QDate>& ScheduleField::date_of(ScheduleSide side) {
    return side == ScheduleSide::Start ? value_.start_date : value_.end_date;
}

std::optional<std::string>& ScheduleField::time_of(ScheduleSide side) {
    return side == ScheduleSide::Start ? value_.start_time : value_.end_time;
}

QString ScheduleField::start_text() const {
    if (!value_.start_date) return {};
    return QString::fromStdString(date_with_time(*value_.start_date, value_.start_time));
}

QString ScheduleField::end_text() const {
    if (!value_.end_date) return {};
    return QString::fromStdString(date_with_time(*value_.end_date, value_.end_time));
}

bool ScheduleField::side_has_date() const {
    return (side_ == ScheduleSide::Start ? value_.start_date : value_.end_date).has_value();
}

QString ScheduleField::day_count_text() const {
    const auto count = day_count(value_);
    if (!count) return {};
    return QString::fromStdString(i18n::translate_with("task.schedule_days", {{"count", std::to_string(*count)}}));
}

void ScheduleField::set_value(const Schedule& value) {
    if (value == value_) return;
    // When an empty field receives a value with an end but no start, editing opens on the end, the
    // side that has something to show.
    if (is_empty(value_) && value.end_date && !value.start_date) side_ = ScheduleSide::End;
    value_ = value;
    sync_inputs();
}

void ScheduleField::select_side(int side) {
    side_ = side == int(ScheduleSide::End) ? ScheduleSide::End : ScheduleSide::Start;
    sync_inputs();
}

void ScheduleField::pick_date(QDate day) {
    if (!day.isValid()) return;
    const ScheduleSide picked = side_;
    const auto time = time_of(picked);
    // The side moves on before apply so that its sync_inputs already shows the end; the picked day
    // still goes to the side remembered above.
    if (picked == ScheduleSide::Start && !value_.end_date) side_ = ScheduleSide::End;
    apply(picked, day, time);
}

void ScheduleField::pick_preset(int index) {
    const auto all = schedule::presets(today());
    if (index < 0 || std::size_t(index) >= all.size()) return;
    // Presets go past the calendar's refused days: an end before the start is allowed here and
    // shows as a day count of zero or less.
    pick_date(all[std::size_t(index)].date);
}

void ScheduleField::commit_time(const QString& typed) {
    const QString text = typed.trimmed();
    std::optional<std::string> result;
    if (!text.isEmpty()) {
        result = parse_time(text.toStdString());
        if (!result) {
            // Text that is no time is discarded: syncing puts the stored time back and nothing is
            // reported.
            sync_inputs();
            return;
        }
    }
    // A time needs a date to belong to, so one typed on a side without a date is dropped.
    const auto date = date_of(side_);
    if (!date) {
        sync_inputs();
        return;
    }
    // Leaving the input without a change must not report an edit.
    if (result == time_of(side_)) {
        sync_inputs();
        return;
    }
    apply(side_, date, result);
}

void ScheduleField::clear_side(int side) {
    side_ = side == int(ScheduleSide::End) ? ScheduleSide::End : ScheduleSide::Start;
    apply(side_, std::nullopt, std::nullopt);
}

void ScheduleField::clear_all() {
    value_ = Schedule{};
    side_ = ScheduleSide::Start;
    Q_EMIT edited(value_);
    sync_inputs();
}

void ScheduleField::apply(ScheduleSide side, std::optional<QDate> date, std::optional<std::string> time) {
    // Keeps the rule that a side without a date has no time.
    if (!date) time.reset();
    date_of(side) = date;
    time_of(side) = std::move(time);
    Q_EMIT edited(value_);
    sync_inputs();
}

void ScheduleField::sync_inputs() {
    calendar_.set_selected(side_ == ScheduleSide::Start ? value_.start_date : value_.end_date);
    // The rule holds copies of the value and side, so it has to be installed again after each
    // change to either.
    calendar_.set_disabled_rule([value = value_, side = side_](QDate day) { return is_day_disabled(day, value, side); });
    const auto& time = side_ == ScheduleSide::Start ? value_.start_time : value_.end_time;
    time_text_ = time ? QString::fromStdString(*time) : QString();
    std::vector<PresetRow> presets;
    int position = 0;
    for (const auto& preset : schedule::presets(today())) {
        presets.push_back({position++, QString::fromStdString(i18n::translate(preset.label_key)),
                           kit::iso_text(preset.date)});
    }
    presets_.replace(std::move(presets));
    Q_EMIT changed();
}

}  // namespace schedule
