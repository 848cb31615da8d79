/*
 * Writes dates and elapsed times as dashboard text in English or Russian, and reads day strings
 * from the service. Month names and short forms come from kit, full weekday names from the two
 * tables here. A single instant becomes a date through local_date(); LocalDates keeps the zone
 * offset between calls and so suits long lists. time_ago() gives relative words for recent moments
 * and sends older ones through local_date() and numeric_date().
 */
#include "shell/dashboard/dates.h"

#include <QDateTime>

#include <limits>

#include "i18n.h"
#include "kit/date_picker.h"

namespace dashboard {
namespace {

constexpr const char* en_weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* ru_weekdays[] = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"};

// Weekdays run from 1 for Monday to 7 for Sunday, as in QDate. An invalid date has 0, which would
// index before the table, so long_date() returns before it gets here.
QString day_name(const char* const* table, int weekday) { return QString::fromUtf8(table[weekday - 1]); }

}  // namespace

bool is_russian(std::string_view locale) { return locale.size() >= 2 && locale.substr(0, 2) == "ru"; }

QString short_date(QDate date, std::string_view locale) { return kit::short_date(date, locale); }

QString long_date(QDate date, std::string_view locale) {
    if (!date.isValid()) return {};
    if (is_russian(locale)) {
        return QStringLiteral("%1, %2 %3").arg(day_name(ru_weekdays, date.dayOfWeek())).arg(date.day()).arg(kit::month_name_after_day(locale, date.month()));
    }
    return QStringLiteral("%1, %2 %3").arg(day_name(en_weekdays, date.dayOfWeek()), kit::month_name_after_day(locale, date.month())).arg(date.day());
}

QString weekday_abbreviation(QDate date, std::string_view locale) {
    if (!date.isValid()) return {};
    return kit::weekday_abbreviation(locale, date.dayOfWeek());
}

QString numeric_date(QDate date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

std::optional<QDate> parse_day(std::string_view text) {
    if (text.size() > 10) {
        const auto next = static_cast<unsigned char>(text[10]);
        // A continuation byte here means the cut would split a character; the text then keeps its
        // length and the size test below rejects it.
        if ((next & 0xC0) != 0x80) text = text.substr(0, 10);
    }
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    auto number = [&](size_t from, size_t length) {
        int n = 0;
        for (size_t i = from; i < from + length; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    // QDate refuses days the calendar lacks, so 2023-02-30 passes the digit test and still yields
    // nothing.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!date.isValid()) return std::nullopt;
    return date;
}

QDate local_date(sdk::Instant instant, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(instant.unix_seconds(), zone).date();
}

QDate LocalDates::operator()(sdk::Instant instant) {
    const std::int64_t seconds = instant.unix_seconds();
    // The initial range [1, 0) is empty, so the first call looks the offset up.
    if (seconds < from_ || seconds >= to_) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
        offset_ = zone_.offsetFromUtc(at);
        // Without a transition on one side, the offset holds without end on that side.
        from_ = std::numeric_limits<std::int64_t>::min();
        to_ = std::numeric_limits<std::int64_t>::max();
        if (zone_.hasTransitions()) {
            const auto before = zone_.previousTransition(at);
            if (before.atUtc.isValid()) {
                // A transition exactly at this instant is not "before" it: then the stretch
                // starts here.
                from_ = before.offsetFromUtc == offset_ ? before.atUtc.toSecsSinceEpoch() : seconds;
            }
            const auto after = zone_.nextTransition(at);
            if (after.atUtc.isValid()) to_ = after.atUtc.toSecsSinceEpoch();
        }
    }
    const std::int64_t local = seconds + offset_;
    // Division cuts towards zero, so a moment before 1970 needs one day less: local -1 gives 0 - 1
    // = -1, which is 1969-12-31.
    const std::int64_t days = local / 86400 - (local % 86400 < 0 ? 1 : 0);
    return QDate::fromJulianDay(days + 2440588);  // 2440588: the Julian day of 1970-01-01
}

QString time_ago(sdk::Instant then, sdk::Instant now, const QTimeZone& zone) {
    // The exact elapsed time cut towards zero in whole seconds: moments whose whole seconds are
    // 60 apart can lie just under a minute apart.
    std::int64_t seconds = now.unix_seconds() - then.unix_seconds();
    // From 0.9 s to 60.1 s the whole seconds differ by 60 but 59 have passed, so this reads as
    // just now.
    if (seconds > 0 && now.nanoseconds() < then.nanoseconds()) --seconds;
    if (seconds < 0 && now.nanoseconds() > then.nanoseconds()) ++seconds;
    // A `then` later than `now` gives a negative count and also lands here.
    if (seconds < 60) return QString::fromStdString(i18n::translate("dashboard.just_now"));
    if (seconds < 3600) return QString::fromStdString(i18n::translate_plural("dashboard.minutes_ago", seconds / 60));
    if (seconds < 86400) return QString::fromStdString(i18n::translate_plural("dashboard.hours_ago", seconds / 3600));
    if (seconds < 30 * 86400) return QString::fromStdString(i18n::translate_plural("dashboard.days_ago", seconds / 86400));
    return numeric_date(local_date(then, zone));
}

}  // namespace dashboard
