#pragma once

#include <cstdint>
#include <optional>

#include "query_cache/erased_value.h"
#include "query_cache/time.h"

namespace query_cache {

// Idle, or fetching with the id of the one fetch whose answer the entry will accept.
struct FetchStatus {
    std::optional<std::uint64_t> fetch_id{};

    static FetchStatus idle() { return {}; }
    static FetchStatus fetching(std::uint64_t id) { return {id}; }
    bool is_fetching() const { return fetch_id.has_value(); }
    bool operator==(const FetchStatus&) const = default;
};

// What one entry's channel holds and readers receive. Data and error are shared, never copied.
struct QuerySnapshot {
    FetchStatus status{};
    std::optional<Instant> updated_at{};
    std::optional<ErasedValue> data{};
    std::optional<ErasedValue> error{};
    std::uint64_t data_seq = 0;
    std::uint64_t error_seq = 0;
    std::uint64_t version = 0;  // grows by one per publication of the entry
    bool is_mutating = false;
};

}  // namespace query_cache
