#include "shell/badge.h"

#include "color.h"
#include "kit/theme.h"
#include "rich_text/unicode.h"

namespace shell {

QColor badge_background(std::string_view color) {
    if (auto parsed = color::parse_hex(color)) return *parsed;
    return kit::Theme::instance().color(QStringLiteral("primary.background"));
}

std::string badge_initial(std::string_view name) {
    if (name.empty() || !rich_text::unicode::is_valid_utf8(name)) return {};
    const size_t length = rich_text::unicode::sequence_length(static_cast<unsigned char>(name.front()));
    return rich_text::unicode::to_upper(name.substr(0, std::min(length, name.size())));
}

}  // namespace shell
