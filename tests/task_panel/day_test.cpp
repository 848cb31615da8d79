// When the panel's day ends (its overdue mark is worked out again then).

#include <gtest/gtest.h>

#include <QTimeZone>

#include "task/panel.h"

namespace {

TEST(UntilNextDay, CountsToTheNextLocalMidnight) {
    const QTimeZone zone("Europe/Berlin");
    ASSERT_TRUE(zone.isValid());
    const struct {
        const char* name;
        QDateTime now;
        qint64 ms;
    } cases[] = {
        {"half a minute before", QDateTime(QDate(2026, 3, 9), QTime(23, 59, 30), zone), 30'000},
        {"at midnight a whole day", QDateTime(QDate(2026, 3, 10), QTime(0, 0), zone), 24 * 3600'000},
        {"noon", QDateTime(QDate(2026, 3, 10), QTime(12, 0), zone), 12 * 3600'000},
        // The clocks go forward in the night of 29 March: that day has 23 hours.
        {"short day", QDateTime(QDate(2026, 3, 29), QTime(0, 0), zone), 23 * 3600'000},
        {"last millisecond", QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 999), zone), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(task_panel::until_next_day(c.now), c.ms) << c.name;
}

}  // namespace
