#pragma once

// Dates as the dashboard writes them, from our own English and Russian tables: month first in
// English ("Mar 5", "Thursday, March 5"), day first in Russian with the month in the genitive
// ("5 мар", "четверг, 5 марта"). Only whether the locale begins with "ru" decides.

#include <QDate>
#include <QTimeZone>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/instant.h"

namespace dashboard {

bool is_russian(std::string_view locale);

// "%b %-d" / "%-d %b".
QString short_date(QDate date, std::string_view locale);
// "%A, %B %-d" / "%A, %-d %B".
QString long_date(QDate date, std::string_view locale);
// "%a": the abbreviated weekday.
QString weekday_abbreviation(QDate date, std::string_view locale);
// "%d.%m.%Y".
QString numeric_date(QDate date);

// A day the service wrote: its first ten bytes when longer (and the eleventh byte starts a
// character), read as "%Y-%m-%d"; nothing when it does not parse.
std::optional<QDate> parse_day(std::string_view text);

// The local calendar date of an instant in a zone.
QDate local_date(sdk::Instant instant, const QTimeZone& zone);

// Local dates of many instants: the zone's offset is looked up once for each stretch between
// two of its transitions, not once per instant.
class LocalDates {
public:
    explicit LocalDates(QTimeZone zone) : zone_(std::move(zone)) {}
    QDate operator()(sdk::Instant instant);

private:
    QTimeZone zone_;
    std::int64_t from_ = 1;  // the offset holds for seconds in [from_, to_)
    std::int64_t to_ = 0;
    int offset_ = 0;
};

// How long ago `then` was at `now`: "just now", minutes, hours, days, then the local date.
QString time_ago(sdk::Instant then, sdk::Instant now, const QTimeZone& zone);

}  // namespace dashboard
