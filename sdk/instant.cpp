/*
 * Converts between RFC 3339 text and an Instant. Parsing goes through the text once, left to
 * right, with a Reader whose steps report a failure or nothing, and VURO_TRY ends the parse at the
 * first failure. The fields then become a day number through the civil helpers and a count of
 * seconds, from which the offset is subtracted. Formatting takes the reverse path, from seconds to
 * day and time of day.
 */
#include "sdk/instant.h"

#include "sdk/civil.h"

#include <cstdio>
#include <optional>

namespace sdk {

std::string_view to_string(InstantError error) {
    switch (error) {
    case InstantError::OutOfRange: return "input is out of range";
    case InstantError::Impossible: return "no possible date and time matching input";
    case InstantError::NotEnough: return "input is not enough for unique date and time";
    case InstantError::Invalid: return "input contains invalid characters";
    case InstantError::TooShort: return "premature end of input";
    case InstantError::TooLong: return "trailing input";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so
    // compilers can warn when a new enumerator lacks a case.
    return "input contains invalid characters";
}

namespace {

using civil::Civil;
using civil::civil_from_days;
using civil::days_from_civil;


// 2024 and 2000 are leap years, 1900 is not; year 0 counts as one.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; parse checks that range before it calls
// this.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A cursor over text that it does not own. peek and advance do not check for the end, so callers
// test at_end first; number and literal do so themselves.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void advance() { ++pos_; }
    bool skip_space() {
        const std::size_t start = pos_;
        while (!at_end() && is_space(peek())) ++pos_;
        return pos_ != start;
    }

    // Exactly `digits` digits.
    std::optional<InstantError> number(int digits, int& out) {
        out = 0;
        // Asking for two digits, "7" gives TooShort and "7:" gives Invalid. The callers ask for at
        // most four digits, so the int cannot overflow.
        for (int i = 0; i < digits; ++i) {
            if (at_end()) return InstantError::TooShort;
            if (!is_digit(peek())) return InstantError::Invalid;
            out = out * 10 + (peek() - '0');
            advance();
        }
        return std::nullopt;
    }

    std::optional<InstantError> literal(char c) {
        if (at_end()) return InstantError::TooShort;
        if (peek() != c) return InstantError::Invalid;
        advance();
        return std::nullopt;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Returns from the enclosing function, so that function's return type must be constructible from
// an InstantError. The do/while makes the macro a single statement.
#define VURO_TRY(expression)                           \
    do {                                               \
        if (auto failure_ = (expression)) return *failure_; \
    } while (false)

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
constexpr std::int64_t first_writable_second = -62'167'219'200;
constexpr std::int64_t last_writable_second = 253'402'300'799;

std::optional<InstantError> check_range(int value, int low, int high) {
    if (value < low || value > high) return InstantError::OutOfRange;
    return std::nullopt;
}

}  // namespace

Instant Instant::from_utc(int year, int month, int day, int hour, int minute, int second,
                          std::uint32_t nanosecond) {
    const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return from_unix(days * 86400 + hour * 3600 + minute * 60 + second, nanosecond);
}

Result<Instant, InstantError> Instant::parse(std::string_view text) {
    Reader in(text);
    int year, month, day, hour, minute, second;
    std::uint32_t nanosecond = 0;
    int offset_minutes = 0;

    VURO_TRY(in.number(4, year));
    VURO_TRY(in.literal('-'));
    VURO_TRY(in.number(2, month));
    VURO_TRY(check_range(month, 1, 12));
    VURO_TRY(in.literal('-'));
    VURO_TRY(in.number(2, day));
    VURO_TRY(check_range(day, 1, 31));

    // Date and time are joined by "T", "t" or white space, with white space allowed around a
    // letter too.
    const bool spaced = in.skip_space();
    // "2024-05-01" and "2024-05-01T" both end here or just below as NotEnough, while "2024-05-0"
    // has already failed as TooShort.
    if (in.at_end()) return InstantError::NotEnough;
    if (in.peek() == 'T' || in.peek() == 't') {
        in.advance();
        in.skip_space();
        if (in.at_end()) return InstantError::NotEnough;
    } else if (!spaced) {
        return InstantError::Invalid;
    }

    VURO_TRY(in.number(2, hour));
    VURO_TRY(check_range(hour, 0, 23));
    VURO_TRY(in.literal(':'));
    VURO_TRY(in.number(2, minute));
    VURO_TRY(check_range(minute, 0, 59));
    VURO_TRY(in.literal(':'));
    VURO_TRY(in.number(2, second));
    // 60 is accepted in any minute, and the sum of seconds carries it over: 10:20:60 becomes
    // 10:21:00. At 9999-12-31T23:59:60Z the carry leaves the writable range, so that is refused as
    // OutOfRange.
    VURO_TRY(check_range(second, 0, 60));
    if (!in.at_end() && in.peek() == '.') {
        in.advance();
        if (in.at_end()) return InstantError::TooShort;
        if (!is_digit(in.peek())) return InstantError::Invalid;
        // The scale is the worth of the next digit: ".12" adds 100,000,000 and 20,000,000. After
        // nine digits it has reached 0, so later digits are read but add nothing, and the sum
        // stays below one second.
        std::uint32_t scale = 100'000'000;
        while (!in.at_end() && is_digit(in.peek())) {
            nanosecond += static_cast<std::uint32_t>(in.peek() - '0') * scale;
            scale /= 10;
            in.advance();
        }
    }

    in.skip_space();
    if (in.at_end()) return InstantError::NotEnough;
    const char sign = in.peek();
    if (sign == 'Z' || sign == 'z') {
        in.advance();
    } else if (lower(sign) == 'u') {
        in.advance();
        // A text ending in "UT" gives TooShort, "UTX" gives Invalid.
        for (char expected : {'t', 'c'}) {
            if (in.at_end()) return InstantError::TooShort;
            if (lower(in.peek()) != expected) return InstantError::Invalid;
            in.advance();
        }
    } else if (sign == '+' || sign == '-') {
        in.advance();
        int offset_hours, offset_mins;
        VURO_TRY(in.number(2, offset_hours));
        in.skip_space();
        if (!in.at_end() && in.peek() == ':') {
            in.advance();
            in.skip_space();
        }
        VURO_TRY(in.number(2, offset_mins));
        // The ranges are checked after both parts are read, so "+24" alone is TooShort and
        // "+24:00" is OutOfRange.
        VURO_TRY(check_range(offset_hours, 0, 23));
        VURO_TRY(check_range(offset_mins, 0, 59));
        // "-05:30" gives -330 minutes.
        offset_minutes = (offset_hours * 60 + offset_mins) * (sign == '-' ? -1 : 1);
    } else {
        return InstantError::Invalid;
    }
    in.skip_space();
    if (!in.at_end()) return InstantError::TooLong;

    // Checked once the whole text has proved well formed, so 2023-02-29 with a time and offset is
    // Impossible, but without a time it is NotEnough. It must come before days_from_civil, which
    // would otherwise be given a day that does not exist.
    if (day > days_in_month(year, month)) return InstantError::Impossible;
    const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Local time is UTC plus the offset, so the offset is subtracted: 09:30:00+02:00 is 07:30:00
    // UTC.
    const std::int64_t seconds =
        days * 86400 + hour * 3600 + minute * 60 + second - static_cast<std::int64_t>(offset_minutes) * 60;
    // An offset can carry the instant out of the years 0000 to 9999, which RFC 3339 cannot write.
    if (seconds < first_writable_second || seconds > last_writable_second) return InstantError::OutOfRange;
    return from_unix(seconds, nanosecond);
}

std::string Instant::to_rfc3339() const {
    // Division truncates toward zero, so negative seconds are shifted first to round down. For -1
    // this gives day -1 and 86399 seconds into it, 23:59:59 on 1969-12-31; without the shift the
    // time of day would be negative.
    const std::int64_t days = (seconds_ >= 0 ? seconds_ : seconds_ - 86399) / 86400;
    const std::int64_t in_day = seconds_ - days * 86400;
    const Civil date = civil_from_days(days);
    char buffer[64];
    int n;
    // Years outside 0 to 9999 get a sign, and the width of five includes it: 10000 gives "+10000",
    // -1 gives "-0001". parse does not accept these forms, but from_unix can produce such
    // instants.
    if (date.year >= 0 && date.year <= 9999)
        n = std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(date.year));
    else
        n = std::snprintf(buffer, sizeof buffer, "%+05lld", static_cast<long long>(date.year));
    n += std::snprintf(buffer + n, sizeof buffer - n, "-%02u-%02uT%02d:%02d:%02d", date.month, date.day,
                       static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                       static_cast<int>(in_day % 60));
    if (nanoseconds_ != 0) {
        // Tries the shortest form first, with leading zeros kept: 5,000,000 gives ".005",
        // 120,500,000 gives ".120500", and 1 gives ".000000001".
        if (nanoseconds_ % 1'000'000 == 0)
            n += std::snprintf(buffer + n, sizeof buffer - n, ".%03u", nanoseconds_ / 1'000'000);
        else if (nanoseconds_ % 1'000 == 0)
            n += std::snprintf(buffer + n, sizeof buffer - n, ".%06u", nanoseconds_ / 1'000);
        else
            n += std::snprintf(buffer + n, sizeof buffer - n, ".%09u", nanoseconds_);
    }
    std::string out(buffer, static_cast<std::size_t>(n));
    out += 'Z';
    return out;
}

}  // namespace sdk
