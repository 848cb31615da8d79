#include "sdk/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace sdk {
namespace {
std::atomic<FatalHandler> handler{nullptr};
}  // namespace

void set_fatal_handler(FatalHandler fatal_handler) { handler.store(fatal_handler); }

void fatal(std::string_view message) {
    if (const auto stop = handler.load()) stop(message);
    // A handler that returned, or none: stop here all the same.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace sdk
