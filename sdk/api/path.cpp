/*
 * Fills a path template from left to right, replacing each "{}" with the next encoded segment, so
 * a slash inside an id cannot add a path level; a lone brace is copied as it stands.
 */
#include "sdk/api/path.h"

#include "sdk/fatal.h"
#include "sdk/http.h"

namespace sdk::api {

std::string path(std::string_view pattern, std::initializer_list<std::string_view> segments) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = segments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            if (next == segments.end()) {
                // This call must not return, since the code below dereferences next.
                fatal("an argument for every segment of " + std::string(pattern));
            }
            out += http::encode_path_segment(*next++);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace sdk::api
