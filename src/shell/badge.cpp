/*
 * Works out a badge's colours, letter and picture source. A colour text that does not parse falls
 * back to the theme: muted text for a strip's segment, primary background for badges and chips.
 */
#include "shell/badge.h"

#include "color.h"
#include "images.h"
#include "kit/theme.h"
#include "rich_text/unicode.h"

namespace shell {

QColor badge_background(std::string_view color) {
    if (auto parsed = color::parse_hex(color)) return *parsed;
    return kit::Theme::instance().color(QStringLiteral("primary.background"));
}

QColor ProjectBadgeStyle::segment_color(const QString& color) const {
    if (auto parsed = color::parse_hex(color.toStdString())) return *parsed;
    return kit::Theme::instance().color(QStringLiteral("muted.foreground"));
}

QColor ProjectBadgeStyle::chip_color(const QString& color) const {
    if (auto parsed = color::parse_hex(color.toStdString())) return *parsed;
    return kit::Theme::instance().color(QStringLiteral("primary.background"));
}

QString ProjectBadgeStyle::picture(const QString& address, double radius) const {
    return address.isEmpty() ? QString() : images::picture_source(address, radius);
}

std::string badge_initial(std::string_view name) {
    // Checked as a whole first, since the cut below relies on valid UTF-8.
    if (name.empty() || !rich_text::unicode::is_valid_utf8(name)) return {};
    // The first byte tells the length, so a letter of several bytes stays whole: "é" takes two.
    const size_t length = rich_text::unicode::sequence_length(static_cast<unsigned char>(name.front()));
    return rich_text::unicode::to_upper(name.substr(0, std::min(length, name.size())));
}

}  // namespace shell
