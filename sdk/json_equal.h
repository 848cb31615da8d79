#pragma once

#include "sdk/json.h"

namespace sdk {

// Equality of JSON values as the API means it: objects are equal when they hold the same keys
// with equal values, whatever their order; arrays element by element in order; an integer never
// equals a float (1 and 1.0 differ), while signed and unsigned integers compare by value.
bool json_equal(const Json& a, const Json& b);

}  // namespace sdk
