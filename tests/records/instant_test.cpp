/*
 * Checks how date and time texts turn into sdk::Instant values and back. One parameterized test
 * drives two tables: accepted texts are compared through their UTC form, refused ones through the
 * text of their error. Two plain tests then pin the error texts themselves and the numeric side of
 * an instant: its seconds, nanoseconds, milliseconds and order. Since the refused table compares
 * by text, it can tell error codes apart only while those texts differ, which the error text test
 * holds in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/instant.h"

namespace {

// One row of either table. The name becomes the suffix of the generated test, so googletest wants
// it unique within its suite and made of letters, digits and underscores.
struct ParseCase {
    const char* name;
    const char* text;
    const char* utc;  // the instant written back, or nullptr when refused
    // Read only when utc is nullptr, so accepted rows leave it at its default.
    sdk::InstantError error = sdk::InstantError::Invalid;
};

class InstantParse : public testing::TestWithParam<ParseCase> {};

// The utc pointer chooses the branch. Each branch asserts the outcome before it touches the value
// or the error, because only one of the two is there to read.
TEST_P(InstantParse, ReadsOrRefusesWithItsText) {
    const auto& c = GetParam();
    const auto parsed = sdk::Instant::parse(c.text);
    if (c.utc) {
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // called on a parsed value. The refusal branch relies on the same thing for to_rfc3339().
        ASSERT_TRUE(parsed) << c.text << ": " << sdk::to_string(parsed.error());
        EXPECT_EQ(parsed->to_rfc3339(), c.utc);
    } else {
        ASSERT_FALSE(parsed) << c.text << " read as " << parsed->to_rfc3339();
        EXPECT_EQ(sdk::to_string(parsed.error()), sdk::to_string(c.error)) << c.text;
    }
}

using E = sdk::InstantError;

// An offset is subtracted to reach UTC: 22:30 at -02:15 on 31 December becomes 22:30 + 2:15 =
// 00:45 on 1 January of the next year. Second 60 rolls over to the next minute. A fraction is
// written with three, six or nine digits, so .5 comes back as .500, a zero fraction disappears and
// digits after the ninth are dropped, not rounded.
INSTANTIATE_TEST_SUITE_P(Accepted, InstantParse, testing::Values(
    ParseCase{"utc", "2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
    ParseCase{"positive_offset", "2024-05-01T10:00:00+03:00", "2024-05-01T07:00:00Z"},
    ParseCase{"offset_crosses_day", "2024-01-02T03:04:05+03:00", "2024-01-02T00:04:05Z"},
    ParseCase{"negative_offset_crosses_year", "2023-12-31T22:30:00-02:15", "2024-01-01T00:45:00Z"},
    ParseCase{"lower_case_letters", "2024-05-01t10:00:00z", "2024-05-01T10:00:00Z"},
    ParseCase{"space_separator", "2024-05-01 10:00:00Z", "2024-05-01T10:00:00Z"},
    ParseCase{"spaces_around_parts", "2024-05-01  T 10:00:00 +03:00 ", "2024-05-01T07:00:00Z"},
    ParseCase{"utc_word_any_case", "2024-05-01T10:00:00 uTc", "2024-05-01T10:00:00Z"},
    ParseCase{"offset_without_colon", "2024-05-01T10:00:00+0300", "2024-05-01T07:00:00Z"},
    ParseCase{"offset_with_space", "2024-05-01T10:00:00+03 00", "2024-05-01T07:00:00Z"},
    ParseCase{"millis", "2024-05-01T10:00:00.120Z", "2024-05-01T10:00:00.120Z"},
    ParseCase{"micros", "2024-05-01T10:00:00.000123Z", "2024-05-01T10:00:00.000123Z"},
    ParseCase{"nanos", "2024-05-01T10:00:00.123456789Z", "2024-05-01T10:00:00.123456789Z"},
    ParseCase{"beyond_nanos_dropped", "2024-05-01T10:00:00.1234567891234Z", "2024-05-01T10:00:00.123456789Z"},
    ParseCase{"zero_fraction_not_written", "2024-05-01T09:30:00.000Z", "2024-05-01T09:30:00Z"},
    ParseCase{"leap_day", "2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
    ParseCase{"leap_second", "2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},
    ParseCase{"year_zero", "0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
    ParseCase{"first_instant_by_offset", "0000-01-01T01:00:00+01:00", "0000-01-01T00:00:00Z"},
    ParseCase{"last_instant", "9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
    ParseCase{"last_instant_by_offset", "9999-12-31T21:59:59-02:00", "9999-12-31T23:59:59Z"},
    ParseCase{"before_epoch", "1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows separate errors that lie close together. A text that stops after a whole date or time
// gives NotEnough, while one that stops inside a part, such as "10:0" or "+03", gives TooShort. A
// number no field could hold, such as day 32, is OutOfRange; 31 April passes that range check and
// is Impossible because of its month. 1900 has no 29 February, being divisible by 100 but not by
// 400.
INSTANTIATE_TEST_SUITE_P(Refused, InstantParse, testing::Values(
    ParseCase{"empty", "", nullptr, E::TooShort},
    ParseCase{"date_cut", "2024-05", nullptr, E::TooShort},
    ParseCase{"date_only", "2024-05-01", nullptr, E::NotEnough},
    ParseCase{"date_and_separator", "2024-05-01T", nullptr, E::NotEnough},
    ParseCase{"no_offset", "2024-05-01T10:00:00", nullptr, E::NotEnough},
    ParseCase{"no_seconds", "2024-05-01T10:00Z", nullptr, E::Invalid},
    ParseCase{"time_cut", "2024-05-01T10:0", nullptr, E::TooShort},
    ParseCase{"empty_fraction", "2024-05-01T10:00:00.Z", nullptr, E::Invalid},
    ParseCase{"fraction_at_end", "2024-05-01T10:00:00.", nullptr, E::TooShort},
    ParseCase{"offset_without_minutes", "2024-05-01T10:00:00+03", nullptr, E::TooShort},
    ParseCase{"offset_cut_after_colon", "2024-05-01T10:00:00+03:", nullptr, E::TooShort},
    ParseCase{"utc_word_cut", "2024-05-01T10:00:00UT", nullptr, E::TooShort},
    ParseCase{"bad_separator", "2024-05-01X10:00:00Z", nullptr, E::Invalid},
    ParseCase{"signed_short_year", "-001-01-01T00:00:00Z", nullptr, E::Invalid},
    ParseCase{"signed_year", "-0001-12-31T23:00:00Z", nullptr, E::Invalid},
    ParseCase{"long_year", "+10000-01-01T23:58:59Z", nullptr, E::Invalid},
    ParseCase{"short_year", "24-05-01T10:00:00Z", nullptr, E::Invalid},
    ParseCase{"single_digit_month", "2024-5-01T10:00:00Z", nullptr, E::Invalid},
    ParseCase{"letter_offset", "2024-05-01T10:00:00A", nullptr, E::Invalid},
    ParseCase{"leading_space", " 2024-05-01T10:00:00Z", nullptr, E::Invalid},
    ParseCase{"trailing_letter", "2024-01-02T03:04:05+03:00 x", nullptr, E::TooLong},
    ParseCase{"trailing_after_z", "2024-01-02T03:04:05Zz", nullptr, E::TooLong},
    ParseCase{"month_13", "2024-13-01T10:00:00Z", nullptr, E::OutOfRange},
    ParseCase{"day_32", "2024-01-32T10:00:00Z", nullptr, E::OutOfRange},
    ParseCase{"hour_24", "2024-01-01T24:00:00Z", nullptr, E::OutOfRange},
    ParseCase{"minute_60", "2024-01-01T10:60:00Z", nullptr, E::OutOfRange},
    ParseCase{"second_61", "2024-01-01T10:00:61Z", nullptr, E::OutOfRange},
    ParseCase{"offset_hours_24", "2024-01-01T10:00:00+24:00", nullptr, E::OutOfRange},
    ParseCase{"offset_minutes_60", "2024-01-01T10:00:00+01:60", nullptr, E::OutOfRange},
    // RFC 3339 writes only the years 0000 to 9999: an offset may not carry the instant outside.
    ParseCase{"offset_past_year_9999", "9999-12-31T23:00:00-02:00", nullptr, E::OutOfRange},
    ParseCase{"offset_far_past_year_9999", "9999-12-31T23:59:59-23:59", nullptr, E::OutOfRange},
    ParseCase{"leap_second_past_year_9999", "9999-12-31T23:59:60Z", nullptr, E::OutOfRange},
    ParseCase{"offset_before_year_0", "0000-01-01T00:00:00+01:00", nullptr, E::OutOfRange},
    ParseCase{"april_31", "2024-04-31T10:00:00Z", nullptr, E::Impossible},
    ParseCase{"february_29_common_year", "2023-02-29T10:00:00Z", nullptr, E::Impossible},
    ParseCase{"february_29_of_1900", "1900-02-29T10:00:00Z", nullptr, E::Impossible}),
    [](const auto& info) { return std::string(info.param.name); });

// These exact words also reach callers as the decode text of a record with a bad date member, so a
// change here shows up in the record tests too.
TEST(InstantErrorText, HasSixTexts) {
    EXPECT_EQ(sdk::to_string(E::OutOfRange), "input is out of range");
    EXPECT_EQ(sdk::to_string(E::Impossible), "no possible date and time matching input");
    EXPECT_EQ(sdk::to_string(E::NotEnough), "input is not enough for unique date and time");
    EXPECT_EQ(sdk::to_string(E::Invalid), "input contains invalid characters");
    EXPECT_EQ(sdk::to_string(E::TooShort), "premature end of input");
    EXPECT_EQ(sdk::to_string(E::TooLong), "trailing input");
}

TEST(Instant, CountsFromTheEpochAndOrders) {
    const auto a = sdk::Instant::parse("1970-01-01T00:00:01.5Z");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->unix_seconds(), 1);
    // Nanoseconds count forward from the whole second, so they stay non-negative before the epoch
    // as well: half a second before it is -1 s plus 500,000,000 ns, not 0 s minus that amount.
    EXPECT_EQ(a->nanoseconds(), 500'000'000u);
    EXPECT_EQ(a->unix_milliseconds(), 1500);
    const auto b = sdk::Instant::parse("1969-12-31T23:59:59.5Z");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->unix_seconds(), -1);
    EXPECT_EQ(b->nanoseconds(), 500'000'000u);
    EXPECT_LT(*b, *a);
    // A negative nanosecond count borrows from the seconds: 0 s and -1 ns is the same instant as
    // -1 s and 999,999,999 ns.
    EXPECT_EQ(sdk::Instant::from_unix(0, -1), sdk::Instant::from_unix(-1, 999'999'999));
    // Minutes and seconds left out of from_utc count as zero, and 10:00 at +03:00 is 07:00 UTC.
    EXPECT_EQ(sdk::Instant::from_utc(2024, 5, 1, 7), *sdk::Instant::parse("2024-05-01T10:00:00+03:00"));
    EXPECT_EQ(sdk::Instant::from_unix(1'700'000'000).to_rfc3339(), "2023-11-14T22:13:20Z");
}

}  // namespace
