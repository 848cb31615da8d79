#pragma once

#include <nlohmann/json.hpp>

namespace sdk {
// The program's dynamic JSON value: objects keep their members in the order they were read.
using Json = nlohmann::ordered_json;
}  // namespace sdk
