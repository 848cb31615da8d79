/*
 * Turns names, ids and JSON values into the encoded text of a request URL. For a query,
 * append_query calls encode_query, which picks a text for each value by its JSON type and passes
 * it through add_parameter to form_encode. Path segments take a separate route with slightly
 * different rules, so the two encoders are not interchangeable. Nothing is shared between calls.
 */
#include "sdk/http.h"

namespace sdk::http {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// The high four bits give the first digit and the low four the second: 0x2F becomes %2F.
void append_escaped(std::string& out, unsigned char byte) {
    out += '%';
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0x0F];
}

// Tests ASCII ranges only, so the locale plays no part and each byte of a multi-byte character
// gets escaped: "é" becomes %C3%A9.
bool is_alnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Server-provided strings may hold invalid UTF-8; writing them must not throw.
std::string compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void add_parameter(std::string& out, std::string_view name, std::string_view value) {
    // Each parameter writes at least "=", so the text is empty only before the first one, even if
    // names and values are empty.
    if (!out.empty()) out += '&';
    out += form_encode(name);
    out += '=';
    out += form_encode(value);
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Here "~" stays and a space becomes %20; form_encode instead escapes "~", keeps "*" and
        // writes a space as "+".
        if (is_alnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            append_escaped(out, byte);
        }
    }
    return out;
}

std::string form_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_alnum(byte) || byte == '*' || byte == '-' || byte == '.' || byte == '_') {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            append_escaped(out, byte);
        }
    }
    return out;
}

std::string encode_query(const QueryList& query) {
    std::string out;
    for (const auto& [name, value] : query) {
        switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            break;
        case Json::value_t::boolean:
            add_parameter(out, name, value.get<bool>() ? "1" : "0");
            break;
        case Json::value_t::string:
            add_parameter(out, name, value.get_ref<const std::string&>());
            break;
        case Json::value_t::array: {
            // The brackets are encoded with the name: "ids" with [1, 2] gives
            // ids%5B%5D=1&ids%5B%5D=2. An empty array adds nothing.
            const std::string list_name = name + "[]";
            for (const auto& element : value) {
                if (element.is_null()) continue;
                if (element.is_boolean()) {
                    add_parameter(out, list_name, element.get<bool>() ? "1" : "0");
                } else if (element.is_string()) {
                    add_parameter(out, list_name, element.get_ref<const std::string&>());
                } else {
                    add_parameter(out, list_name, compact(element));
                }
            }
            break;
        }
        default:  // numbers, objects, binary
            add_parameter(out, name, compact(value));
            break;
        }
    }
    return out;
}

std::string append_query(std::string path, const QueryList& query) {
    const std::string parameters = encode_query(query);
    if (parameters.empty()) return path;
    const auto question = path.find('?');
    if (question == std::string::npos) {
        path += '?';
    } else if (question + 1 < path.size() && path.back() != '&') {
        path += '&';
    }
    path += parameters;
    return path;
}

}  // namespace sdk::http
