#pragma once

// The node and mark types of shared descriptions, with their attributes and defaults, and the
// canonical form into which editor JSON is brought before it is written into a shared document.
// Pure functions; JSON of any shape is accepted.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/json.h"

namespace rich_text::collab::schema {

using Json = sdk::Json;
// Attribute names with their defaults, in order.
using AttrSpec = std::vector<std::pair<std::string, Json>>;

std::optional<AttrSpec> node_attrs(std::string_view type);
std::optional<AttrSpec> mark_attrs(std::string_view type);
// The given object brought to its type's attribute table: the table's keys in its order, defaults
// for missing ones (a given null stays), other keys dropped. Without a table, a copy of the object
// (or {}).
Json normalize_attrs(const std::optional<AttrSpec>& table, const Json* given);
Json normalize_mark(const Json& mark);
Json normalize_node(const Json& node);
// 0 link, 1 bold, 2 code, 3 italic, 4 strike, 5 underline, 6 anything else.
int mark_rank(std::string_view type);
// Every node and mark type of the tree is in the schema.
bool is_supported(const Json& node);

// Equality of JSON values in which an integer never equals a floating-point number and object
// keys may come in any order.
bool json_equal(const Json& a, const Json& b);

}  // namespace rich_text::collab::schema
