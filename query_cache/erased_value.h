#pragma once

#include <memory>
#include <typeinfo>

#include "query_cache/fatal.h"

namespace query_cache {

// A shared, immutable value of any type that knows which type it holds. The cache stores data
// and errors this way; only the typed layer looks inside.
class ErasedValue {
public:
    // An empty value that holds no type (only as a placeholder before assignment).
    ErasedValue() : type_(&typeid(void)) {}

    template <class T>
    static ErasedValue of(std::shared_ptr<const T> value) {
        return ErasedValue(std::shared_ptr<const void>(std::move(value)), &typeid(T));
    }
    template <class T>
    static ErasedValue make(T value) {
        return of<T>(std::make_shared<const T>(std::move(value)));
    }

    template <class T>
    bool holds() const {
        return *type_ == typeid(T);
    }

    // The value as T, shared. A different type is a fault of the cache's own bookkeeping.
    template <class T>
    std::shared_ptr<const T> get() const {
        if (!holds<T>()) fatal("query-cache internal bug: erased value type mismatch");
        return std::shared_ptr<const T>(value_, static_cast<const T*>(value_.get()));
    }

    // Identity of the shared object: two copies of one value are the same.
    const void* address() const { return value_.get(); }
    bool same_object(const ErasedValue& other) const { return value_ == other.value_; }

private:
    ErasedValue(std::shared_ptr<const void> value, const std::type_info* type)
        : value_(std::move(value)), type_(type) {}

    std::shared_ptr<const void> value_;
    const std::type_info* type_;
};

}  // namespace query_cache
