#pragma once

// Waiting for a condition rather than for a time: a test that sleeps is slow where the work is
// quick and flaky where the machine is slow. (Waiting for a window's next frame is in quick.h.)

#include <chrono>
#include <functional>

namespace test_support {

// Spins the calling thread's event loop (if any) until `done` holds or the time is up; whether
// it holds.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace test_support
