/*
 * Picks the largest of days, hours and minutes that the length fills and translates its whole
 * count.
 */
#include "task/duration.h"

#include "i18n.h"

namespace duration {

std::string short_duration(std::int64_t seconds, std::int32_t nanoseconds) {
    std::int64_t whole = seconds;
    // -1 s with 500000000 ns is -0.5 s, which truncates to 0, not -1.
    if (seconds < 0 && nanoseconds > 0) ++whole;
    std::int64_t minutes = whole / 60;
    if (minutes < 2) minutes = 1;
    const char* key = "task.minutes_short";
    std::int64_t count = minutes;
    if (whole >= 86400) {
        key = "task.days_short";
        count = minutes / 1440;
    } else if (whole >= 3600) {
        key = "task.hours_short";
        count = minutes / 60;
    }
    const std::string number = std::to_string(count);
    return i18n::translate_with(key, {{"count", number}});
}

}  // namespace duration
