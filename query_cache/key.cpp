/*
 * Builds, compares and hashes the keys that cached queries are stored under. A QueryKey pairs an
 * immutable, shared segment list with a type tag, so copying a key does not copy its segments.
 * Equality and hashing take in the tag, while starts_with and compare_segments look at segments
 * alone, which lets one prefix cover keys of different typed queries. Keys that compare equal must
 * also hash equal under the same seed, so a change to one operation has to be matched in the
 * other.
 */
#include "query_cache/key.h"

#include <algorithm>
#include <random>

namespace query_cache {
namespace {

// Not symmetric in h and v, so folding the same values in another order generally gives another
// hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    // A 64-bit finaliser (splitmix64) over the running hash and the next value.
    std::uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// One list shared by default-built keys, so segments_ is set even for an empty key and segments()
// can dereference it.
const std::shared_ptr<const std::vector<KeySegment>>& empty_segments() {
    static const auto empty = std::make_shared<const std::vector<KeySegment>>();
    return empty;
}

}  // namespace

KeySegment KeySegment::text(std::string value) {
    return KeySegment(Kind::Text, std::make_shared<const std::string>(std::move(value)), 0);
}
KeySegment KeySegment::integer(std::int64_t value) {
    // The cast keeps the bit pattern: -1 is stored as 2^64 - 1 and therefore sorts after 1.
    return KeySegment(Kind::Int, nullptr, static_cast<std::uint64_t>(value));
}
KeySegment KeySegment::unsigned_integer(std::uint64_t value) { return KeySegment(Kind::Uint, nullptr, value); }
KeySegment KeySegment::boolean(bool value) { return KeySegment(Kind::Bool, nullptr, value ? 1 : 0); }
KeySegment KeySegment::bytes(std::string value) {
    return KeySegment(Kind::Bytes, std::make_shared<const std::string>(std::move(value)), 0);
}

bool KeySegment::operator==(const KeySegment& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::Text:
    case Kind::Bytes:
        // Copies of a segment share one string, so the pointer test often spares comparing
        // characters.
        return shared_ == other.shared_ || *shared_ == *other.shared_;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Bool:
        return bits_ == other.bits_;
    }
    return false;
}

std::strong_ordering KeySegment::operator<=>(const KeySegment& other) const {
    if (kind_ != other.kind_) return kind_ <=> other.kind_;
    switch (kind_) {
    case Kind::Text:
    case Kind::Bytes:
        if (shared_ == other.shared_) return std::strong_ordering::equal;
        return std::string_view(*shared_).compare(*other.shared_) <=> 0;
    case Kind::Int:
    case Kind::Uint:
    case Kind::Bool:
        return bits_ <=> other.bits_;
    }
    return std::strong_ordering::equal;
}

std::strong_ordering compare_segments(const std::vector<KeySegment>& a, const std::vector<KeySegment>& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}

std::size_t KeySegment::hash(std::uint64_t seed) const {
    // Mixing in the kind separates Int 1 from Uint 1, whose bits are the same.
    std::uint64_t h = mix(seed, static_cast<std::uint64_t>(kind_));
    if (shared_) return mix(h, std::hash<std::string_view>{}(*shared_));
    return mix(h, bits_);
}

QueryKey::QueryKey() : segments_(empty_segments()) {}

QueryKey::QueryKey(std::vector<KeySegment> segments, TypeTag tag)
    : segments_(std::make_shared<const std::vector<KeySegment>>(std::move(segments))), tag_(tag) {}

QueryKey QueryKey::from_text(std::string_view text, TypeTag tag) {
    return QueryKey({KeySegment::text(std::string(text))}, tag);
}

bool QueryKey::starts_with(const std::vector<KeySegment>& prefix) const {
    const auto& own = *segments_;
    // Guards the indexing of own below; an empty prefix passes and matches every key.
    if (prefix.size() > own.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!(own[i] == prefix[i])) return false;
    }
    return true;
}

bool QueryKey::operator==(const QueryKey& other) const {
    if (!(tag_ == other.tag_)) return false;
    if (segments_ == other.segments_) return true;
    return *segments_ == *other.segments_;
}

std::size_t QueryKey::hash(std::uint64_t seed) const {
    std::uint64_t h = mix(mix(seed, tag_.high), tag_.low);
    h = mix(h, segments_->size());
    for (const auto& segment : *segments_) h = mix(h, segment.hash(seed));
    return h;
}

std::uint64_t random_hash_seed() {
    // Each thread seeds its engine once from the device, then draws from it without locking.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine();
}

}  // namespace query_cache
