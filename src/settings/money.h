#pragma once

// How the billing section writes money and dates.
//
//   billing::format_money(123456789, "RUB", "ru")   "1 234 567,89 ₽" (no-break spaces)
//   billing::format_date("2026-02-28T22:30:00Z")   "01.03.2026" at UTC+3

#include <cstdint>
#include <string>
#include <string_view>

namespace billing {

// An amount in hundredths: the sign ("-" only), the whole part grouped in threes from the right,
// the hundredths after the decimal mark unless they are 0, a no-break space and the currency
// ("₽" for exactly "RUB", any other code as it is). A locale of more than one character that
// begins with "ru" groups with no-break spaces and marks decimals with ","; any other with ","
// and ".". The most negative amount is written too.
std::string format_money(std::int64_t amount, std::string_view currency, std::string_view locale);

// The local calendar date ("%d.%m.%Y") of an RFC 3339 date-time with its offset; "" for any
// other text, a bare date included.
std::string format_date(std::string_view text);

}  // namespace billing
