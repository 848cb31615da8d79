#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "crdt/encoding.h"

namespace crdt {

// A plain value stored in a shared document: what a peer writes with its "any" encoding or as
// JSON. Integers and floating-point numbers are kept apart (the wire format distinguishes them).
class Any {
public:
    struct Undefined {
        bool operator==(const Undefined&) const = default;
    };
    struct BigInt {
        std::int64_t value = 0;
        bool operator==(const BigInt&) const = default;
    };
    using Array = std::vector<Any>;
    // Entries in enumeration order; keys are unique.
    using Map = std::vector<std::pair<std::string, Any>>;

    Any() : v_(std::nullptr_t{}) {}
    Any(std::nullptr_t) : v_(std::nullptr_t{}) {}
    Any(Undefined u) : v_(u) {}
    Any(bool b) : v_(b) {}
    Any(int i) : v_(static_cast<std::int64_t>(i)) {}
    Any(std::int64_t i) : v_(i) {}
    Any(double d) : v_(d) {}
    Any(BigInt b) : v_(b) {}
    Any(const char* s) : v_(std::string(s)) {}
    Any(std::string s) : v_(std::move(s)) {}
    Any(std::string_view s) : v_(std::string(s)) {}
    Any(Bytes b) : v_(std::move(b)) {}
    Any(Array a) : v_(std::move(a)) {}
    Any(Map m) : v_(std::move(m)) {}

    bool is_undefined() const { return std::holds_alternative<Undefined>(v_); }
    bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
    bool is_float() const { return std::holds_alternative<double>(v_); }
    bool is_bigint() const { return std::holds_alternative<BigInt>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }
    bool is_bytes() const { return std::holds_alternative<Bytes>(v_); }
    bool is_array() const { return std::holds_alternative<Array>(v_); }
    bool is_map() const { return std::holds_alternative<Map>(v_); }

    bool as_bool() const { return std::get<bool>(v_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    double as_float() const { return std::get<double>(v_); }
    std::int64_t as_bigint() const { return std::get<BigInt>(v_).value; }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Bytes& as_bytes() const { return std::get<Bytes>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    const Map& as_map() const { return std::get<Map>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    Map& as_map() { return std::get<Map>(v_); }

    // Entry of a map value, or nullptr.
    const Any* find(std::string_view key) const;

    // Structural equality; an integer and a float of the same value are equal, as they are to a peer.
    bool operator==(const Any& other) const;

    // JSON text as a JavaScript peer's JSON.stringify writes it.
    std::string to_json() const;
    // JSON.parse; nothing on malformed text. Integers that a double holds exactly become integers.
    static std::optional<Any> from_json(std::string_view text);

    void encode(Encoder& e) const;
    static Any decode(Decoder& d, int depth = 0);  // throws DecodeError

    const auto& variant() const { return v_; }

private:
    std::variant<Undefined, std::nullptr_t, bool, std::int64_t, double, BigInt, std::string, Bytes, Array, Map> v_;
};

// Enumeration order a JavaScript object gives its keys: canonical array indices ascending, then
// the other keys in insertion order.
Any::Map js_key_order(const Any::Map& m);

// Appends JSON string escaping as JSON.stringify does.
void append_json_string(std::string& out, std::string_view s);

}  // namespace crdt
