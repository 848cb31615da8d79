#pragma once

// Dates of a task as the panel, the board's cards and its rows show them, and the small pieces
// of the schedule field that carry rules of their own (typed times, presets, disabled days).
//
// The service keeps dates as text ("2026-03-05") and times as text ("18:00"); what does not
// read as a date is shown as no date, never guessed at.

#include <QDate>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace schedule {

enum class ScheduleSide { Start = 0, End = 1 };

// A task's dates: the schedule field's value (calendar dates without a zone, times as "%H:%M"
// text), the payload of its change event and what the task model saves.
struct Schedule {
    std::optional<QDate> start_date;
    std::optional<std::string> start_time;
    std::optional<QDate> end_date;
    std::optional<std::string> end_time;

    bool operator==(const Schedule&) const = default;
};

inline bool is_empty(const Schedule& value) {
    return !value.start_date && !value.start_time && !value.end_date && !value.end_time;
}

// The whole text as "%Y-%m-%d" (four-digit year, one- or two-digit month and day).
std::optional<QDate> parse_date(std::string_view text);
// The first `bytes` bytes of a text when the cut falls on a character boundary (the whole text
// when it is shorter); nothing when the cut would split a character.
std::optional<std::string_view> leading(std::string_view text, std::size_t bytes);
// The date a text begins with: its first 10 bytes read as a date.
std::optional<QDate> leading_date(const std::optional<std::string>& text);

// A task's schedule: leading dates, and the first 5 bytes of each time.
Schedule from_task(const std::optional<std::string>& start_date, const std::optional<std::string>& start_time,
                   const std::optional<std::string>& end_date, const std::optional<std::string>& end_time);

// "Mar 5" in English, "5 мар" in Russian (the abbreviations of the C library's en_US and ru_RU).
std::string short_date(QDate date);
std::string short_date(QDate date, std::string_view locale);
// The card's and the board rows' names for the same text.
inline std::string date_label(QDate date) { return short_date(date); }
std::string date_with_time(QDate date, const std::optional<std::string>& time);

// The card's date range: "Jan 3 — Jan 5", "Jan 5, 10:00–12:00", "Jan 5, 10:00"; the dates must
// read whole. Nothing without a date.
std::optional<std::string> range_label(const std::optional<std::string>& start_date,
                                       const std::optional<std::string>& start_time,
                                       const std::optional<std::string>& end_date,
                                       const std::optional<std::string>& end_time);

// One end of the panel's dates text: "Mar 5", "Jan 2 2027, 09:30" (the year when it is not
// today's).
std::string date_part(QDate today, QDate date, const std::optional<std::string>& time);
// "Mar 5 → Mar 9", "from Mar 5", "until Mar 9, 18:00"; nothing without a date.
std::optional<std::string> dates_label(const Schedule& schedule, QDate today);

// The zen view's short dates: "Mar 5 → Mar 9", "from Mar 5", "until Mar 9"; nothing without a date.
std::optional<std::string> panel_label(const Schedule& schedule, QDate today = QDate::currentDate());

// The card's rule: the end date (else the start date) as its text begins, before today and
// not done.
bool card_overdue(const std::optional<std::string>& start_date, const std::optional<std::string>& end_date,
                  bool is_done, QDate today);
// The panel's rule on a read schedule.
bool overdue(const Schedule& schedule, bool is_done, QDate today);

// The ASCII digits of a text, in order.
std::string digits(std::string_view text);
// A typed time: "930", "9.30", "+9:30", "7:5" read as "09:30", "09:30", "09:30", "07:05";
// nothing for what is not a time of day.
std::optional<std::string> parse_time(std::string_view text);

// Days from a date to the next Friday after it (never the same day).
int days_to_friday(QDate today);
// The presets of the field, in order: today, tomorrow, next Friday, in a week. A date the
// calendar cannot hold is invalid.
struct Preset {
    const char* label_key;
    QDate date;
};
std::array<Preset, 4> presets(QDate today);

// Whether the calendar refuses a day: while editing the end, days before the start; while
// editing the start, days after the end.
bool is_day_disabled(QDate day, const Schedule& value, ScheduleSide side);

// (end − start) + 1 days when both are set.
std::optional<std::int64_t> day_count(const Schedule& schedule);

}  // namespace schedule
