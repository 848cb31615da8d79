#pragma once

// Reading the date-times the service sends, for showing them. The records keep them as the
// service's texts; this reader is strict where sdk::Instant::parse is lenient, so a text that is
// not a full date-time with its offset shows as nothing rather than as a guess.
//
//   settings::parse_rfc3339("2026-02-28T22:30:00Z")         // an instant
//   settings::local_date("2026-02-28T22:30:00+00:00")        // "01.03.2026" at UTC+3
//   settings::local_date("2026-02-28")                       // "": no time, no offset

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// "YYYY-MM-DD", then "T", "t" or a space, then "hh:mm:ss" with an optional fraction after a dot,
// then "Z", "z" or "+hh:mm" / "-hh:mm". Anything else, or a date or time out of range, gives
// nothing. The result is in UTC.
std::optional<QDateTime> parse_rfc3339(std::string_view text);

// The calendar date of the instant in the machine's time zone, "dd.MM.yyyy"; "" when the text
// does not parse (absent texts too).
std::string local_date(std::string_view text);
std::string local_date(const std::optional<std::string>& text);

}  // namespace settings
