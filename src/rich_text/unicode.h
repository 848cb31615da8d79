#pragma once

// UTF-8 walking and the Unicode properties the editor's rules use (through ICU).

#include <cstddef>
#include <string>
#include <string_view>

namespace rich_text::unicode {

// Byte length of the UTF-8 sequence that starts with `lead` (1 for stray continuation bytes).
size_t sequence_length(unsigned char lead);
// The scalar value at byte offset `offset` (which must lie on a character boundary).
char32_t decode_at(std::string_view text, size_t offset);
// The start of the character that ends at `offset` (offset > 0).
size_t previous_boundary(std::string_view text, size_t offset);
size_t char_count(std::string_view text);
// Byte offset of character `index` (the text's length when index is the character count or more).
size_t offset_of_char(std::string_view text, size_t index);
// Characters before `offset` (the whole text's count when offset lies beyond it).
size_t chars_before(std::string_view text, size_t offset);
std::string encode(char32_t c);
size_t utf16_length(char32_t c);
// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);
// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart),
// so that text from outside can be walked and written as JSON without surprises.
std::string make_valid_utf8(std::string_view text);

bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);
// Letters and digits in the Unicode sense (Alphabetic or a numeric general category).
bool is_alphanumeric(char32_t c);
// Full lower-case mapping.
std::string to_lower(std::string_view text);
// Full upper-case mapping ("ß" becomes "SS").
std::string to_upper(std::string_view text);
// Whether `text` begins or ends with a White_Space character.
bool starts_with_white_space(std::string_view text);
bool ends_with_white_space(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace rich_text::unicode
