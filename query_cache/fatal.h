#pragma once

#include <string_view>

namespace query_cache {

// A broken invariant of the cache itself: prints the message and stops the program with
// status 101. Ordinary input never reaches it.
[[noreturn]] void fatal(std::string_view message);

}  // namespace query_cache
