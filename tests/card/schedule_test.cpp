/*
 * Checks how a task's dates and times are read, put into words and judged. Typed times go through
 * parse_time, which refuses bad input, while from_task turns stored strings into a Schedule and
 * keeps times unchecked. range_label and card_overdue take stored strings directly; dates_label,
 * overdue, is_day_disabled and day_count take a Schedule. Where a result depends on today, the day
 * is passed in, so the expectations hold on whatever day the tests run. The language is global
 * state, set through Locale in the tests that expect month names.
 */
#include <gtest/gtest.h>

#include "board/card/schedule_text.h"
#include "i18n.h"

using schedule::Schedule;
using schedule::ScheduleSide;

namespace {

// Sets the language for one scope. The destructor goes back to `en` and not to the language found
// on entry, so a nested Locale does not restore the outer one. It needs a variable name: an
// unnamed temporary would end before the code under test runs.
struct Locale {
    explicit Locale(std::string_view code) { i18n::set_current_locale(code); }
    ~Locale() { i18n::set_current_locale("en"); }
};

// Keeps a missing value apart from an empty string, and keeps nullptr away from the std::string
// constructor, which must not get it.
std::optional<std::string> text(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
}

struct TimeCase {
    const char* name;
    const char* typed;
    const char* time;  // nullptr: refused
};

class ParseTime : public testing::TestWithParam<TimeCase> {};

TEST_P(ParseTime, ReadsWhatPeopleType) {
    const auto& c = GetParam();
    EXPECT_EQ(schedule::parse_time(c.typed), text(c.time)) << c.typed;
}

// Without a colon only the digits count: `9.30` becomes `930`, and the last two of three or four
// digits are the minutes. With a colon the parts are trimmed and padded, so `7:5` is 07:05. One
// plus sign passes, two do not. The hour beyond 32 bits must be refused, not wrapped into the
// valid range.
INSTANTIATE_TEST_SUITE_P(Table, ParseTime, testing::Values(
    TimeCase{"three_digits", "930", "09:30"},
    TimeCase{"four_digits", "1430", "14:30"},
    TimeCase{"hours_only", "9", "09:00"},
    TimeCase{"short_minutes", "7:5", "07:05"},
    TimeCase{"spaces_around_parts", "  9 : 30 ", "09:30"},
    TimeCase{"dot_counts_digits_only", "9.30", "09:30"},
    TimeCase{"plus_sign", "+9:30", "09:30"},
    TimeCase{"midnight", "0:00", "00:00"},
    TimeCase{"leading_zero", "0930", "09:30"},
    TimeCase{"unicode_spaces", "\u00a09:30\u2003", "09:30"},
    TimeCase{"hour_24", "24:00", nullptr},
    TimeCase{"minute_60", "12:60", nullptr},
    TimeCase{"five_digits", "12345", nullptr},
    TimeCase{"letters", "abc", nullptr},
    TimeCase{"colon_without_minutes", "9:", nullptr},
    TimeCase{"seconds", "9:30:00", nullptr},
    TimeCase{"minus", "-9:30", nullptr},
    TimeCase{"two_plus_signs", "++9:30", nullptr},
    TimeCase{"beyond_32_bits", "99999999999:00", nullptr},
    TimeCase{"empty", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Presets, FridayIsTheNextFridayNeverToday) {
    // 2026-03-02 is a Monday.
    const int expected[7] = {4, 3, 2, 1, 7, 6, 5};
    // The days run from Monday to Sunday. On Friday, i = 4, the answer is 7 and not 0; on Saturday
    // it is 6.
    for (int i = 0; i < 7; ++i) {
        const QDate today(2026, 3, 2 + i);
        EXPECT_EQ(schedule::days_to_friday(today), expected[i]) << today.toString().toStdString();
        const auto presets = schedule::presets(today);
        // dayOfWeek counts Monday as 1, so 5 is Friday. The indexes pin the order of the presets:
        // today, tomorrow, Friday, in a week.
        EXPECT_EQ(presets[2].date.dayOfWeek(), 5);
        EXPECT_EQ(presets[0].date, today);
        EXPECT_EQ(presets[1].date, today.addDays(1));
        EXPECT_EQ(presets[3].date, today.addDays(7));
    }
}

struct RangeCase {
    const char* name;
    const char* locale;
    const char *start_date, *start_time, *end_date, *end_time;
    const char* label;
};

class RangeLabel : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeLabel, NamesTheDates) {
    const auto& c = GetParam();
    Locale locale(c.locale);
    EXPECT_EQ(schedule::range_label(text(c.start_date), text(c.start_time), text(c.end_date), text(c.end_time)),
              text(c.label));
}

// Within one day two different times are joined by a dash without spaces, and equal ones shrink to
// one. A side whose date cannot be read drops out: with February 30 as the start only `Mar 1` is
// left, and with no readable date at all there is no label.
INSTANTIATE_TEST_SUITE_P(Table, RangeLabel, testing::Values(
    RangeCase{"two_days", "en", "2026-01-03", nullptr, "2026-01-05", nullptr, "Jan 3 — Jan 5"},
    RangeCase{"one_day_two_times", "en", "2026-01-05", "10:00", "2026-01-05", "12:00", "Jan 5, 10:00–12:00"},
    RangeCase{"one_day_equal_times", "en", "2026-01-05", "10:00", "2026-01-05", "10:00", "Jan 5, 10:00"},
    RangeCase{"one_day_end_time_only", "en", "2026-01-05", nullptr, "2026-01-05", "12:00", "Jan 5, 12:00"},
    RangeCase{"days_with_times", "en", "2026-01-03", "09:00", "2026-01-05", nullptr, "Jan 3, 09:00 — Jan 5"},
    RangeCase{"only_end", "en", nullptr, nullptr, "2026-12-31", "18:00", "Dec 31, 18:00"},
    RangeCase{"russian_day_first", "ru", "2026-05-05", nullptr, "2026-05-09", nullptr, "5 мая — 9 мая"},
    RangeCase{"russian_month_names", "ru-RU", "2026-09-01", nullptr, nullptr, nullptr, "1 сен"},
    RangeCase{"date_with_time_of_day_is_not_read", "en", "2026-01-05T10:00", nullptr, nullptr, nullptr, nullptr},
    RangeCase{"month_13", "en", "2026-13-01", nullptr, nullptr, nullptr, nullptr},
    RangeCase{"february_30", "en", "2026-02-30", nullptr, "2026-03-01", nullptr, "Mar 1"},
    RangeCase{"none", "en", nullptr, nullptr, nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverdueCase {
    const char* name;
    const char* start_date;
    const char* end_date;
    bool done;
    bool overdue;
};

class CardOverdue : public testing::TestWithParam<OverdueCase> {};

TEST_P(CardOverdue, JudgesByTheEndDateElseTheStart) {
    const auto& c = GetParam();
    const QDate today(2026, 3, 10);
    EXPECT_EQ(schedule::card_overdue(text(c.start_date), text(c.end_date), c.done, today), c.overdue) << c.name;
}

// Only a day strictly before today is overdue: on March 10 that is March 9, not March 10. A date
// is read from its first ten bytes, so a time of day after it does no harm. A readable end wins
// over a past start; `2026-3-1` is too short to be read, so the start, March 11, decides.
INSTANTIATE_TEST_SUITE_P(Table, CardOverdue, testing::Values(
    OverdueCase{"due_yesterday", nullptr, "2026-03-09", false, true},
    OverdueCase{"due_today", nullptr, "2026-03-10", false, false},
    OverdueCase{"done", nullptr, "2020-01-01", true, false},
    OverdueCase{"end_with_time_of_day", nullptr, "2026-03-09T23:00:00", false, true},
    OverdueCase{"bad_end_falls_back_to_start", "2026-03-01", "2026-13-40", false, true},
    OverdueCase{"short_end_falls_back_to_start", "2026-03-11", "2026-3-1", false, false},
    // Byte 10 inside "é": the cut would split a character, so the end is not read.
    OverdueCase{"cut_inside_a_character", "2026-03-01", "2026-03-0\xc3\xa9", false, true},
    OverdueCase{"future_end_past_start", "2026-03-01", "2026-03-11", false, false},
    OverdueCase{"no_dates", nullptr, nullptr, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromTask, CutsOnlyOnCharacterBoundaries) {
    // Dates are cut to ten bytes and times to five: `2026-03-05T00:00:00Z` gives March 5 and
    // `18:00:00` gives `18:00`.
    const auto value = schedule::from_task(text("2026-03-05T00:00:00Z"), text("18:00:00"),
                                           text("2026-03-0\xc3\xa9"), text("12:3\xd0\x96"));
    EXPECT_EQ(value.start_date, QDate(2026, 3, 5));
    EXPECT_EQ(value.start_time, text("18:00"));
    EXPECT_FALSE(value.end_date);
    // Byte 5 falls inside "Ж": the time is not cut but kept whole, as stored (it is not checked).
    EXPECT_EQ(value.end_time, text("12:3\xd0\x96"));
    // At four bytes there is nothing to cut, and no zero is put in front, unlike in parse_time.
    const auto short_time = schedule::from_task(std::nullopt, text("9:30"), std::nullopt, std::nullopt);
    EXPECT_EQ(short_time.start_time, text("9:30"));
}

TEST(DatesLabel, YearOnlyWhenNotThisYearAndTimesWithTheirDates) {
    Locale locale("en");
    const QDate today(2026, 6, 1);
    // The fields are start date, start time, end date, end time.
    Schedule both{QDate(2026, 3, 5), std::nullopt, QDate(2026, 3, 9), std::nullopt};
    EXPECT_EQ(schedule::dates_label(both, today), text("Mar 5 → Mar 9"));
    // Both years differ from today's 2026, so each date carries its own.
    Schedule next_year{QDate(2027, 3, 5), std::nullopt, QDate(2027, 3, 9), std::nullopt};
    EXPECT_EQ(schedule::dates_label(next_year, today), text("Mar 5 2027 → Mar 9 2027"));
    Schedule end_only{std::nullopt, std::nullopt, QDate(2026, 3, 9), "18:00"};
    EXPECT_EQ(schedule::dates_label(end_only, today), text("until Mar 9, 18:00"));
    Schedule start_only{QDate(2027, 1, 2), "09:30", std::nullopt, std::nullopt};
    EXPECT_EQ(schedule::dates_label(start_only, today), text("from Jan 2 2027, 09:30"));
    // A time is shown only with its date, so this schedule has no label at all, not even a bare
    // `09:30`.
    Schedule time_without_date{std::nullopt, "09:30", std::nullopt, std::nullopt};
    EXPECT_EQ(schedule::dates_label(time_without_date, today), std::nullopt);
}

TEST(PanelOverdue, EndElseStartBeforeTodayUnlessDone) {
    const QDate today(2026, 3, 10);
    const QDate yesterday = today.addDays(-1), tomorrow = today.addDays(1);
    EXPECT_TRUE(schedule::overdue({std::nullopt, {}, yesterday, {}}, false, today));
    EXPECT_FALSE(schedule::overdue({std::nullopt, {}, yesterday, {}}, true, today));
    EXPECT_TRUE(schedule::overdue({yesterday, {}, std::nullopt, {}}, false, today));
    // The start has passed, but the end decides while there is one.
    EXPECT_FALSE(schedule::overdue({yesterday, {}, tomorrow, {}}, false, today));
    EXPECT_FALSE(schedule::overdue({std::nullopt, {}, today, {}}, false, today));
    EXPECT_FALSE(schedule::overdue({}, false, today));
}

TEST(DisabledDays, DependOnTheSideAndTheOtherDate) {
    const Schedule value{QDate(2026, 3, 5), std::nullopt, QDate(2026, 3, 9), std::nullopt};
    // When the end is picked, the start sets the limit, and the start day itself stays allowed.
    // Picking the start mirrors this with the end: March 10 lies after March 9 and is off.
    EXPECT_TRUE(schedule::is_day_disabled(QDate(2026, 3, 4), value, ScheduleSide::End));
    EXPECT_FALSE(schedule::is_day_disabled(QDate(2026, 3, 5), value, ScheduleSide::End));
    EXPECT_FALSE(schedule::is_day_disabled(QDate(2026, 3, 20), value, ScheduleSide::End));
    EXPECT_TRUE(schedule::is_day_disabled(QDate(2026, 3, 10), value, ScheduleSide::Start));
    // Lies before the schedule's own start, which sets no limit for picking a new one.
    EXPECT_FALSE(schedule::is_day_disabled(QDate(2026, 3, 1), value, ScheduleSide::Start));
    EXPECT_FALSE(schedule::is_day_disabled(QDate(2000, 1, 1), Schedule{}, ScheduleSide::End));
    // An invalid date is disabled even though an empty schedule limits nothing.
    EXPECT_TRUE(schedule::is_day_disabled(QDate(), Schedule{}, ScheduleSide::End));
}

TEST(DayCount, CountsBothEnds) {
    EXPECT_EQ(schedule::day_count({QDate(2026, 3, 5), {}, QDate(2026, 3, 5), {}}), 1);
    // 27 and 28 February, 1 and 2 March: 2026 is no leap year. The dates are three days apart, and
    // counting both ends makes four.
    EXPECT_EQ(schedule::day_count({QDate(2026, 2, 27), {}, QDate(2026, 3, 2), {}}), 4);
    EXPECT_EQ(schedule::day_count({QDate(2026, 3, 5), {}, std::nullopt, {}}), std::nullopt);
}

}  // namespace
