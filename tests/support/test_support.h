#pragma once

#include <QString>

namespace test_support {
// The source tree, for fixtures (set by ctest; falls back to the compiled-in path).
QString source_dir();
}  // namespace test_support
