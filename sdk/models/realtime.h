#pragma once

#include <optional>
#include <string>

#include "sdk/record_table.h"

namespace sdk {

// Where the realtime server is: the reply of GET /realtime.
struct RealtimeGetResult {
    std::string key;                 // the application key; a path segment of the WebSocket URL
    std::optional<std::string> url;  // base URL of the realtime server; none: the service origin
};

// Read and written by sdk/models/realtime.cpp.
VURO_SDK_EXTERN_CODEC(RealtimeGetResult)

}  // namespace sdk
