#include "settings/money.h"

#include <QDateTime>

#include <optional>

#include "sdk/instant.h"

namespace billing {

namespace {

constexpr std::string_view no_break_space = "\u00A0";

bool russian_separators(std::string_view locale) { return locale.size() > 1 && locale.starts_with("ru"); }

bool digits(std::string_view text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// The strict form: date, "T"/"t"/space, time with an optional fraction, then "Z"/"z" or ±hh:mm.
std::optional<sdk::Instant> strict_instant(std::string_view text) {
    if (!digits(text, 0, 4) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
        !digits(text, 8, 2) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2) ||
        text[13] != ':' || !digits(text, 14, 2) || text[16] != ':' || !digits(text, 17, 2)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return std::nullopt;
    }
    const std::string_view offset = text.substr(at);
    const bool utc = offset == "Z" || offset == "z";
    const bool numeric = offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && digits(offset, 1, 2) &&
                         offset[3] == ':' && digits(offset, 4, 2);
    if (!utc && !numeric) return std::nullopt;
    auto instant = sdk::Instant::parse(text);
    if (!instant) return std::nullopt;
    return *instant;
}

}  // namespace

std::string format_date(std::string_view text) {
    const auto instant = strict_instant(text);
    if (!instant) return {};
    const QDateTime local = QDateTime::fromSecsSinceEpoch(instant->unix_seconds(), Qt::LocalTime);
    return local.date().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}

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
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += thousands;
        text += digits[i];
    }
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
