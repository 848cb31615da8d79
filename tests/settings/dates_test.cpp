// The strict reader of the service's date-times and the local dates shown from them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "settings/dates.h"

namespace {

// The machine's zone for one test: UTC+3 without daylight saving, then back.
class MoscowTime : public testing::Test {
protected:
    void SetUp() override {
        before_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Moscow");
        tzset();
    }
    void TearDown() override {
        if (before_.isNull()) qunsetenv("TZ");
        else qputenv("TZ", before_);
        tzset();
    }

private:
    QByteArray before_;
};

TEST_F(MoscowTime, ShowsTheLocalCalendarDateOfFullDateTimesOnly) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"2026-02-28T22:30:00Z", "01.03.2026"},       // crosses midnight at UTC+3
        {"2026-02-28T20:59:59Z", "28.02.2026"},
        {"2026-02-28t22:30:00z", "01.03.2026"},       // lower-case separators
        {"2026-02-28 22:30:00+00:00", "01.03.2026"},  // space for T
        {"2026-03-01T01:30:00+03:00", "01.03.2026"},
        {"2026-03-01T00:30:00+05:00", "28.02.2026"},
        {"2026-02-28T18:00:00-05:00", "01.03.2026"},
        {"2025-03-05T10:00:00.123456Z", "05.03.2025"},  // fractions of any length
        {"2026-02-28", ""},                   // a bare date
        {"2026-02-28T22:30:00", ""},          // no offset
        {"2026-02-28T22:30Z", ""},            // no seconds
        {"2026-02-28T22:30:00.Z", ""},        // a dot without digits
        {"2026-02-28T22:30:00+0300", ""},     // offset without its colon
        {"2026-02-28T22:30:00+03", ""},
        {"2026-02-28T22:30:00Z ", ""},        // trailing text
        {" 2026-02-28T22:30:00Z", ""},
        {"2026-02-30T10:00:00Z", ""},         // no such day
        {"2026-13-01T10:00:00Z", ""},
        {"2026-02-28T24:00:00Z", ""},
        {"2026-02-28T22:60:00Z", ""},
        {"2026-02-28T22:30:00+24:00", ""},
        {"2026/02/28T22:30:00Z", ""},
        {"2026-02-28X22:30:00Z", ""},
        {"+026-02-28T22:30:00Z", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::local_date(std::string_view(c.text)), c.shown) << c.text;
    EXPECT_EQ(settings::local_date(std::optional<std::string>()), "");
}

TEST(Rfc3339, TheInstantHonoursOffsetAndFraction) {
    const auto plus = settings::parse_rfc3339("2026-03-01T01:30:00.250+03:00");
    const auto zulu = settings::parse_rfc3339("2026-02-28T22:30:00.25Z");
    ASSERT_TRUE(plus && zulu);
    EXPECT_EQ(*plus, *zulu);
    EXPECT_EQ(zulu->toMSecsSinceEpoch() % 1000, 250);
    EXPECT_EQ(zulu->timeSpec(), Qt::UTC);
}

}  // namespace
