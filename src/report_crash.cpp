#include "report_crash.h"

#include <atomic>

namespace report::crash {

namespace {
std::atomic<bool> reporting_on{false};
}  // namespace

void capture_message(std::string text) {
    if (!reporting_on.load()) return;
}

}  // namespace report::crash
