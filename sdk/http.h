#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/json.h"

namespace sdk {

// Query parameters of a request, in order: a name and a JSON value each (see
// http::encode_query for how each value becomes parameters).
using QueryList = std::vector<std::pair<std::string, Json>>;

namespace http {

// Percent-encodes every byte of the UTF-8 text outside A-Z, a-z, 0-9 and "-._~" (the slash and
// the percent sign included) with two upper-case hex digits. For every id, slug or name that
// goes into an API path.
std::string encode_path_segment(std::string_view text);

// The application/x-www-form-urlencoded byte serialisation: letters, digits and "*-._" stay,
// a space becomes "+", every other byte is percent-encoded (upper-case hex).
std::string form_encode(std::string_view text);

// The query text (without "?") of a query list: pairs in order; null adds nothing; true/false
// give 1/0; a string gives itself; numbers and objects their compact JSON text; an array one
// "name[]" parameter per element (null elements skipped, booleans 1/0, strings themselves, any
// other element its compact JSON). Empty when nothing is added.
std::string encode_query(const QueryList& query);

// The path with the query list added after any query that the path already holds; no "?" is
// added when the list gives no parameters.
std::string append_query(std::string path, const QueryList& query);

}  // namespace http
}  // namespace sdk
