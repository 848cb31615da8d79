#pragma once

#include <string_view>

#include "vuro/version.h"

namespace app_info {
inline constexpr std::string_view client_name = "vuro-desktop";
// The project's VERSION in the top CMakeLists.txt.
inline constexpr std::string_view version = VURO_VERSION;
// Crash reports name the release "vuro-desktop@<version>".
inline constexpr std::string_view release = "vuro-desktop@" VURO_VERSION;
}  // namespace app_info
