#pragma once

// Whole-file reads and writes for the program's own small files (preferences, the token file,
// the desktop entry, crash reports). Blocking: call them off the UI thread where a view waits.
//
//   auto bytes = files::read_all(path);               // the bytes, or the error (ENOENT: missing)
//   if (auto error = files::write_file(path, text))   // all or nothing
//       report::report_failure("save ...", error);

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "sdk/result.h"

namespace files {

// Every byte of the file, or the operating system's error (std::errc::no_such_file_or_directory
// when it does not exist).
sdk::Result<std::string, std::error_code> read_all(const std::filesystem::path& file);

struct WriteOptions {
    // The new file's permission bits; nothing: 0666 less the umask, as any new file.
    std::optional<mode_t> mode{};
};

// Replaces the file with `bytes`, all or nothing: missing folders are made, the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over the file. A
// crash or a full disk leaves the old file (or none), never half a file. The rename replaces a
// symbolic link instead of following it. The error, or an empty code.
std::error_code write_file(const std::filesystem::path& file, std::string_view bytes, WriteOptions options = {});

}  // namespace files
