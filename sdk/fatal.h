#pragma once

#include <string_view>

namespace sdk {

// How the program stops on a broken invariant. The library cannot reach the application's
// crash reporter, so the application hands it its own path (message, crash report, status 101).
using FatalHandler = void (*)(std::string_view message);
void set_fatal_handler(FatalHandler handler);

// A broken invariant of the API library itself (a call against its own rules): calls the
// handler, which does not return. Without one (tests, tools), prints the message and stops the
// program with status 101. Ordinary input never reaches it.
[[noreturn]] void fatal(std::string_view message);

}  // namespace sdk
