#pragma once

// The editor of a task's dates inside the dates popover: two sides (start, end) each with a
// date and an optional time, a calendar, a time input, presets and a day count. Every edit is
// reported at once as the complete new value (`edited`); values loaded from the task never are.
//
//   ScheduleField field;
//   connect(&field, &ScheduleField::edited, detail, &TaskDetail::set_schedule);
//   field.set_value(schedule::from_task(...));     after every change of the task

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "board/card/schedule_text.h"
#include "kit/date_picker.h"
#include "kit/record_list_model.h"

namespace schedule {

// One preset button of the field, keyed by its place in the presets.
struct PresetRow {
    int position = 0;
    QString label;
    QString date;  // YYYY-MM-DD
    bool operator==(const PresetRow&) const = default;
};

class ScheduleField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    Q_PROPERTY(int side READ side_number NOTIFY changed)
    Q_PROPERTY(kit::DatePicker* calendar READ calendar CONSTANT)
    Q_PROPERTY(QString time_text READ time_text NOTIFY changed)
    Q_PROPERTY(bool has_start READ has_start NOTIFY changed)
    Q_PROPERTY(bool has_end READ has_end NOTIFY changed)
    Q_PROPERTY(QString start_text READ start_text NOTIFY changed)
    Q_PROPERTY(QString end_text READ end_text NOTIFY changed)
    Q_PROPERTY(bool side_has_date READ side_has_date NOTIFY changed)
    Q_PROPERTY(bool has_any_date READ has_any_date NOTIFY changed)
    Q_PROPERTY(QString day_count_text READ day_count_text NOTIFY changed)
    // The presets in order (roles: label, date, disabled); a pick that refuses other days
    // changes only the rows whose state changed.
    Q_PROPERTY(kit::RecordListModelBase* presets READ preset_model CONSTANT)

public:
    // `today` is asked at every use (the local date unless a test gives its own).
    explicit ScheduleField(std::function<QDate()> today = {}, QObject* parent = nullptr);

    const Schedule& value() const { return value_; }
    ScheduleSide side() const { return side_; }
    int side_number() const { return int(side_); }
    kit::DatePicker* calendar() { return &calendar_; }
    QString time_text() const { return time_text_; }
    bool has_start() const { return value_.start_date.has_value(); }
    bool has_end() const { return value_.end_date.has_value(); }
    QString start_text() const;
    QString end_text() const;
    bool side_has_date() const;
    bool has_any_date() const { return has_start() || has_end(); }
    QString day_count_text() const;
    kit::RecordListModelBase* preset_model() { return &presets_; }
    const std::vector<PresetRow>& presets() const { return presets_.records(); }

    // Loads a value from outside; emits nothing. An equal value changes nothing.
    void set_value(const Schedule& value);

    Q_INVOKABLE void select_side(int side);
    // A day from the calendar or a preset: sets the editing side (keeping its time); after a
    // start is picked with no end yet, the end is edited next.
    void pick_date(QDate day);
    Q_INVOKABLE void pick_preset(int index);
    // Enter or focus loss in the time input.
    Q_INVOKABLE void commit_time(const QString& typed);
    Q_INVOKABLE void clear_side(int side);
    Q_INVOKABLE void clear_all();

Q_SIGNALS:
    // A change made in the field, with all four values after it.
    void edited(const schedule::Schedule& value);
    void changed();

private:
    void apply(ScheduleSide side, std::optional<QDate> date, std::optional<std::string> time);
    void sync_inputs();
    QDate today() const;
    std::optional<QDate>& date_of(ScheduleSide side);
    std::optional<std::string>& time_of(ScheduleSide side);

    std::function<QDate()> today_;
    Schedule value_;
    ScheduleSide side_ = ScheduleSide::Start;
    QString time_text_;
    kit::DatePicker calendar_;
    kit::RecordListModel<PresetRow, &PresetRow::position> presets_;
};

}  // namespace schedule

Q_DECLARE_METATYPE(schedule::Schedule)
