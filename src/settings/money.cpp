/*
 * Turns billing amounts and dates into display text. The separators are chosen once from the
 * locale, then the sign, grouped whole part, hundredths and currency are appended in that order.
 */
#include "settings/money.h"

#include "settings/dates.h"

namespace billing {

namespace {

constexpr std::string_view no_break_space = "\u00A0";

// This is a prefix test, so "ru" and "ru-RU" both match.
bool russian_separators(std::string_view locale) { return locale.size() > 1 && locale.starts_with("ru"); }

}  // namespace

std::string format_date(std::string_view text) { return settings::local_date(text); }

std::string format_money(std::int64_t amount, std::string_view currency, std::string_view locale) {
    const bool russian = russian_separators(locale);
    const std::string_view thousands = russian ? no_break_space : std::string_view(",");
    const std::string_view decimal = russian ? std::string_view(",") : std::string_view(".");

    // The magnitude as unsigned: negating the most negative amount as a signed number overflows.
    const std::uint64_t magnitude = amount < 0 ? std::uint64_t(0) - std::uint64_t(amount) : std::uint64_t(amount);
    const std::uint64_t whole = magnitude / 100;
    const std::uint64_t cents = magnitude % 100;

    const std::string digits = std::to_string(whole);
    std::string text;
    if (amount < 0) text += '-';
    // A separator goes in wherever the digits left are a multiple of three: "1234567" gets one
    // before the 2 (six left) and one before the 5 (three left).
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += thousands;
        text += digits[i];
    }
    // Both digits are written, so 1205 gives "12.05" and 1200 gives "12".
    if (cents != 0) {
        text += decimal;
        text += char('0' + cents / 10);
        text += char('0' + cents % 10);
    }
    text += no_break_space;
    text += currency == "RUB" ? std::string_view("\u20BD") : currency;
    return text;
}

}  // namespace billing
