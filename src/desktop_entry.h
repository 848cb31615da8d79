#pragma once

// The desktop entry of an AppImage: an icon and "applications/vuro.desktop" under the user's
// data directory, so that the desktop lists the program and opens "vuro:" links with it.
// Written only when APPIMAGE is set, and only when the files would change.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace deep_link {

// When APPIMAGE is set, writes the icon and the desktop entry under the data directory;
// reports "Installing the AppImage desktop entry" on failure. Nothing otherwise.
void install_appimage_entry();
// Writes both files for the AppImage at `appimage`; the first error's text, or nothing.
std::optional<std::string> write_desktop_entry(const std::string& appimage);
// The data folder: xdg::data_home().
std::optional<std::filesystem::path> data_dir();
// The entry's eleven lines.
std::string desktop_entry_text(std::string_view appimage, std::string_view icon_path,
                               std::string_view comment);
// Exec's quoted executable: quoted and escaped as the desktop entry format asks, "%" written
// as "%%" (a lone "%" would be read as a field code), then every backslash doubled.
std::string quote_exec(std::string_view path);
// Writes the bytes (files::write_file) unless the file already holds exactly them.
// The error's text, or nothing.
std::optional<std::string> write_if_changed(const std::filesystem::path& file, std::string_view bytes);

// The embedded 512 x 512 application icon (PNG bytes).
std::string_view app_icon_png();

}  // namespace deep_link
