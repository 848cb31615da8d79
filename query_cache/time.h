#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace query_cache {

// A span of monotonic time: whole seconds and nanoseconds below one second.
struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;

    static constexpr Duration from_secs(std::uint64_t s) { return {s, 0}; }
    static constexpr Duration from_millis(std::uint64_t ms) {
        return {ms / 1000, static_cast<std::uint32_t>((ms % 1000) * 1'000'000)};
    }
    static constexpr Duration from_nanos(std::uint64_t ns) {
        return {ns / 1'000'000'000, static_cast<std::uint32_t>(ns % 1'000'000'000)};
    }
    constexpr auto operator<=>(const Duration&) const = default;
};

// A point of the monotonic clock. The cache never reads a clock itself: every event brings
// its instant, so tests drive time by hand.
struct Instant {
    std::int64_t secs = 0;
    std::uint32_t nanos = 0;

    constexpr auto operator<=>(const Instant&) const = default;

    // The instant `d` later, or nothing when the seconds overflow.
    constexpr std::optional<Instant> checked_add(Duration d) const {
        std::uint64_t carry = 0;
        std::uint32_t n = nanos + d.nanos;  // both below 1e9: no 32-bit overflow
        if (n >= 1'000'000'000u) {
            n -= 1'000'000'000u;
            carry = 1;
        }
        if (d.secs > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        std::int64_t s = 0;
        if (__builtin_add_overflow(secs, static_cast<std::int64_t>(d.secs), &s)) return std::nullopt;
        if (__builtin_add_overflow(s, static_cast<std::int64_t>(carry), &s)) return std::nullopt;
        return Instant{s, n};
    }

    // Time from `earlier` to this instant; zero when `earlier` is not before it.
    constexpr Duration saturating_since(Instant earlier) const {
        if (*this <= earlier) return {};
        // Differences of two signed 64-bit values fit in unsigned 64 bits.
        std::uint64_t s = static_cast<std::uint64_t>(secs) - static_cast<std::uint64_t>(earlier.secs);
        std::int64_t n = static_cast<std::int64_t>(nanos) - static_cast<std::int64_t>(earlier.nanos);
        if (n < 0) {
            n += 1'000'000'000;
            s -= 1;
        }
        return {s, static_cast<std::uint32_t>(n)};
    }
};

}  // namespace query_cache
