/*
 * Validates UTF-8 and converts between it and UTF-16, the unit in which text offsets are counted.
 * Decoder::read_string runs the strict check on text as it comes off the wire. utf16_length,
 * utf8_offset_of_utf16 and to_utf16 classify bytes by their lead bits without checking again, so
 * they rely on valid input. In the other direction from_utf16 joins surrogate pairs and hands each
 * code point to append_utf8.
 */
#include "crdt/encoding.h"

namespace crdt {

namespace {
// Length of the UTF-8 sequence at s[i], or 0 when it is not well formed.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    std::uint32_t min;
    if ((b0 & 0xe0) == 0xc0) n = 2, min = 0x80;
    else if ((b0 & 0xf0) == 0xe0) n = 3, min = 0x800;
    else if ((b0 & 0xf8) == 0xf0) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four.
    std::uint32_t cp = b0 & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) {
        auto b = static_cast<std::uint8_t>(s[i + k]);
        if ((b & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    // Rejects overlong forms, values past the Unicode range and encoded surrogates. For example c0
    // 80 decodes to 0, below the 0x80 minimum for two bytes.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}
}  // namespace

bool utf8_valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<std::uint8_t>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        auto n = sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Decoder::read_string() {
    auto n = read_var_uint();
    // Bounds are checked before anything is copied, so a huge length prefix throws instead of
    // allocating.
    auto v = read_raw_view(n);
    if (!utf8_valid(v)) throw DecodeError("invalid UTF-8 in string");
    return std::string(v);
}

std::size_t utf16_length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes add nothing, so this counts one unit per character.
        if ((c & 0xc0) != 0x80) ++n;
        if ((c & 0xf8) == 0xf0) ++n;  // four-byte sequences take a surrogate pair
    }
    return n;
}

std::size_t utf8_offset_of_utf16(std::string_view s, std::size_t units, bool* split_pair) {
    if (split_pair) *split_pair = false;
    std::size_t i = 0, u = 0;
    while (i < s.size() && u < units) {
        auto c = static_cast<std::uint8_t>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : 4;
        std::size_t w = len == 4 ? 2 : 1;
        // A four-byte character is two units, so units = 1 at the start of one lands in its
        // middle. The character's start is returned and the caller decides what becomes of the
        // halves.
        if (u + w > units) {
            if (split_pair) *split_pair = true;
            return i;
        }
        u += w;
        i += len;
    }
    return i;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

std::u16string to_utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<std::uint8_t>(s[i]);
        std::uint32_t cp;
        std::size_t len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xe0) == 0xc0) cp = c & 0x1f, len = 2;
        else if ((c & 0xf0) == 0xe0) cp = c & 0x0f, len = 3;
        else cp = c & 0x07, len = 4;
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xf600 here; its upper ten bits give 0xd83d and its lower ten 0xde00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            // A surrogate without its partner has no valid UTF-8 form; utf8_valid would reject it
            // on the way back in.
            c = 0xfffd;
        }
        append_utf8(out, c);
    }
    return out;
}

}  // namespace crdt
