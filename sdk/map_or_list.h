#pragma once

#include <map>
#include <string>

namespace sdk {

// A map of the API that the server sends as an object, or as an array (any array) when it is
// empty. Iterates in ascending byte order of the keys; written back as an object.
template <class X>
using MapOrList = std::map<std::string, X>;

}  // namespace sdk
