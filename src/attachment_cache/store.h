#pragma once

// The files of the attachment cache: where each stored form of an attachment lies, how names
// from the service are made safe, renewing a file's time of last use, listing, trimming,
// measuring and emptying the folder, and the download that fills it.
//
//   cache folder/                      $XDG_CACHE_HOME/vuro/attachments
//     <clean id>/preview               one folder per attachment, one file per form
//     <clean id>/screen
//     <clean id>/original-<clean name>
//     <clean id>/<file>.part           the temporary file of a download under way
//
// A file's modification time is its time of last use; nothing else is stored. Everything here
// is synchronous and works on paths, except download(), which runs on the network runtime.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "uploads.h"

namespace attachment_cache {

// The stored forms of an attachment.
enum class AttachmentVariant : std::uint8_t { Preview = 0, Screen = 1, Original = 2 };

namespace store {

using Failure = uploads::Failure;
template <class T>
using Result = uploads::Result<T>;

// The longest file name the file systems we write to take, in bytes.
inline constexpr std::size_t max_name_bytes = 255;

// "vuro/attachments" under the user's cache folder, or nothing without one.
std::optional<std::filesystem::path> default_folder();

// "/", ":", "\" and NUL become "_"; a name that is empty or only dots becomes "file"; a name
// longer than `limit` bytes is cut on a character boundary, keeping its extension.
std::string clean_name(std::string_view text, std::size_t limit = max_name_bytes);
// The name cut to at most `limit` bytes on a character boundary, keeping the extension (the
// part from the last dot, when it is short enough to keep).
std::string cap_name(std::string name, std::size_t limit);

// The file's name inside the attachment's folder: "preview", "screen", "original-<clean name>"
// (short enough that its temporary name still fits).
std::string variant_file_name(AttachmentVariant variant, std::string_view file_name);
// folder / clean id / variant file name; nothing when the result would not lie inside the
// folder's attachment folder.
std::optional<std::filesystem::path> variant_path(const std::filesystem::path& folder, std::string_view id,
                                                  AttachmentVariant variant, std::string_view file_name);
// The temporary file of a download into `destination`: its name with ".part" appended.
std::filesystem::path partial_path(const std::filesystem::path& destination);

// The path back when it names an existing non-empty file (links followed), after setting its
// modification time to now (the access time is left alone); nothing otherwise.
std::optional<std::filesystem::path> touch(const std::filesystem::path& path);

struct CachedFile {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;
};
// The regular files one level inside the folder's attachment folders, in the file system's
// order; files directly in the folder, links and anything deeper are left out. An entry that
// cannot be read is skipped and the listing goes on.
std::vector<CachedFile> list_files(const std::filesystem::path& folder);

// One read of a folder: the next entry's name, a failed read, or the end.
struct FolderRead {
    enum class Kind { Name, Failed, End };
    Kind kind = Kind::End;
    std::string name;
};
using FolderReader = std::function<FolderRead()>;
// Gives the reader of a folder's entries, or nothing when the folder cannot be opened.
using OpenFolder = std::function<std::optional<FolderReader>(const std::filesystem::path&)>;
// The entries of the folder through readdir, "." and ".." left out.
std::optional<FolderReader> open_folder(const std::filesystem::path& folder);
// After this many failed reads in a row a folder is taken as ended.
inline constexpr int max_failed_reads = 16;
// list_files() reading folders through `open` (tests give it failing reads).
std::vector<CachedFile> list_files(const std::filesystem::path& folder, const OpenFolder& open);
// Removes the files whose last use lies furthest back until the total is at most `limit`;
// gives the bytes removed. Temporary files of downloads under way are never removed.
std::uint64_t trim(const std::filesystem::path& folder, std::uint64_t limit);
std::uint64_t measure(const std::filesystem::path& folder);
// Removes the folder with everything in it; a missing folder is success. Downloads wait with
// making their folder, opening and placing their files while it runs; one whose temporary file
// it took writes its bytes again into the folder made afresh.
Result<sdk::Unit> remove_all(const std::filesystem::path& folder);

// Whether a download under way writes this temporary file (thread-safe).
bool is_in_use(const std::filesystem::path& path);
// Marks a temporary file as written by a download for the mark's lifetime (marks may nest).
class InUseMark {
public:
    explicit InUseMark(const std::filesystem::path& path);
    ~InUseMark();
    InUseMark(const InUseMark&) = delete;
    InUseMark& operator=(const InUseMark&) = delete;

private:
    std::string path_;
};

// What one download needs, all copies taken on the UI thread.
struct DownloadInput {
    std::string url;                         // the attachment's API address
    std::optional<std::string> picture_url;  // by variant; none for the original
    std::optional<std::string> token;
    AttachmentVariant variant = AttachmentVariant::Preview;
    std::filesystem::path destination;
    std::string api_base;  // the service's address, whose origin alone may get the token
};
// The picture address of a form: the preview's, the screen's (else the preview's), none for the
// original.
std::optional<std::string> picture_url(const sdk::TaskAttachment& attachment, AttachmentVariant variant);

// Fetches the form and stores it at the destination: only a 2xx body is kept, streamed through
// a bounded buffer into the temporary file, which then replaces the destination. The folder is
// made only after a good status. Stops when its network task is abandoned. A remove_all() of
// the folder while it runs does not stop it: the file lands in the folder made again. Gives the
// destination path.
QCoro::Task<Result<std::string>> download(DownloadInput input);

}  // namespace store
}  // namespace attachment_cache
