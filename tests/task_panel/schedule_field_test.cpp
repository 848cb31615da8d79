/*
 * Drives a ScheduleField the way the panel does, by picking days, presets and typed times, and
 * checks three things after it: the stored Schedule, the side being edited and the `edited`
 * signals sent. The Field helper fixes the clock and records each signal, so the size of `events`
 * tells a user's change from a load. Input goes to the side selected at that moment, which is why
 * several tests call select_side first. The last test changes the locale shared by the whole
 * process and puts "en" back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "i18n.h"
#include "i18n_signal.h"
#include "task/schedule_field.h"

using schedule::Schedule;
using schedule::ScheduleField;
using schedule::ScheduleSide;

namespace {

const QDate today(2026, 3, 10);  // a Tuesday

// The connected lambda holds `this`, so a Field must stay where it was built.
struct Field {
    ScheduleField field{[] { return today; }};
    std::vector<Schedule> events;
    Field() {
        QObject::connect(&field, &ScheduleField::edited, [this](const Schedule& s) { events.push_back(s); });
    }
};

// The first pick fills the start and moves the side to End. The side then stays there, so March 12
// replaces March 9 as the end instead of starting a new range.
TEST(ScheduleField, PicksMoveFromStartToEnd) {
    Field f;
    f.field.pick_date(QDate(2026, 3, 5));
    EXPECT_EQ(f.field.side(), ScheduleSide::End);
    f.field.pick_date(QDate(2026, 3, 9));
    f.field.pick_date(QDate(2026, 3, 12));
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events.back(), (Schedule{QDate(2026, 3, 5), std::nullopt, QDate(2026, 3, 12), std::nullopt}));
    EXPECT_EQ(f.field.side(), ScheduleSide::End);
    // The calendar refuses days before the start while the end is edited.
    EXPECT_TRUE(f.field.calendar()->is_disabled(QDate(2026, 3, 4)));
    f.field.select_side(int(ScheduleSide::Start));
    // The limits work both ways: with the end at March 12, the start cannot be put on the 13th,
    // while the 4th is free again.
    EXPECT_TRUE(f.field.calendar()->is_disabled(QDate(2026, 3, 13)));
    EXPECT_FALSE(f.field.calendar()->is_disabled(QDate(2026, 3, 4)));
}

// Presets go past the calendar's refused days: an end before the start is stored and counted
// as it is (zero or less).
TEST(ScheduleField, PresetsBypassTheRefusedDays) {
    Field f;
    f.field.set_value({QDate(2026, 3, 20), std::nullopt, std::nullopt, std::nullopt});
    f.field.select_side(int(ScheduleSide::End));
    EXPECT_TRUE(f.field.calendar()->is_disabled(today));
    const auto presets = f.field.presets();
    ASSERT_EQ(presets.size(), 4u);
    // Presets are counted from the injected day: index 0 is March 10 itself and index 2 is three
    // days later.
    EXPECT_EQ(presets[0].date, "2026-03-10");
    EXPECT_EQ(presets[2].date, "2026-03-13");
    f.field.pick_preset(0);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.field.value().end_date, std::optional(today));
    // Both end days count, so the result is end minus start plus one: 10 - 20 + 1 = -9. The later
    // case gives 10 - 11 + 1 = 0.
    EXPECT_EQ(schedule::day_count(f.field.value()), std::optional<std::int64_t>(-9));
    EXPECT_NE(f.field.day_count_text().indexOf("-9"), -1) << f.field.day_count_text().toStdString();
    // An end the day before the start gives zero.
    f.field.set_value({QDate(2026, 3, 11), std::nullopt, std::nullopt, std::nullopt});
    f.field.select_side(int(ScheduleSide::End));
    f.field.pick_preset(0);
    EXPECT_EQ(schedule::day_count(f.field.value()), std::optional<std::int64_t>(0));
}

// `stored` is the start time before the commit and `after` the one expected behind it;
// `input_after` is what the text field then shows.
struct CommitCase {
    const char* typed;
    std::optional<std::string> stored;
    bool emits;
    std::optional<std::string> after;
    const char* input_after;
};

class CommitTime : public testing::TestWithParam<CommitCase> {};

TEST_P(CommitTime, StoresOnlyRealChanges) {
    const auto& c = GetParam();
    Field f;
    // The start has a date here, so its time can be kept. Loading sends no signal, so any event
    // counted below comes from commit_time.
    f.field.set_value({QDate(2026, 3, 5), c.stored, std::nullopt, std::nullopt});
    f.field.commit_time(QString::fromUtf8(c.typed));
    EXPECT_EQ(f.events.size(), c.emits ? 1u : 0u) << c.typed;
    EXPECT_EQ(f.field.value().start_time, c.after) << c.typed;
    EXPECT_EQ(f.field.time_text().toStdString(), c.input_after) << c.typed;
}

// "0930" reads as the stored 09:30 and so sends nothing. "24:00" is refused and the field goes
// back to 08:00. Empty text removes a stored time, and blanks count as empty.
INSTANTIATE_TEST_SUITE_P(Table, CommitTime, testing::Values(
    CommitCase{"930", std::nullopt, true, "09:30", "09:30"},
    CommitCase{"0930", "09:30", false, "09:30", "09:30"},
    CommitCase{"24:00", "08:00", false, "08:00", "08:00"},
    CommitCase{"", "08:00", true, std::nullopt, ""},
    CommitCase{"  ", std::nullopt, false, std::nullopt, ""}));

// The end has no date, so a valid time is thrown away without a signal and the text is emptied
// too.
TEST(ScheduleField, TimeWithoutADateIsDropped) {
    Field f;
    f.field.select_side(int(ScheduleSide::End));
    f.field.commit_time("930");
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.field.time_text(), "");
}

TEST(ScheduleField, LoadingNeverEchoesAndSelectsTheEndForAnEndOnlyTask) {
    Field f;
    const Schedule end_only{std::nullopt, std::nullopt, QDate(2026, 3, 9), "18:00"};
    f.field.set_value(end_only);
    EXPECT_EQ(f.field.side(), ScheduleSide::End);
    EXPECT_EQ(f.field.time_text(), "18:00");
    f.field.select_side(int(ScheduleSide::Start));
    f.field.set_value(end_only);  // equal: the side stays
    EXPECT_EQ(f.field.side(), ScheduleSide::Start);
    EXPECT_TRUE(f.events.empty());
}

// Clearing the start takes 09:00 with it but leaves the end's date and time. Clearing everything
// also returns the side to Start.
TEST(ScheduleField, ClearingASideDropsItsTimeAndKeepsTheOther) {
    Field f;
    f.field.set_value({QDate(2026, 3, 5), "09:00", QDate(2026, 3, 9), "18:00"});
    f.field.clear_side(int(ScheduleSide::Start));
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events.back(), (Schedule{std::nullopt, std::nullopt, QDate(2026, 3, 9), "18:00"}));
    f.field.clear_all();
    EXPECT_EQ(f.events.back(), Schedule{});
    EXPECT_EQ(f.field.side(), ScheduleSide::Start);
}

// An open field's calendar follows a language switch (month and weekday names).
TEST(ScheduleField, TheCalendarFollowsTheLanguage) {
    i18n::set_current_locale("en");
    Field f;
    EXPECT_EQ(f.field.calendar()->locale().toStdString(), "en");
    i18n::set_current_locale("ru");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(f.field.calendar()->locale().toStdString(), "ru");
    i18n::set_current_locale("en");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(f.field.calendar()->locale().toStdString(), "en");
}

}  // namespace
