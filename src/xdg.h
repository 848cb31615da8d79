#pragma once

// The user's base folders, by one rule for all of them: an XDG_* variable counts only when it
// holds an absolute path (a relative one is invalid and ignored), else the default under a home
// folder that is itself absolute; nothing without either. Read from the environment on every
// call.
//
//   xdg::config_home()   // $XDG_CONFIG_HOME, else $HOME/.config
//   xdg::data_home()     // $XDG_DATA_HOME,   else $HOME/.local/share
//   xdg::cache_home()    // $XDG_CACHE_HOME,  else $HOME/.cache
//   xdg::runtime_dir()   // $XDG_RUNTIME_DIR; no default

#include <filesystem>
#include <optional>

namespace xdg {

// The program's folder name inside each base folder.
inline constexpr const char* app_folder = "vuro";

std::optional<std::filesystem::path> home();
std::optional<std::filesystem::path> config_home();
std::optional<std::filesystem::path> data_home();
std::optional<std::filesystem::path> cache_home();
std::optional<std::filesystem::path> runtime_dir();

}  // namespace xdg
