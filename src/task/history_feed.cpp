/*
 * Turns raw JSON values into the short texts of a change row. Neither formatter reports a failure:
 * what it cannot read becomes the em dash. A date is checked for its shape, then read as numbers,
 * then checked against the calendar, and only then picks a month name.
 */
#include "task/history_feed.h"

#include <array>
#include <string_view>

#include "i18n.h"

namespace history_feed {

namespace {

constexpr std::string_view em_dash = "\u2014";

constexpr std::array<std::string_view, 12> months_en{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> months_ru{"янв", "фев", "мар", "апр", "мая", "июн",
                                                     "июл", "авг", "сен", "окт", "ноя", "дек"};

bool digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Checks nothing itself: the text must have passed digits(), and four digits at most keep it far
// from overflow.
int number(std::string_view text) {
    int n = 0;
    for (const char c : text) n = n * 10 + (c - '0');
    return n;
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000, 28 in
// 1900.
int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::string format_date_value(const sdk::Json& value) {
    if (!value.is_string()) return std::string(em_dash);
    const auto& text = value.get_ref<const std::string&>();
    // Longer text is accepted and its tail ignored: "2024-03-05T10:00" gives "Mar 5".
    if (text.size() < 10) return std::string(em_dash);
    const std::string_view head(text.data(), 10);
    if (head[4] != '-' || head[7] != '-' || !digits(head.substr(0, 4)) || !digits(head.substr(5, 2)) ||
        !digits(head.substr(8, 2)))
        return std::string(em_dash);
    const int year = number(head.substr(0, 4));
    const int month = number(head.substr(5, 2));
    const int day = number(head.substr(8, 2));
    // The month tests must stand before days_in_month, which would read outside its table for
    // month 0 or 13.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::string(em_dash);
    const auto index = static_cast<std::size_t>(month - 1);
    if (i18n::current_locale().starts_with("ru"))
        return std::to_string(day) + " " + std::string(months_ru[index]);
    return std::string(months_en[index]) + " " + std::to_string(day);
}

std::string short_id(const sdk::Json& value) {
    if (!value.is_string()) return std::string(em_dash);
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() < 5) return std::string(em_dash);
    // A UTF-8 continuation byte right after the fifth byte would split a character.
    if (text.size() > 5 && (static_cast<unsigned char>(text[5]) & 0xC0) == 0x80) return std::string(em_dash);
    return text.substr(0, 5);
}

}  // namespace history_feed
