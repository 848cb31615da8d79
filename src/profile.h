#pragma once

// Render timing, on only when VURO_PROFILE is exactly "1". Each timed render adds its duration
// to a table under a short name; at most once a second the table is written to standard error
// as one line and cleared:
//   [profile] board 58× avg 3.12ms max 9.80ms | root 61× avg 0.41ms max 1.07ms
//
//   void render() {
//       profile::ScopedSpan span("board");   // finished on every way out of the scope
//       ...
//   }
//
// With timing off a span costs one read of a cached flag and no clock read.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

using Clock = std::chrono::steady_clock;

struct Span {
    const char* name = "";
    std::optional<Clock::time_point> start;
};

// The timing table with its clock and its output; the process-wide one reads the steady clock
// and writes to standard error. Tests make their own with a fake clock.
class Profiler {
public:
    struct Entry {
        std::chrono::nanoseconds total{0};
        std::chrono::nanoseconds max{0};
        std::uint32_t count = 0;
    };

    Profiler(std::function<Clock::time_point()> now, std::function<void(std::string_view)> write_line);

    Span start(const char* name, bool enabled) const;
    void finish(const Span& span);

    // One entry as written in the line: "<name> <count>× avg <a>ms max <m>ms".
    static std::string format_entry(std::string_view name, const Entry& entry);

private:
    std::function<Clock::time_point()> now_;
    std::function<void(std::string_view)> write_line_;
    std::mutex lock_;  // "profile lock"
    std::map<std::string, Entry, std::less<>> table_;
    Clock::time_point last_line_{};  // zero: the first finished span writes at once
};

// Whether timing is on: decided from VURO_PROFILE on the first call, then cached.
bool enabled();
// Whether a value of VURO_PROFILE turns timing on (present and exactly "1").
bool enabled_by(const char* value);

Span start_span(const char* name);
void finish_span(const Span& span);

class ScopedSpan {
public:
    explicit ScopedSpan(const char* name) : span_(start_span(name)) {}
    ~ScopedSpan() { finish_span(span_); }
    ScopedSpan(const ScopedSpan&) = delete;
    ScopedSpan& operator=(const ScopedSpan&) = delete;

private:
    Span span_;
};

}  // namespace profile
