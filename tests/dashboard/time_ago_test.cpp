// Relative times at the 30-day edge, and the Russian plural forms of the minutes, hours and days.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "i18n.h"
#include "shell/dashboard/dates.h"

using dashboard::time_ago;

namespace {

constexpr std::int64_t day = 86400;

class TimeAgo : public testing::Test {
protected:
    void TearDown() override { i18n::set_current_locale("en"); }
    static std::string ago(std::int64_t seconds, const sdk::Instant& now, const QTimeZone& zone = QTimeZone::utc()) {
        return time_ago(sdk::Instant::from_unix(now.unix_seconds() - seconds), now, zone).toStdString();
    }
};

}  // namespace

// Below 30 days the text counts days; from exactly 30 days on it is the moment's date in the
// given zone, whatever the language.
TEST_F(TimeAgo, ThirtyDaysTurnsIntoTheLocalDate) {
    i18n::set_current_locale("en");
    const auto then = sdk::Instant::from_utc(2026, 11, 14, 12, 0, 0);
    const auto at = [&](std::int64_t seconds) { return sdk::Instant::from_unix(then.unix_seconds() + seconds); };
    EXPECT_EQ(time_ago(then, at(30 * day), QTimeZone::utc()).toStdString(), "14.11.2026");
    EXPECT_EQ(time_ago(then, at(30 * day - 1), QTimeZone::utc()).toStdString(), "29 days ago");
    EXPECT_EQ(time_ago(then, at(29 * day + 23 * 3600), QTimeZone::utc()).toStdString(), "29 days ago");
    EXPECT_EQ(time_ago(then, at(400 * day), QTimeZone::utc()).toStdString(), "14.11.2026");
    // 22:30 UTC on the 14th is the 15th at UTC+3 and still the 14th at UTC-5.
    const auto late = sdk::Instant::from_utc(2026, 11, 14, 22, 30, 0);
    const auto later = sdk::Instant::from_unix(late.unix_seconds() + 30 * day);
    EXPECT_EQ(time_ago(late, later, QTimeZone(3 * 3600)).toStdString(), "15.11.2026");
    EXPECT_EQ(time_ago(late, later, QTimeZone(-5 * 3600)).toStdString(), "14.11.2026");
    i18n::set_current_locale("ru");
    EXPECT_EQ(time_ago(then, at(30 * day), QTimeZone::utc()).toStdString(), "14.11.2026");
    EXPECT_EQ(time_ago(then, at(30 * day - 1), QTimeZone::utc()).toStdString(), "29 дней назад");
}

TEST_F(TimeAgo, RussianPluralForms) {
    i18n::set_current_locale("ru");
    const auto now = sdk::Instant::from_utc(2026, 12, 16, 12, 0, 0);
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    for (const auto& c : {Case{30, "только что"}, Case{60, "1 минуту назад"}, Case{2 * 60, "2 минуты назад"},
                          Case{4 * 60, "4 минуты назад"}, Case{5 * 60, "5 минут назад"}, Case{11 * 60, "11 минут назад"},
                          Case{12 * 60, "12 минут назад"}, Case{14 * 60, "14 минут назад"}, Case{21 * 60, "21 минуту назад"},
                          Case{22 * 60, "22 минуты назад"}, Case{25 * 60, "25 минут назад"}, Case{59 * 60, "59 минут назад"},
                          Case{3600, "1 час назад"}, Case{3 * 3600, "3 часа назад"}, Case{5 * 3600, "5 часов назад"},
                          Case{11 * 3600, "11 часов назад"}, Case{21 * 3600, "21 час назад"}, Case{22 * 3600, "22 часа назад"},
                          Case{day, "1 день назад"}, Case{2 * day, "2 дня назад"}, Case{5 * day, "5 дней назад"},
                          Case{11 * day, "11 дней назад"}, Case{21 * day, "21 день назад"}, Case{24 * day, "24 дня назад"},
                          Case{29 * day, "29 дней назад"}}) {
        EXPECT_EQ(ago(c.seconds, now), c.text) << c.seconds;
    }
}

// Whole counts never choose the "other" form in Russian; it is the form a missing one falls
// back to, and reads as the "many" form does.
TEST_F(TimeAgo, RussianOtherFormsReadAsMany) {
    i18n::set_current_locale("ru");
    struct Case {
        const char* key;
        const char* text;
    };
    for (const auto& c : {Case{"dashboard.minutes_ago", "%{n} минут назад"}, Case{"dashboard.hours_ago", "%{n} часов назад"},
                          Case{"dashboard.days_ago", "%{n} дней назад"}}) {
        EXPECT_EQ(i18n::translate(std::string(c.key) + ".other"), c.text) << c.key;
        EXPECT_EQ(i18n::translate(std::string(c.key) + ".many"), c.text) << c.key;
    }
}
