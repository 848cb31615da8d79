#pragma once

// The ability check of every task view: whether the signed-in user may do something in a
// project, from the project's `abilities` map (absent until the service has sent it).

#include <optional>
#include <string_view>

#include "sdk/json.h"
#include "sdk/map_or_list.h"

namespace abilities {

using Abilities = sdk::MapOrList<sdk::Json>;

// Granted by `true`, "all" and "own" (no ownership test is made here); every other value, a
// missing key and a missing map refuse.
bool has(const std::optional<Abilities>& abilities, std::string_view name);

}  // namespace abilities
