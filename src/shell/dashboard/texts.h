#pragma once

// Small text helpers shared by the dashboard's sources (rules.cpp, dashboard.cpp, rows.cpp).

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n.h"
#include "rich_text/unicode.h"

namespace dashboard::texts {

inline QString tx(std::string_view key) { return QString::fromStdString(i18n::translate(key)); }
inline QString tr_plural(std::string_view key, std::int64_t n) {
    return QString::fromStdString(i18n::translate_plural(key, n));
}
inline QString tr_with(std::string_view key, std::string_view name, const QString& value) {
    const std::string text = value.toStdString();
    return QString::fromStdString(i18n::translate_with(key, {{name, text}}));
}
inline QString q(const std::string& text) { return QString::fromStdString(text); }
inline QString q(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }
inline std::string lower(std::string_view text) { return rich_text::unicode::to_lower(text); }

// The first five bytes of a time of day ("18:30" of "18:30:15"), when it is one.
inline std::optional<std::string> hours_minutes(const std::optional<std::string>& time) {
    if (!time || time->size() < 5) return std::nullopt;
    if (time->size() > 5 && (static_cast<unsigned char>((*time)[5]) & 0xC0) == 0x80) return std::nullopt;
    return time->substr(0, 5);
}

}  // namespace dashboard::texts
