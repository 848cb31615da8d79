/*
 * Converts between byte strings and base64 text, three bytes to four characters. Encoding packs
 * each group into a 24-bit number and cuts it into four sextets. Decoding strips whitespace first,
 * then rebuilds that number group by group and drops the whole result at the first group it cannot
 * read.
 */
#include "rich_text/collab/base64.h"

namespace rich_text::collab::base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;
    return -1;
}

}  // namespace

std::string encode(const Bytes& bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left over gives two characters and "==", two give three and "=". The single byte
    // 0x4D becomes "TQ==".
    if (rest > 0) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= uint32_t(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string strip_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
        out += c;
    }
    return out;
}

std::optional<Bytes> decode(std::string_view text) {
    const std::string s = strip_whitespace(text);
    if (s.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(s.size() / 4 * 3);
    for (size_t g = 0; g < s.size(); g += 4) {
        // Counted from the end of the group; four "=" carry no data and are refused.
        int padding = 0;
        while (padding < 4 && s[g + 3 - padding] == '=') ++padding;
        if (padding == 4) return std::nullopt;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int bits = sextet(s[g + k]);
            if (bits < 0) return std::nullopt;
            v = (v << 6) | uint32_t(bits);
        }
        const uint8_t group[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        // Each closing "=" takes one byte off the group, so "TQ==" yields only 0x4D.
        for (int k = 0; k < 3 - padding; ++k) out.push_back(group[k]);
    }
    return out;
}

}  // namespace rich_text::collab::base64
