/*
 * Builds the messages for record decoding failures and shortens them for a report. A parsed
 * element becomes a phrase through describe_value, which relies on float_text and quoted, and the
 * invalid_* functions wrap that phrase in a sentence. Later decode_text_for_report finds the
 * quoted string again by its fixed lead, its quotes and its escapes, so a change of wording or
 * escaping in the building half must be matched in the cutting half. No state is kept between
 * calls.
 */
#include "sdk/decode_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <simdjson.h>

namespace sdk {

std::string float_text(double value) {
    char buffer[64];
    // Without a precision argument to_chars gives the shortest text that reads back as the same
    // double, at most 24 characters, so 64 bytes suffice.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc{} ? end : buffer);
    // to_chars writes 22.0 as "22", which would read like an integer, so ".0" is added. "1e+300"
    // already has an "e", and the finite check keeps "inf" from becoming "inf.0".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative, pass
    // the c < 0x20 test and be escaped one by one.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escape[16];
                std::snprintf(escape, sizeof escape, "\\u{%x}", c);
                out += escape;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string describe_value(simdjson::dom::element value) {
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::NULL_VALUE:
        return "null";
    case element_type::BOOL:
        // value_unsafe skips the error check, which holds because each case has already
        // established the element's type.
        return value.get_bool().value_unsafe() ? "boolean `true`" : "boolean `false`";
    case element_type::INT64:
        return "integer `" + std::to_string(value.get_int64().value_unsafe()) + "`";
    // simdjson reports this type only for integers too large for a signed 64-bit value.
    case element_type::UINT64:
        return "integer `" + std::to_string(value.get_uint64().value_unsafe()) + "`";
    case element_type::DOUBLE:
        return "floating point `" + float_text(value.get_double().value_unsafe()) + "`";
    case element_type::STRING:
        return "string " + quoted(value.get_string().value_unsafe());
    case element_type::ARRAY:
        return "sequence";
    case element_type::OBJECT:
        return "map";
    }
    return "null";
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
    std::string text = "invalid type: ";
    text += found;
    text += ", expected ";
    text += expected;
    return text;
}

std::string invalid_type(simdjson::dom::element found, std::string_view expected) {
    return invalid_type_text(describe_value(found), expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
    std::string text = "invalid value: ";
    text += found;
    text += ", expected ";
    text += expected;
    return text;
}

std::string invalid_length_text(std::size_t length, std::string_view expected) {
    std::string text = "invalid length ";
    text += std::to_string(length);
    text += ", expected ";
    text += expected;
    return text;
}

std::string missing_field_text(std::string_view key) {
    std::string text = "missing field `";
    text += key;
    text += "`";
    return text;
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; counting all other bytes counts code points.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if (!is_continuation(c)) ++n;
    return n;
}

// The byte length of the first `chars` characters of text.
std::size_t prefix_bytes(std::string_view text, std::size_t chars) {
    std::size_t i = 0;
    while (i < text.size() && chars > 0) {
        ++i;
        while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i]))) ++i;
        --chars;
    }
    return i;
}

// The length in bytes of the escape or character that starts at i inside a quoted string.
std::size_t unit_length(std::string_view body, std::size_t i) {
    if (body[i] == '\\' && i + 1 < body.size()) {
        if (body[i + 1] == 'u') {
            std::size_t close = body.find('}', i);
            return close == std::string_view::npos ? body.size() - i : close + 1 - i;
        }
        return 2;
    }
    std::size_t j = i + 1;
    while (j < body.size() && is_continuation(static_cast<unsigned char>(body[j]))) ++j;
    return j - i;
}

}  // namespace

std::string decode_text_for_report(std::string_view text, std::size_t max_chars) {
    constexpr std::string_view marker = "string \"";
    std::size_t found = std::string_view::npos;
    for (std::string_view lead : {"invalid type: ", "invalid value: "}) {
        if (text.substr(0, lead.size()) == lead && text.substr(lead.size(), marker.size()) == marker) {
            found = lead.size() + marker.size();
            break;
        }
    }
    if (found == std::string_view::npos || count_chars(text) <= max_chars) return std::string(text);

    // The quoted string ends at the first quote that no backslash escapes.
    std::size_t close = found;
    while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
    // Stepping two bytes over an escape can land one past the end when the text stops at a
    // backslash; the clamp keeps substr(close) from throwing.
    if (close >= text.size()) close = text.size();
    const std::string_view head = text.substr(0, found);
    const std::string_view body = text.substr(found, close - found);
    const std::string_view tail = text.substr(close);
    constexpr std::string_view ellipsis = "\u2026";

    // The extra 1 is the ellipsis. For a string found where "i64" was expected, head is 22
    // characters and tail 15, so fixed is 38 and a limit of 80 leaves 42 for the string.
    const std::size_t fixed = count_chars(head) + count_chars(tail) + 1;
    if (fixed > max_chars) {
        // The parts around the string alone exceed the limit, so the whole text is cut from its
        // end, leaving one character for the ellipsis; the closing quote may be lost.
        std::string cut(text.substr(0, prefix_bytes(text, max_chars - 1)));
        cut += ellipsis;
        return cut;
    }
    std::size_t budget = max_chars - fixed;
    // Whole units are taken while they fit. The text is known to be over the limit, so something
    // is always dropped and the ellipsis is never misleading.
    std::size_t keep = 0;
    while (keep < body.size()) {
        const std::size_t unit = unit_length(body, keep);
        const std::size_t chars = count_chars(body.substr(keep, unit));
        if (chars > budget) break;
        budget -= chars;
        keep += unit;
    }
    std::string out(head);
    out += body.substr(0, keep);
    out += ellipsis;
    out += tail;
    return out;
}

std::string error_text_for_report(const Error& error) {
    // The "decode: " prefix is added after cutting and does not count towards the limit.
    if (const auto* decode = error.as_decode()) return "decode: " + decode_text_for_report(decode->detail);
    return error.to_string();
}

}  // namespace sdk
