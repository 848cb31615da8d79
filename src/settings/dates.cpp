/*
 * Turns the service's date-time texts into UTC instants and then into local calendar dates.
 * parse_rfc3339 walks the text from left to right: fixed-position fields, an optional fraction,
 * then the zone, which must end the text. A text that breaks the form gives an empty result, which
 * local_date shows as an empty string.
 */
#include "settings/dates.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace settings {

namespace {

// Reads exactly `count` ASCII digits at `at`; nothing when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    // Keeps the loop inside the text; a field that would run past the end is refused as a whole.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<QDateTime> parse_rfc3339(std::string_view text) {
    // 0123456789012345678
    // YYYY-MM-DDThh:mm:ss
    if (text.size() < 20) return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
    const char separator = text[10];
    if (separator != 'T' && separator != 't' && separator != ' ') return std::nullopt;

    std::size_t at = 19;
    int millis = 0;
    if (text[at] == '.') {
        ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Milliseconds are kept; finer digits are read and dropped.
            if (at - start < 3) millis = millis * 10 + (text[at] - '0');
            ++at;
        }
        if (at == start) return std::nullopt;
        // Scales a short fraction up to milliseconds: ".5" reads as 5 and becomes 500, while
        // ".123456" has already stopped at 123.
        for (std::size_t kept = at - start; kept < 3; ++kept) millis *= 10;
    }
    if (at >= text.size()) return std::nullopt;

    int offset_seconds = 0;
    const char zone = text[at];
    if (zone == 'Z' || zone == 'z') {
        if (at + 1 != text.size()) return std::nullopt;
    } else if (zone == '+' || zone == '-') {
        // The length is tested first, so text[at + 3] is within range when it is read; it also
        // rules out anything after the offset.
        if (at + 6 != text.size() || text[at + 3] != ':') return std::nullopt;
        const auto offset_hours = digits(text, at + 1, 2);
        const auto offset_minutes = digits(text, at + 4, 2);
        if (!offset_hours || !offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
        offset_seconds = (*offset_hours * 60 + *offset_minutes) * 60 * (zone == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }

    const QDate date(*year, *month, *day);
    // A leap second (ss = 60) is not taken: the time type has no room for it.
    const QTime time(*hour, *minute, *second, millis);
    // The digit checks alone let through values such as 30 February or hour 25; QDate and QTime
    // reject them here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime local(date, time, Qt::UTC);
    // Subtracting the offset gives UTC: 01:00 on 28 February at +03:00 has an offset of 10800
    // seconds and becomes 22:00 on 27 February.
    return local.addSecs(-offset_seconds);
}

std::string local_date(std::string_view text) {
    const auto instant = parse_rfc3339(text);
    if (!instant) return {};
    return instant->toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}

std::string local_date(const std::optional<std::string>& text) {
    // The explicit string_view picks the overload above; a plain std::string would convert equally
    // well to either one and make the call ambiguous.
    return text ? local_date(std::string_view(*text)) : std::string();
}

}  // namespace settings
