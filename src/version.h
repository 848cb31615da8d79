#pragma once

// The numbers of a version text, which the self-update compares with its own version number by
// number and the task views read from release and agent texts.

#include <cstdint>
#include <string_view>
#include <vector>

namespace version {

// The numbers of a version text split at every "." and "+": a piece of decimal digits that fits
// in 64 bits is its value, any other piece (empty too) is 0; one leading "v" is not part of it.
std::vector<std::uint64_t> numbers(std::string_view text);

}  // namespace version
