#pragma once

#include <string_view>

namespace sdk {
inline constexpr std::string_view version = "0.1.0";
// Sent as the User-Agent of every API request.
inline constexpr std::string_view user_agent = "vuro-sdk/0.1.0";
}  // namespace sdk
