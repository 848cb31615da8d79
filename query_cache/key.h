#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace query_cache {

// One part of a query key. Segments of different kinds are never equal, not even Int and Uint
// holding the same number.
class KeySegment {
public:
    enum class Kind : std::uint8_t { Text, Int, Uint, Bool, Bytes };

    static KeySegment text(std::string value);
    static KeySegment integer(std::int64_t value);
    static KeySegment unsigned_integer(std::uint64_t value);
    static KeySegment boolean(bool value);
    static KeySegment bytes(std::string value);

    Kind kind() const { return kind_; }
    // The text or bytes of a Text or Bytes segment (empty for the other kinds).
    std::string_view chars() const { return shared_ ? std::string_view(*shared_) : std::string_view(); }
    // The 64-bit value of an Int, Uint or Bool segment.
    std::uint64_t bits() const { return bits_; }

    bool operator==(const KeySegment& other) const;
    // A total order consistent with ==: by kind, then by value (bytes of Text and Bytes,
    // the 64 bits of the others). Keys sort by it so that a prefix is one range.
    std::strong_ordering operator<=>(const KeySegment& other) const;
    std::size_t hash(std::uint64_t seed) const;

private:
    KeySegment(Kind kind, std::shared_ptr<const std::string> shared, std::uint64_t bits)
        : kind_(kind), shared_(std::move(shared)), bits_(bits) {}

    Kind kind_;
    std::shared_ptr<const std::string> shared_;  // Text and Bytes: immutable, shared by copies
    std::uint64_t bits_ = 0;
};

// Identifies the typed query a key belongs to; invalidation by prefix ignores it.
struct TypeTag {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const TypeTag&) const = default;
};

// An immutable list of segments plus a type tag. Copies share the segment list.
class QueryKey {
public:
    QueryKey();
    QueryKey(std::vector<KeySegment> segments, TypeTag tag = {});

    // One Text segment holding `text`, tagged for the typed query that builds it.
    static QueryKey from_text(std::string_view text, TypeTag tag);

    const std::vector<KeySegment>& segments() const { return *segments_; }
    const TypeTag& tag() const { return tag_; }

    // Whether the first segments of this key equal `prefix` (the tag is not compared).
    bool starts_with(const std::vector<KeySegment>& prefix) const;

    bool operator==(const QueryKey& other) const;
    std::size_t hash(std::uint64_t seed) const;

private:
    std::shared_ptr<const std::vector<KeySegment>> segments_;
    TypeTag tag_;
};

// Orders segment lists lexicographically; a list sorts before every list it is a prefix of,
// so the keys under one prefix are one contiguous range starting at the prefix itself.
std::strong_ordering compare_segments(const std::vector<KeySegment>& a, const std::vector<KeySegment>& b);

// Hash functor with a per-table seed, so that keys hash differently in every table.
struct SeededKeyHash {
    std::uint64_t seed = 0;
    std::size_t operator()(const QueryKey& key) const { return key.hash(seed); }
};

// A fresh random seed for one table.
std::uint64_t random_hash_seed();

}  // namespace query_cache
