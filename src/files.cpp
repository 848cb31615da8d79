/*
 * Reads and replaces whole files through POSIX calls, turning errno into an error code where a
 * call fails. write_file prepares the new content in a temporary sibling and makes it visible only
 * by the final rename. One error variable runs through its steps, so the first failure skips the
 * remaining work and is the one returned.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_error();
        if (n == 0) return std::make_error_code(std::errc::io_error);  // no progress
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(std::size_t(n));
    }
    return {};
}

mode_t default_mode() {
    // umask reports the old mask only by setting a new one, so the old one is put back at once. A
    // mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

sdk::Result<std::string, std::error_code> read_all(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return last_error();
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close, which may overwrite errno.
            const auto error = last_error();
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

std::error_code write_file(const std::filesystem::path& file, std::string_view bytes, WriteOptions options) {
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return error;
    }
    // Hidden beside the target, so that the rename stays on one file system.
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    // mkostemp fills in the X's in place, so temp then holds the real name that rename and unlink
    // need.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return last_error();
    // mkostemp makes the file 0600.
    if (::fchmod(fd, options.mode.value_or(default_mode())) != 0) error = last_error();
    if (!error) error = write_all(fd, bytes);
    // Flushed before the rename, so that a crash cannot leave the final name on unwritten content.
    if (!error && ::fsync(fd) != 0) error = last_error();
    // The descriptor is closed even after a failure, but an earlier error is kept over one from
    // close.
    if (::close(fd) != 0 && !error) error = last_error();
    if (!error && ::rename(temp.c_str(), file.c_str()) != 0) error = last_error();
    if (error) ::unlink(temp.c_str());
    return error;
}

}  // namespace files
