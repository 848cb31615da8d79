#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/error.h"

// The reader's tree types, declared only: units that walk a tree include <simdjson.h>.
namespace simdjson::dom {
class element;
class object;
}  // namespace simdjson::dom

namespace sdk {

// The texts of record decoding failures. The expected-texts are the record reader's ("a string",
// "i64", "struct UserBrief" ...); the found value is described by describe_value.

// "null", "boolean `true`", "integer `5`", "floating point `5.0`", "string \"x\"" (with
// backslash escapes), "sequence" or "map".
std::string describe_value(simdjson::dom::element value);
// The float as the shortest text that reads back as the same number, with ".0" after whole
// values ("22.0", "0.1", "1e+300").
std::string float_text(double value);
// The string in double quotes with backslash escapes for quotes, backslashes and control
// characters.
std::string quoted(std::string_view text);

// "invalid type: {found}, expected {expected}"
std::string invalid_type(simdjson::dom::element found, std::string_view expected);
std::string invalid_type_text(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value_text(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length_text(std::size_t length, std::string_view expected);
// "missing field `{key}`"
std::string missing_field_text(std::string_view key);

inline constexpr std::string_view map_or_list_text =
    "data did not match any variant of untagged enum MapOrList";

// A decode text as it may go to the crash reporter: when it quotes a string from the server,
// that string is shortened (marked with "…" inside its quotes) so that the whole text has at
// most max_chars characters. Other texts are returned unchanged. Never cuts inside a UTF-8
// sequence or an escape.
std::string decode_text_for_report(std::string_view text, std::size_t max_chars = 80);

// An error's text as it may go to the crash reporter: Error::to_string, with the decode text of
// an Error::Decode cut by decode_text_for_report.
std::string error_text_for_report(const Error& error);

}  // namespace sdk
