#pragma once

// Colours the service stores as text ("#C2185B": avatars, attributes, columns).

#include <QColor>

#include <optional>
#include <string_view>

namespace color {

// "#" and exactly six hexadecimal digits (either case), opaque; nothing for any other text.
std::optional<QColor> parse_hex(std::string_view text);

}  // namespace color
