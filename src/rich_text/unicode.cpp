/*
 * Steps through UTF-8 text and tests or converts its characters, with offsets counted in bytes and
 * indexes in characters. The walking functions take a sequence's length from its lead byte and do
 * not check the bytes that follow. The strict rules sit in well_formed_length, on which both the
 * validity test and the repair are built. Trimming and the white-space tests decode a character
 * and then ask ICU about it.
 */
#include "rich_text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

namespace rich_text::unicode {

size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // Continuation bytes and 0xF8 upward also advance by one, so a walk over malformed text still
    // ends.
    return 1;
}

char32_t decode_at(std::string_view text, size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    const size_t length = sequence_length(lead);
    // A sequence cut off by the end of the text yields its bare lead byte instead of a read past
    // the view.
    if (length == 1 || offset + length > text.size()) return lead;
    // The mask keeps the lead's payload bits, 0x0F for length 3. E2 82 AC starts as 0x2, then
    // becomes 0x82 and at last 0x20AC.
    char32_t value = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
    return value;
}

size_t previous_boundary(std::string_view text, size_t offset) {
    // An offset of 0 would wrap round here, so the callers below rule out an empty text first.
    size_t at = offset - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

// Counts the bytes that are not continuation bytes, without decoding. A stray continuation byte
// adds nothing here but is one step in offset_of_char, so the two agree on well-formed text.
size_t char_count(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

size_t offset_of_char(std::string_view text, size_t index) {
    size_t offset = 0;
    for (size_t i = 0; i < index && offset < text.size(); ++i)
        offset += sequence_length(static_cast<unsigned char>(text[offset]));
    // A truncated last sequence can carry the offset past the end.
    return std::min(offset, text.size());
}

size_t chars_before(std::string_view text, size_t offset) {
    return char_count(text.substr(0, std::min(offset, text.size())));
}

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

size_t utf16_length(char32_t c) { return c >= 0x10000 ? 2 : 1; }

namespace {
// Length of the well-formed sequence at `offset`, or 0 with `valid_prefix` set to the length of
// its longest well-formed beginning (at least 1).
size_t well_formed_length(std::string_view text, size_t offset, size_t& valid_prefix) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    valid_prefix = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    // The lead narrows the range of the second byte alone: E0 and F0 need a higher start to bar
    // overlong forms, ED a lower end to bar surrogates, and F4 a lower end to stay within
    // U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (offset + i >= text.size()) return 0;
        const auto byte = static_cast<unsigned char>(text[offset + i]);
        if (byte < low || byte > high) return 0;
        low = 0x80;
        high = 0xBF;
        valid_prefix = i + 1;
    }
    return length;
}
}  // namespace

bool is_valid_utf8(std::string_view text) {
    size_t offset = 0;
    size_t prefix = 0;
    while (offset < text.size()) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        const size_t length = well_formed_length(text, offset, prefix);
        if (length == 0) return false;
        offset += length;
    }
    return true;
}

std::string make_valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t offset = 0;
    size_t prefix = 0;
    while (offset < text.size()) {
        const size_t length = well_formed_length(text, offset, prefix);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // The prefix is at least 1, so the loop moves on. E2 82 41 becomes one U+FFFD for the
            // first two bytes, and 41 is then read afresh and kept.
            offset += prefix;
        } else {
            out.append(text, offset, length);
            offset += length;
        }
    }
    return out;
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

std::string to_lower(std::string_view text) {
    auto value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    value.toLower(icu::Locale::getRoot());
    std::string out;
    value.toUTF8String(out);
    return out;
}

std::string to_upper(std::string_view text) {
    auto value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    value.toUpper(icu::Locale::getRoot());
    std::string out;
    value.toUTF8String(out);
    return out;
}

bool starts_with_white_space(std::string_view text) { return !text.empty() && is_white_space(decode_at(text, 0)); }

bool ends_with_white_space(std::string_view text) {
    return !text.empty() && is_white_space(decode_at(text, previous_boundary(text, text.size())));
}

std::string_view trim_start(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const char32_t c = decode_at(text, at);
        if (!is_white_space(c)) break;
        // A truncated sequence decodes to its lead byte, which is no white space, so the step
        // never passes the end and substr cannot throw.
        at += sequence_length(static_cast<unsigned char>(text[at]));
    }
    return text.substr(at);
}

std::string_view trim(std::string_view text) {
    text = trim_start(text);
    size_t end = text.size();
    while (end > 0) {
        const size_t start = previous_boundary(text, end);
        if (!is_white_space(decode_at(text, start))) break;
        end = start;
    }
    return text.substr(0, end);
}

}  // namespace rich_text::unicode
