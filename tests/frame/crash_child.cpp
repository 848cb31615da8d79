// A program that starts the crash reporter like main() does and then fails in the way its
// argument names; the report tests run it and look at what reached the server and the disk.
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "query_cache/fatal.h"
#include "report.h"
#include "sdk/fatal.h"

namespace {
#pragma GCC diagnostic ignored "-Wterminate"
void throw_through_noexcept() noexcept { throw std::runtime_error("the network runtime"); }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto guard = report::start_crash_reporter();
    const std::string_view action = argv[1];
    if (action == "report") {
        report::report_failure("read the desktop preferences", "disk on fire");
        return 0;  // the guard flushes on the way out
    }
    if (action == "terminate") throw_through_noexcept();
    if (action == "panic") report::panic("the main window: no display");
    if (action == "segv") std::raise(SIGSEGV);
    // The libraries stop through the application's own path once the reporter is started.
    if (action == "query_cache") query_cache::fatal("the query cache: a broken key table");
    if (action == "sdk") sdk::fatal("an argument for every segment of /tasks/{}");
    return 3;
}
