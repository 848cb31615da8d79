/*
 * Looks up base folders in the environment: config, data and cache go through base, which tries
 * the variable and then home(), while home and runtime_dir have no fallback.
 */
#include "xdg.h"

#include <cstdlib>

namespace xdg {
namespace {

std::optional<std::filesystem::path> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    // Null is tested before the first character is read; an empty value fails the second test, so
    // it counts as unset.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> base(const char* variable, const char* under_home) {
    if (auto set = absolute_variable(variable)) return set;
    if (auto folder = home()) return *folder / under_home;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home() { return absolute_variable("HOME"); }
std::optional<std::filesystem::path> config_home() { return base("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> data_home() { return base("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> cache_home() { return base("XDG_CACHE_HOME", ".cache"); }
std::optional<std::filesystem::path> runtime_dir() { return absolute_variable("XDG_RUNTIME_DIR"); }

}  // namespace xdg
