/*
 * Holds either the value of an operation or the Error that explains its refusal, in a variant
 * whose index tells them apart, so callers test has_value before they use value or error.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace crdt {

// Why an operation on a shared document was refused.
struct Error {
    std::string message;
};

// A value or an Error.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // Throws std::bad_variant_access when a value is held; value() does the same when an Error is
    // held.
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

struct Ok {};

}  // namespace crdt
