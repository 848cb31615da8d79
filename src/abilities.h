#pragma once

// Whether the signed-in user may do something in a project, from the project's ability record
// (ability name to a JSON value): true, "all" and "own" grant; false, any other value, a
// missing name or a missing record refuse. No ownership test is made here.

#include <optional>
#include <string_view>

#include "sdk/json.h"
#include "sdk/map_or_list.h"

namespace abilities {

bool has(const std::optional<sdk::MapOrList<sdk::Json>>& abilities, std::string_view name);

}  // namespace abilities
