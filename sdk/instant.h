#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/result.h"

namespace sdk {

// Why an RFC 3339 text was refused.
enum class InstantError {
    OutOfRange,  // a field beyond its range: month 13, hour 24, an offset of 24 hours ...
    Impossible,  // fields in range that name no day: 30 February, 31 April ...
    NotEnough,   // a complete date without a time, or a date and time without an offset
    Invalid,     // a character where the grammar has no place for it
    TooShort,    // the text ends inside a part
    TooLong,     // something other than white space after the offset
};

// "input is out of range", "no possible date and time matching input", "input is not enough for
// unique date and time", "input contains invalid characters", "premature end of input",
// "trailing input".
std::string_view to_string(InstantError error);

// A moment in UTC with nanosecond precision: seconds since 1970-01-01T00:00:00Z and the
// nanoseconds within that second.
class Instant {
public:
    constexpr Instant() = default;
    // nanoseconds beyond a second carry into the seconds.
    static constexpr Instant from_unix(std::int64_t seconds, std::int64_t nanoseconds = 0) {
        seconds += nanoseconds / 1'000'000'000;
        nanoseconds %= 1'000'000'000;
        if (nanoseconds < 0) {
            nanoseconds += 1'000'000'000;
            --seconds;
        }
        Instant instant;
        instant.seconds_ = seconds;
        instant.nanoseconds_ = static_cast<std::uint32_t>(nanoseconds);
        return instant;
    }
    // From a UTC calendar date and time; the fields are not checked.
    static Instant from_utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            std::uint32_t nanosecond = 0);

    // Reads an RFC 3339 date and time, leniently: "T", "t" or white space between date and time,
    // a fraction of any length (nanoseconds kept, further digits dropped), white space before the
    // offset, the offset as "Z", "z", "UTC" in any case, or a sign with hours and minutes (":",
    // white space or nothing between them); white space after it. A second of 60 (a leap
    // second) counts as the first second of the next minute. An instant outside the years 0000
    // to 9999 in UTC (an offset can carry it there) is refused as out of range: to_rfc3339 could
    // not write it back.
    static Result<Instant, InstantError> parse(std::string_view text);

    // The date, "T", the time, the fraction only when it is not zero (3, 6 or 9 digits, the
    // fewest that hold it exactly) and "Z": "2024-05-01T09:30:00Z", "2024-05-01T09:30:00.120Z".
    std::string to_rfc3339() const;

    constexpr std::int64_t unix_seconds() const { return seconds_; }
    constexpr std::uint32_t nanoseconds() const { return nanoseconds_; }
    constexpr std::int64_t unix_milliseconds() const { return seconds_ * 1000 + nanoseconds_ / 1'000'000; }

    friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

private:
    std::int64_t seconds_ = 0;
    std::uint32_t nanoseconds_ = 0;
};

}  // namespace sdk
