// A program that starts the crash reporter like main() does and then fails in the way its
// argument names; the report tests run it and look at what reached the server and the disk.
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "report.h"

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
    return 3;
}
