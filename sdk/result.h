/*
 * Carries the outcome of a call as either a value or an error. The general form keeps both in one
 * variant, whose index tells success from failure; the void form keeps an optional error and a
 * flag. Callers test has_value() or the bool conversion first, then read the matching side.
 */
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "sdk/error.h"

namespace sdk {

// A value or an Error: what every API call yields.
template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : value_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return value_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Reading the side that is not held throws std::bad_variant_access, here and in error().
    T& value() & { return std::get<0>(value_); }
    const T& value() const& { return std::get<0>(value_); }
    T&& value() && { return std::get<0>(std::move(value_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    // Inside the body *this is an lvalue; std::move selects the rvalue value(), so the content can
    // be moved out.
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(value_); }
    const E& error() const& { return std::get<1>(value_); }
    E&& error() && { return std::get<1>(std::move(value_)); }

    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> value_;
};

// Success without a value (a call whose answer is not used).
struct Unit {
    bool operator==(const Unit&) const = default;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Unit) {}
    Result(E error) : error_(std::move(error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    void value() const { assert(!failed_); }

    // Call only after a failure: on success the optional is empty and dereferencing it is
    // undefined.
    E& error() & { return *error_; }
    const E& error() const& { return *error_; }
    E&& error() && { return std::move(*error_); }

private:
    std::optional<E> error_;
    bool failed_ = false;
};

}  // namespace sdk
