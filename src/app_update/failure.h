#pragma once

// The error of the self-update steps: a short text of our own, and the cause it wraps when there
// is one (an operating-system or network message). Only the text is shown, in the update window
// as in the report line; the cause is kept for debugging.

#include <optional>
#include <string>
#include <utility>

#include "sdk/error.h"
#include "sdk/result.h"

namespace app_update {

struct Failure {
    std::string message;
    std::optional<std::string> cause;

    Failure(std::string message, std::optional<std::string> cause = std::nullopt)
        : message(std::move(message)), cause(std::move(cause)) {}
    // The bridge hands a lost network task over as an sdk::Error.
    Failure(const sdk::Error& error) : message(error.to_string()) {}

    const std::string& to_string() const { return message; }
    bool operator==(const Failure&) const = default;
};

template <class T>
using Result = sdk::Result<T, Failure>;
// Success or a Failure.
using Outcome = sdk::Result<void, Failure>;

}  // namespace app_update
