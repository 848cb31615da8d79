/*
 * Turns a task's dates and times, held as text, into labels, overdue tests and limits for picking
 * days. The text takes one of two paths: from_task parses it into a Schedule, which dates_label,
 * panel_label, overdue, is_day_disabled and day_count then read, while range_label and
 * card_overdue parse the raw text themselves. A date that cannot be read counts as absent, and
 * stored times stay text throughout. Typed times go through parse_time, which gives "HH:MM" or
 * nothing. No state is kept here, but labels depend on the current language.
 */
#include "board/card/schedule_text.h"

#include <QString>

#include <charconv>
#include <limits>

#include "i18n.h"
#include "kit/date_picker.h"

namespace schedule {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A run of 1..max_len ASCII digits at `pos`; advances pos.
std::optional<int> read_number(std::string_view text, std::size_t& pos, std::size_t min_len, std::size_t max_len) {
    std::size_t start = pos;
    while (pos < text.size() && pos - start < max_len && is_digit(text[pos])) ++pos;
    // On failure pos may already have moved, so a caller has to give up rather than try again from
    // it.
    if (pos - start < min_len) return std::nullopt;
    int value = 0;
    // Callers ask for at most four digits, so the sum cannot overflow an int.
    for (std::size_t i = start; i < pos; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// An unsigned 32-bit decimal with at most one leading plus sign.
std::optional<std::uint32_t> read_unsigned(std::string_view text) {
    // from_chars does not accept a plus sign, so it is removed here; a second one then fails the
    // digit check.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!is_digit(c)) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number past the 32-bit range, such as 4294967296, ends here as an error instead of
    // wrapping.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string trimmed(std::string_view text) {
    // Going through QString also strips Unicode white space, such as a no-break space.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

std::string two_digits(std::uint32_t n) {
    std::string out;
    if (n < 10) out.push_back('0');
    out += std::to_string(n);
    return out;
}

}  // namespace

// Takes a four-digit year, then a month and a day of one or two digits: "2024-5-3" passes. The
// whole text must be used up, so "2024-05-03T10:00" fails, and a day the calendar lacks, such as
// "2024-02-30", is refused by QDate.
std::optional<QDate> parse_date(std::string_view text) {
    std::size_t pos = 0;
    const auto year = read_number(text, pos, 4, 4);
    if (!year || pos >= text.size() || text[pos] != '-') return std::nullopt;
    ++pos;
    const auto month = read_number(text, pos, 1, 2);
    if (!month || pos >= text.size() || text[pos] != '-') return std::nullopt;
    ++pos;
    const auto day = read_number(text, pos, 1, 2);
    if (!day || pos != text.size()) return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Cuts at a byte count but never inside a UTF-8 character: the first byte dropped tells whether
// the cut would split one, and then there is no result. The view points into the caller's text,
// which must outlive it.
std::optional<std::string_view> leading(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // A byte 10xxxxxx continues the character before it.
    if ((static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) return std::nullopt;
    return text.substr(0, bytes);
}

// Cutting to ten bytes first lets a full timestamp through: "2024-05-03T10:00" is read as 3 May
// 2024.
std::optional<QDate> leading_date(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto head = leading(*text, 10);
    if (!head) return std::nullopt;
    return parse_date(*head);
}

Schedule from_task(const std::optional<std::string>& start_date, const std::optional<std::string>& start_time,
                   const std::optional<std::string>& end_date, const std::optional<std::string>& end_time) {
    // A time is cut to "HH:MM" where the cut falls between characters, else kept whole; it is
    // carried as text and not checked here.
    auto time = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (!text) return std::nullopt;
        const auto head = leading(*text, 5);
        // "09:30:00" becomes "09:30"; a shorter text is kept as it is.
        return std::string(head ? *head : std::string_view(*text));
    };
    return {leading_date(start_date), time(start_time), leading_date(end_date), time(end_time)};
}

std::string short_date(QDate date, std::string_view locale) { return kit::short_date(date, locale).toStdString(); }

std::string short_date(QDate date) { return short_date(date, i18n::current_locale()); }

std::string date_with_time(QDate date, const std::optional<std::string>& time) {
    if (!time) return date_label(date);
    return date_label(date) + ", " + *time;
}

std::optional<std::string> range_label(const std::optional<std::string>& start_date,
                                       const std::optional<std::string>& start_time,
                                       const std::optional<std::string>& end_date,
                                       const std::optional<std::string>& end_time) {
    // The whole text has to be a date here, with no cut to ten bytes; a side that fails to parse
    // is treated as not set, and its time is dropped with it.
    const auto start = start_date ? parse_date(*start_date) : std::nullopt;
    const auto end = end_date ? parse_date(*end_date) : std::nullopt;
    if (start && end) {
        if (*start == *end) {
            if (start_time && end_time && *start_time != *end_time)
                return date_label(*start) + ", " + *start_time + "–" + *end_time;
            // The times are equal or at least one is missing, so whichever exists stands for the
            // day.
            return date_with_time(*start, start_time ? start_time : end_time);
        }
        return date_with_time(*start, start_time) + " — " + date_with_time(*end, end_time);
    }
    if (start) return date_with_time(*start, start_time);
    if (end) return date_with_time(*end, end_time);
    return std::nullopt;
}

std::string date_part(QDate today, QDate date, const std::optional<std::string>& time) {
    std::string out = short_date(date);
    // On 30 December, a date of 2 January next year therefore carries its year.
    if (date.year() != today.year()) out += " " + std::to_string(date.year());
    if (time) out += ", " + *time;
    return out;
}

// Unlike range_label, two equal days are still written as a pair. A time whose date is missing is
// not shown.
std::optional<std::string> dates_label(const Schedule& value, QDate today) {
    if (value.start_date && value.end_date)
        return date_part(today, *value.start_date, value.start_time) + " → " +
               date_part(today, *value.end_date, value.end_time);
    if (value.start_date)
        return i18n::translate_with("task.schedule_from",
                                    {{"date", date_part(today, *value.start_date, value.start_time)}});
    if (value.end_date)
        return i18n::translate_with("task.schedule_until",
                                    {{"date", date_part(today, *value.end_date, value.end_time)}});
    return std::nullopt;
}

std::optional<std::string> panel_label(const Schedule& value, QDate today) {
    // Leaving the times out of a copy keeps the wording the same as in dates_label.
    const Schedule dates_only{value.start_date, std::nullopt, value.end_date, std::nullopt};
    return dates_label(dates_only, today);
}

bool card_overdue(const std::optional<std::string>& start_date, const std::optional<std::string>& end_date,
                  bool is_done, QDate today) {
    auto due = [](const std::optional<std::string>& text) -> std::optional<QDate> {
        // Texts under ten bytes are passed over, so "2024-5-3" gives no due date here although
        // parse_date accepts it.
        if (!text || text->size() < 10) return std::nullopt;
        return leading_date(text);
    };
    auto date = due(end_date);
    // The start date stands in when the end date is missing or unreadable.
    if (!date) date = due(start_date);
    // The comparison is strict: a task due today is not yet overdue.
    return date && !is_done && *date < today;
}

bool overdue(const Schedule& value, bool is_done, QDate today) {
    const auto date = value.end_date ? value.end_date : value.start_date;
    return date && !is_done && *date < today;
}

std::string digits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (is_digit(c)) out.push_back(c);
    return out;
}

// With a colon, both halves must be numbers: "9:5" gives "09:05" and ":30" nothing. Without one,
// only the digits count: "9" gives "09:00", and both "930" and "9h30" give "09:30".
std::optional<std::string> parse_time(std::string_view typed) {
    const std::string text = trimmed(typed);
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        const auto h = read_unsigned(trimmed(std::string_view(text).substr(0, colon)));
        const auto m = read_unsigned(trimmed(std::string_view(text).substr(colon + 1)));
        if (!h || !m) return std::nullopt;
        hours = *h;
        minutes = *m;
    } else {
        const auto d = digits(text);
        // One to four digits remain after this check, so the std::stoul calls below cannot throw.
        if (d.empty() || d.size() > 4) return std::nullopt;
        if (d.size() <= 2) {
            hours = std::uint32_t(std::stoul(d));
        } else {
            // The last two digits are the minutes, the one or two before them the hours.
            hours = std::uint32_t(std::stoul(d.substr(0, d.size() - 2)));
            minutes = std::uint32_t(std::stoul(d.substr(d.size() - 2)));
        }
    }
    if (hours > 23 || minutes > 59) return std::nullopt;
    return two_digits(hours) + ":" + two_digits(minutes);
}

int days_to_friday(QDate today) {
    // Monday 1 … Sunday 7; Friday itself goes a whole week on.
    constexpr int by_weekday[8] = {0, 4, 3, 2, 1, 7, 6, 5};
    // dayOfWeek is 1 to 7 for a valid date; slot 0 answers for an invalid one.
    return by_weekday[today.dayOfWeek()];
}

// Two presets can name the same day: on a Thursday Friday is also tomorrow, and on a Friday it is
// also next week, both seven days on.
std::array<Preset, 4> presets(QDate today) {
    return {{{"task.schedule_today", today},
             {"task.schedule_tomorrow", today.addDays(1)},
             {"task.schedule_friday", today.addDays(days_to_friday(today))},
             {"task.schedule_next_week", today.addDays(7)}}};
}

// Keeps a picked side from crossing the other one. The other side's own day stays open, so a
// schedule of one day can be picked.
bool is_day_disabled(QDate day, const Schedule& value, ScheduleSide side) {
    if (!day.isValid()) return true;
    if (side == ScheduleSide::End) return value.start_date && day < *value.start_date;
    return value.end_date && day > *value.end_date;
}

std::optional<std::int64_t> day_count(const Schedule& value) {
    if (!value.start_date || !value.end_date) return std::nullopt;
    // Both ends count: 3 May to 5 May is three days, and a single day is one.
    return value.start_date->daysTo(*value.end_date) + 1;
}

}  // namespace schedule
