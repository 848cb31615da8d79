#pragma once

#include <string_view>

namespace app_info {
inline constexpr std::string_view client_name = "vuro-desktop";
inline constexpr std::string_view version = "0.1.3";
// Crash reports name the release "vuro-desktop@0.1.3".
inline constexpr std::string_view release = "vuro-desktop@0.1.3";
}  // namespace app_info
