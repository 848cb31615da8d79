#pragma once

// The packed locale table: "<entries>;" then, per entry, "<key bytes>,<value bytes>;<key><value>"
// with no separator between entries. Only the lengths delimit keys and values, so both may
// hold any byte. Header-only: the build-time generator (locales/tool) includes it too.

#include <charconv>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace i18n {

// Entries in ascending byte order of their keys (std::map<std::string, …> order).
inline std::string pack_table(const std::map<std::string, std::string>& entries) {
    std::string out = std::to_string(entries.size()) + ";";
    for (const auto& [key, value] : entries) {
        out += std::to_string(key.size());
        out += ',';
        out += std::to_string(value.size());
        out += ';';
        out += key;
        out += value;
    }
    return out;
}

// The entries of a packed table, in table order; nothing when the text is not a well-formed
// table (bad number, a length past the end, bytes after the last value).
inline std::optional<std::vector<std::pair<std::string_view, std::string_view>>> unpack_table(
    std::string_view packed) {
    auto read_number = [&](std::size_t& pos, char end) -> std::optional<std::size_t> {
        std::size_t value = 0;
        const char* first = packed.data() + pos;
        const char* last = packed.data() + packed.size();
        const auto result = std::from_chars(first, last, value);
        if (result.ec != std::errc() || result.ptr == last || *result.ptr != end) return std::nullopt;
        pos = std::size_t(result.ptr - packed.data()) + 1;
        return value;
    };
    std::size_t pos = 0;
    const auto count = read_number(pos, ';');
    if (!count) return std::nullopt;
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    entries.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        const auto key_size = read_number(pos, ',');
        if (!key_size) return std::nullopt;
        const auto value_size = read_number(pos, ';');
        if (!value_size) return std::nullopt;
        if (packed.size() - pos < *key_size || packed.size() - pos - *key_size < *value_size) {
            return std::nullopt;
        }
        entries.emplace_back(packed.substr(pos, *key_size), packed.substr(pos + *key_size, *value_size));
        pos += *key_size + *value_size;
    }
    if (pos != packed.size()) return std::nullopt;
    return entries;
}

}  // namespace i18n
