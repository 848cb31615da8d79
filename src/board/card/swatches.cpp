/*
 * Turns colour texts into values for QML; both methods convert to UTF-8 and leave the rules to
 * plain functions.
 */
#include "board/card/swatches.h"

#include "color.h"

namespace board {

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only A to Z are folded, so the bytes of other letters must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

QVariant Swatches::parse(const QString& text) const {
    const auto parsed = color::parse_hex(text.toStdString());
    return parsed ? QVariant::fromValue(*parsed) : QVariant();
}

bool Swatches::same_ignoring_case(const QString& a, const QString& b) const {
    return same_ignoring_ascii_case(a.toStdString(), b.toStdString());
}

}  // namespace board
