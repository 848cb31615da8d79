#pragma once

// The message a view shows for a failed call when only the service's own words will do: the first
// message of the first errors entry that has one (entries in ascending name order); never the
// general message; nothing for Connection and Decode errors or an answer without field messages.

#include <optional>
#include <string>

#include "sdk/error.h"

namespace sdk {

std::optional<std::string> first_field_error(const Error& error);

}  // namespace sdk
