/*
 * Adds up finished spans per name and turns the table into one line of text. A span without a
 * start time means timing was off, and it is dropped before the clock, the lock or the table is
 * touched. The table and the time of the last line are shared under one lock. Lines are written
 * only from inside finish, so durations gathered since the last line wait in the table until a
 * later span finishes.
 */
#include "profile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report.h"

namespace profile {

namespace {

// Whole seconds and the remainder are converted apart and then added: 1.5 s gives 1 × 1000 +
// 500,000,000 / 1,000,000 = 1500.
double milliseconds(std::chrono::nanoseconds d) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto rest = d - seconds;
    return double(seconds.count()) * 1000.0 + double(rest.count()) / 1'000'000.0;
}

}  // namespace

Profiler::Profiler(std::function<Clock::time_point()> now, std::function<void(std::string_view)> write_line)
    : now_(std::move(now)), write_line_(std::move(write_line)) {}

Span Profiler::start(const char* name, bool enabled) const {
    if (!enabled) return Span{name, std::nullopt};
    return Span{name, now_()};
}

std::string Profiler::format_entry(std::string_view name, const Entry& entry) {
    const double average = entry.count == 0 ? 0.0 : milliseconds(entry.total) / double(entry.count);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %u× avg %.2fms max %.2fms", entry.count, average,
                  milliseconds(entry.max));
    return std::string(name) + numbers;
}

void Profiler::finish(const Span& span) {
    if (!span.start) return;
    const auto end = now_();
    // An end at or before the start counts as zero, so elapsed is never negative and the overflow
    // test below cannot itself overflow.
    const auto elapsed = end > *span.start ? std::chrono::nanoseconds(end - *span.start)
                                           : std::chrono::nanoseconds(0);
    std::lock_guard guard(lock_);
    auto it = table_.find(std::string_view(span.name));
    if (it == table_.end()) it = table_.emplace(span.name, Entry{}).first;
    Entry& entry = it->second;
    entry.count += 1;
    // Tested by subtraction before adding, because overflow of the signed sum would be undefined
    // behaviour.
    if (entry.total.count() > std::chrono::nanoseconds::max().count() - elapsed.count()) {
        report::panic("overflow when adding durations");
    }
    entry.total += elapsed;
    if (elapsed > entry.max) entry.max = elapsed;

    const auto now = now_();
    if (last_line_ != Clock::time_point{} && now - last_line_ < std::chrono::seconds(1)) return;
    std::string line = "[profile] ";
    bool first = true;
    for (const auto& [name, item] : table_) {
        if (!first) line += " | ";
        first = false;
        line += format_entry(name, item);
    }
    write_line_(line);
    table_.clear();
    last_line_ = now;
}

bool enabled_by(const char* value) { return value && std::strcmp(value, "1") == 0; }

bool enabled() {
    static const bool on = enabled_by(std::getenv("VURO_PROFILE"));
    return on;
}

namespace {
Profiler& process_profiler() {
    static Profiler instance([] { return Clock::now(); }, [](std::string_view line) { report::write_line(line); });
    return instance;
}
}  // namespace

Span start_span(const char* name) { return process_profiler().start(name, enabled()); }

void finish_span(const Span& span) {
    if (!span.start) return;
    process_profiler().finish(span);
}

}  // namespace profile
