#pragma once

// Base64 with the standard alphabet and "=" padding, for the byte strings of shared
// descriptions (updates, state vectors, awareness states). Decoding skips tab, line feed, form
// feed, carriage return and space anywhere, and accepts padding at the end of any group of four.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rich_text::collab::base64 {

using Bytes = std::vector<std::uint8_t>;

std::string encode(const Bytes& bytes);
// None when the text is not acceptable.
std::optional<Bytes> decode(std::string_view text);
// The text without tab, line feed, form feed, carriage return and space (vertical tab stays).
std::string strip_whitespace(std::string_view text);

}  // namespace rich_text::collab::base64
