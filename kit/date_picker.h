#pragma once

// The state of a month calendar: the month on show, the selected day (optional), today, the
// keyboard cursor, and which days may not be picked. It is the model of DatePicker.qml, which
// draws its 42 rows (six weeks from Monday) and forwards clicks and keys to it; C++ owners (a
// dates field) keep one, set its selection and disabled-day rule, and listen to `picked`.
//
//   picker.set_disabled_rule([start](QDate day) { return day < start; });
//   connect(&picker, &kit::DatePicker::picked, field, &Field::pick_date);
//
// Dates cross into QML as "YYYY-MM-DD" text: a QDate turned into a JavaScript Date carries a time
// of day and a zone, and may come back as the day before.

#include <QAbstractListModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string_view>

namespace kit {

// Month and weekday names of our own tables: Russian for a locale beginning with "ru", English
// otherwise. Months 1..12 (Russian in the nominative, as a heading names the month); weekdays
// 1 (Monday) .. 7 (Sunday), two letters. Empty for a number out of range.
QString month_name(std::string_view locale, int month);
// The month as it follows a day number: "December" / "декабря" (Russian genitive).
QString month_name_after_day(std::string_view locale, int month);
// A short day and month, as the C library's "%b" abbreviates months: "Dec 16" / "16 дек".
// Empty for an invalid date.
QString short_date(QDate date, std::string_view locale);
QString weekday_short_name(std::string_view locale, int weekday);
// The weekday as the C library's "%a" abbreviates it: "Mon" / "Пн" (the Russian names are the
// calendar's own). Weekdays 1 (Monday) .. 7 (Sunday); empty out of range.
QString weekday_abbreviation(std::string_view locale, int weekday);

// "2026-12-16"; empty for an invalid date.
QString iso_text(QDate date);
// Exactly "YYYY-MM-DD" naming a real day; nothing otherwise.
std::optional<QDate> parse_iso_date(const QString& text);

class DatePicker : public QAbstractListModel {
    Q_OBJECT
    // The QML view is DatePicker.qml; this is its state.
    QML_NAMED_ELEMENT(DatePickerModel)
    Q_PROPERTY(QString locale READ locale WRITE set_locale NOTIFY locale_changed)
    Q_PROPERTY(int year READ year NOTIFY month_changed)
    Q_PROPERTY(int month READ month NOTIFY month_changed)
    Q_PROPERTY(QString heading READ heading NOTIFY month_changed)
    Q_PROPERTY(QStringList weekday_names READ weekday_names NOTIFY locale_changed)
    Q_PROPERTY(QString selected READ selected_text WRITE set_selected_text NOTIFY selection_changed)
    Q_PROPERTY(QString today READ today_text NOTIFY today_changed)
    Q_PROPERTY(QString cursor READ cursor_text NOTIFY cursor_changed)
    Q_PROPERTY(QString minimum READ minimum_text WRITE set_minimum_text NOTIFY limits_changed)
    Q_PROPERTY(QString maximum READ maximum_text WRITE set_maximum_text NOTIFY limits_changed)
    Q_PROPERTY(bool can_show_previous READ can_show_previous NOTIFY month_changed)
    Q_PROPERTY(bool can_show_next READ can_show_next NOTIFY month_changed)

public:
    static constexpr int rows = 6;
    static constexpr int days_per_row = 7;
    static constexpr int cell_count = rows * days_per_row;

    enum Role {
        DateRole = Qt::UserRole + 1,  // "YYYY-MM-DD"
        DayRole,                      // day of the month
        OutsideRole,                  // in the previous or next month
        TodayRole,
        SelectedRole,
        DisabledRole,
        CursorRole,                   // where the keyboard is
    };

    using DisabledRule = std::function<bool(QDate)>;

    // Shows the month of `today` (the local date unless given).
    explicit DatePicker(QObject* parent = nullptr);
    DatePicker(QDate today, QObject* parent);

    QString locale() const { return locale_; }
    void set_locale(const QString& locale);

    QDate shown_month() const { return shown_; }  // the first day of the month
    int year() const { return shown_.year(); }
    int month() const { return shown_.month(); }
    QString heading() const;  // "December 2026", "Декабрь 2026"
    QStringList weekday_names() const;

    // The day of a cell (0..41): the Monday on or before the first of the month, then on.
    QDate day_at(int cell) const;
    // The cell of a day in the grid on show; -1 when it is not there.
    int cell_of(QDate day) const;

    std::optional<QDate> selected() const { return selected_; }
    // Selects a day (and shows its month) or clears the selection. From the owner, so it
    // neither emits `picked` nor asks the disabled-day rule.
    void set_selected(std::optional<QDate> day);

    QDate today() const { return today_; }
    void set_today(QDate today);
    QDate cursor() const { return cursor_; }

    // Replaces the rule that disables days; an empty function disables none. The grid updates.
    void set_disabled_rule(DisabledRule rule);
    std::optional<QDate> minimum() const { return minimum_; }
    std::optional<QDate> maximum() const { return maximum_; }
    void set_minimum(std::optional<QDate> day);
    void set_maximum(std::optional<QDate> day);
    // Before the minimum, after the maximum, or refused by the rule.
    bool is_disabled(QDate day) const;

    bool can_show_previous() const;
    bool can_show_next() const;
    Q_INVOKABLE void show_previous_month();
    Q_INVOKABLE void show_next_month();
    void show_month(QDate any_day_of_month);

    // A click on a day: selects it, shows its month and emits `picked`; false (and nothing
    // happens) for a disabled day.
    bool pick(QDate day);
    Q_INVOKABLE bool pick_cell(int cell);
    // Keys: arrows by day and week, PageUp/PageDown by month, Home/End to the week's Monday
    // and Sunday, Enter/Return/Space picks the cursor's day. A move onto a disabled day is
    // refused and the cursor stays. Returns whether the key belongs to the calendar.
    Q_INVOKABLE bool handle_key(int key, int modifiers = 0);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void picked(QDate day);
    // The same pick as text, for QML.
    void picked_text(const QString& day);
    void locale_changed();
    void month_changed();
    void selection_changed();
    void today_changed();
    void cursor_changed();
    void limits_changed();

private:
    QString selected_text() const { return selected_ ? iso_text(*selected_) : QString(); }
    void set_selected_text(const QString& text);
    QString today_text() const { return iso_text(today_); }
    QString cursor_text() const { return iso_text(cursor_); }
    QString minimum_text() const { return minimum_ ? iso_text(*minimum_) : QString(); }
    QString maximum_text() const { return maximum_ ? iso_text(*maximum_) : QString(); }
    void set_minimum_text(const QString& text) { set_minimum(parse_iso_date(text)); }
    void set_maximum_text(const QString& text) { set_maximum(parse_iso_date(text)); }

    // Moves the cursor unless the day is disabled or not a date; shows its month.
    bool move_cursor(QDate day);
    void set_cursor(QDate day);
    void set_shown(QDate first_of_month);
    void refresh(const QList<int>& roles);
    void refresh_day(QDate day, const QList<int>& roles);

    QString locale_ = QStringLiteral("en");
    QDate today_;
    QDate shown_;
    QDate cursor_;
    std::optional<QDate> selected_;
    std::optional<QDate> minimum_;
    std::optional<QDate> maximum_;
    DisabledRule rule_;
};

}  // namespace kit
