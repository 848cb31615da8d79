#pragma once

#include <QString>

namespace test_support {
// The source tree, for fixtures (set by ctest; falls back to the compiled-in path).
QString source_dir();
// The path of a screenshot named `file_name` in the build tree's "test-shots" folder, which
// it makes (the tests' working folder stands in for the build tree outside ctest).
QString shot_path(const QString& file_name);
}  // namespace test_support
