#pragma once

// Builds an endpoint path from a template: each "{}" takes the next argument as one
// percent-encoded path segment.
//
//     sdk::api::path("/p/{}/tasks/{}/move", project, task)   // "/p/a%2Fb/tasks/t1/move"

#include <initializer_list>
#include <string>
#include <string_view>

namespace sdk::api {

std::string path(std::string_view pattern, std::initializer_list<std::string_view> segments);

template <class... Segments>
std::string path(std::string_view pattern, const Segments&... segments) {
    return path(pattern, {std::string_view(segments)...});
}

}  // namespace sdk::api
