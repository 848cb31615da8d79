#pragma once

// The short text of a duration ("5 min", "3 h", "2 d") in the current locale.

#include <cstdint>
#include <string>

namespace duration {

// Truncated towards zero; below two minutes (negative ones too) it is one minute.
std::string short_duration(std::int64_t seconds, std::int32_t nanoseconds = 0);

}  // namespace duration
