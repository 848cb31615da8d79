#pragma once

// The viewer's file work: reading the head of a text file, finding the Downloads folder, saving
// a copy there under a free name, and showing a saved file in the desktop's file manager. The
// reads and copies block: the viewer runs them on the network runtime.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "attachment_cache/mod.h"

namespace task::viewer {

using Failure = attachment_cache::Failure;
template <class T>
using Result = attachment_cache::Result<T>;

inline constexpr std::size_t shown_text_limit = 2'097'152;
inline constexpr std::size_t read_text_limit = shown_text_limit + 1;

struct TextRead {
    std::string text;  // valid UTF-8: invalid sequences became U+FFFD
    bool cut = false;  // the file holds more than what was kept
};
// The first 2 MiB of the file as text.
Result<TextRead> read_text(const std::filesystem::path& path);
QCoro::Task<Result<TextRead>> read_text_task(std::string path);

// The XDG user directory DOWNLOAD of "user-dirs.dirs" in the configuration folder (a folder
// under "$HOME" only with a home folder, an absolute one also without); the home folder when it
// is not set there; nothing when neither is known.
std::optional<std::filesystem::path> downloads_folder(const std::optional<std::filesystem::path>& config_home,
                                                      const std::optional<std::filesystem::path>& home);

// How a name with a leading dot is saved: as it is (".bashrc"), or with "_" before it so that it
// shows and is nobody's startup file ("_.bashrc"), which is what saving into the home folder
// itself does.
enum class DotNames { Keep, Shown };
// Shown for the home folder itself (however it is spelt), Keep for any other folder.
DotNames dot_names_for(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home);

// The cleaned name, or "stem (n).ext" for the first n that is free in the folder. A leading dot
// belongs to the stem (".bashrc (1)").
std::filesystem::path free_download_path(const std::filesystem::path& folder, std::string_view file_name,
                                         DotNames dots = DotNames::Keep);
// Copies the file into the folder under the first free name; a name taken between the look and
// the copy moves on to the next one, so no file is ever replaced. Gives the copy's path.
Result<std::string> save_copy(const std::filesystem::path& source, const std::filesystem::path& folder,
                              std::string_view file_name, DotNames dots = DotNames::Keep);
// save_copy into the user's Downloads folder; into the home folder itself, dot names are shown.
QCoro::Task<Result<std::string>> save_to_downloads(std::string source, std::string file_name);

// Hands a local file or folder to the desktop's default application; false when that failed.
using OpenLocal = std::function<bool(const std::filesystem::path&)>;
bool open_local(const std::filesystem::path& path);

// Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1); when no
// file manager answers that call, opens the folder instead. `done` gets false when both failed.
void show_in_folder(const std::filesystem::path& file, std::function<void(bool shown)> done,
                    OpenLocal open_folder = open_local);

}  // namespace task::viewer
