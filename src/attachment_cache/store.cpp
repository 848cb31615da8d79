#include "attachment_cache/store.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <system_error>

#include "bridge.h"
#include "sdk/stop.h"
#include "xdg.h"

namespace attachment_cache::store {

namespace fs = std::filesystem;

namespace {

// The most of a body that waits in memory before it is written: Qt holds back the socket
// until the chunk is on disk.
constexpr qint64 read_buffer_bytes = 512 * 1024;
constexpr std::string_view partial_suffix = ".part";
constexpr std::string_view original_prefix = "original-";
// An extension longer than this is taken as part of the name when a name is cut.
constexpr std::size_t max_extension_bytes = 32;

QNetworkAccessManager& plain_client() {
    thread_local QNetworkAccessManager manager;
    return manager;
}

bool is_web_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// The temporary files of the downloads under way, which a trim leaves alone.
struct InUse {
    std::mutex mutex;
    std::multiset<std::string> paths;
};
InUse& in_use() {
    static InUse registry;
    return registry;
}

// Where a UTF-8 text may be cut at or before `at` without splitting a character.
std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

enum class Removal { Removed, Gone, InUse, Failed };

// Checked and removed under the registry's lock, so that a download that starts meanwhile
// cannot take the file between the two.
Removal remove_unless_in_use(const fs::path& path) {
    const std::string key = path.lexically_normal().string();
    std::lock_guard lock(in_use().mutex);
    if (in_use().paths.contains(key)) return Removal::InUse;
    if (::unlink(path.c_str()) == 0) return Removal::Removed;
    return errno == ENOENT ? Removal::Gone : Removal::Failed;
}

// The removal of a whole cache folder against the downloads' file work: a removal runs alone,
// and a download that would make its folder, open its file or put it in place meanwhile waits
// until the removal has finished, so that what it writes lands in the folder made after it.
std::shared_mutex& removal_lock() {
    static std::shared_mutex lock;
    return lock;
}

void remove_empty_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove(folder, ignored);  // succeeds only when the folder is empty
}

}  // namespace

std::optional<fs::path> default_folder() {
    auto cache = xdg::cache_home();
    if (!cache) return std::nullopt;
    return *cache / xdg::app_folder / "attachments";
}

std::string cap_name(std::string name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::string_view text(name);
    std::string_view extension;
    const auto dot = text.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && text.size() - dot <= max_extension_bytes &&
        text.size() - dot < limit)
        extension = text.substr(dot);
    const std::string_view stem = text.substr(0, text.size() - extension.size());
    const std::size_t cut = boundary_at_or_before(stem, limit - extension.size());
    return std::string(stem.substr(0, cut)) + std::string(extension);
}

std::string clean_name(std::string_view text, std::size_t limit) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) cleaned += (c == '/' || c == ':' || c == '\\' || c == '\0') ? '_' : c;
    if (cleaned.find_first_not_of('.') == std::string::npos) return "file";
    cleaned = cap_name(std::move(cleaned), limit);
    // A cut that left only dots (a long run of them) would name the folder itself or its parent.
    if (cleaned.find_first_not_of('.') == std::string::npos) return "file";
    return cleaned;
}

std::string variant_file_name(AttachmentVariant variant, std::string_view file_name) {
    switch (variant) {
    case AttachmentVariant::Preview:
        return "preview";
    case AttachmentVariant::Screen:
        return "screen";
    case AttachmentVariant::Original:
        break;
    }
    const std::size_t room = max_name_bytes - partial_suffix.size() - original_prefix.size();
    return std::string(original_prefix) + clean_name(file_name, room);
}

std::optional<fs::path> variant_path(const fs::path& folder, std::string_view id, AttachmentVariant variant,
                                     std::string_view file_name) {
    fs::path base = folder.lexically_normal();
    if (!base.has_filename()) base = base.parent_path();
    const fs::path attachment_folder = (base / clean_name(id)).lexically_normal();
    const fs::path path = (attachment_folder / variant_file_name(variant, file_name)).lexically_normal();
    // Cleaning leaves no separator and no dot-only name; this holds the rule whatever comes.
    if (attachment_folder.parent_path() != base) return std::nullopt;
    if (path.parent_path() != attachment_folder) return std::nullopt;
    return path;
}

fs::path partial_path(const fs::path& destination) {
    fs::path partial = destination;
    partial += std::string(partial_suffix);
    return partial;
}

std::optional<fs::path> touch(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size == 0) return std::nullopt;
    // Modification time now, access time as it was; a failure changes nothing that matters.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

std::optional<FolderReader> open_folder(const fs::path& folder) {
    std::shared_ptr<DIR> handle(::opendir(folder.c_str()), [](DIR* dir) {
        if (dir != nullptr) ::closedir(dir);
    });
    if (!handle) return std::nullopt;
    return FolderReader([handle]() -> FolderRead {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(handle.get());
            if (entry == nullptr) return FolderRead{errno == 0 ? FolderRead::Kind::End : FolderRead::Kind::Failed, {}};
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            return FolderRead{FolderRead::Kind::Name, std::string(name)};
        }
    });
}

namespace {

// Calls `each` with every entry's path the reader gives; failed reads are skipped, and a run of
// them that does not end ends the folder.
template <class Each>
void for_each_entry(const fs::path& folder, const OpenFolder& open, Each each) {
    auto reader = open(folder);
    if (!reader) return;
    for (int failed = 0; failed < max_failed_reads;) {
        FolderRead read = (*reader)();
        if (read.kind == FolderRead::Kind::End) return;
        if (read.kind == FolderRead::Kind::Failed) {
            ++failed;
            continue;
        }
        failed = 0;
        each(folder / read.name);
    }
}

}  // namespace

std::vector<CachedFile> list_files(const fs::path& folder, const OpenFolder& open) {
    std::vector<CachedFile> files;
    for_each_entry(folder, open, [&](const fs::path& attachment_folder) {
        // A link is never followed: a trim must not reach out of the cache.
        std::error_code error;
        const fs::file_status status = fs::symlink_status(attachment_folder, error);
        if (error || status.type() != fs::file_type::directory) return;
        for_each_entry(attachment_folder, open, [&](const fs::path& path) {
            std::error_code entry_error;
            const fs::directory_entry entry(path, entry_error);
            if (entry_error) return;
            const fs::file_status file_status = entry.symlink_status(entry_error);
            if (entry_error || file_status.type() != fs::file_type::regular) return;
            CachedFile file;
            file.path = path;
            file.size = entry.file_size(entry_error);
            if (entry_error) return;
            file.modified = entry.last_write_time(entry_error);
            if (entry_error) file.modified = fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point{});
            files.push_back(std::move(file));
        });
    });
    return files;
}

std::vector<CachedFile> list_files(const fs::path& folder) { return list_files(folder, &open_folder); }

std::uint64_t trim(const fs::path& folder, std::uint64_t limit) {
    std::vector<CachedFile> files = list_files(folder);
    std::uint64_t total = 0;
    for (const auto& file : files) total += file.size;
    std::stable_sort(files.begin(), files.end(),
                     [](const CachedFile& a, const CachedFile& b) { return a.modified < b.modified; });
    std::uint64_t removed = 0;
    for (const auto& file : files) {
        if (total <= limit) break;
        const Removal removal = remove_unless_in_use(file.path);
        if (removal == Removal::InUse) continue;
        if (removal == Removal::Removed) {
            removed += file.size;
            total -= file.size;
            remove_empty_folder(file.path.parent_path());
        } else if (removal == Removal::Gone) {
            total -= file.size;
            remove_empty_folder(file.path.parent_path());
        }
    }
    return removed;
}

std::uint64_t measure(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& file : list_files(folder)) total += file.size;
    return total;
}

Result<sdk::Unit> remove_all(const fs::path& folder) {
    std::unique_lock lock(removal_lock());
    std::error_code error;
    fs::remove_all(folder, error);
    if (error && error != std::errc::no_such_file_or_directory) return Failure(error.message());
    return sdk::Unit{};
}

InUseMark::InUseMark(const fs::path& path) : path_(path.lexically_normal().string()) {
    std::lock_guard lock(in_use().mutex);
    in_use().paths.insert(path_);
}

InUseMark::~InUseMark() {
    std::lock_guard lock(in_use().mutex);
    if (auto found = in_use().paths.find(path_); found != in_use().paths.end()) in_use().paths.erase(found);
}

bool is_in_use(const fs::path& path) {
    const std::string key = path.lexically_normal().string();
    std::lock_guard lock(in_use().mutex);
    return in_use().paths.contains(key);
}

std::optional<std::string> picture_url(const sdk::TaskAttachment& attachment, AttachmentVariant variant) {
    switch (variant) {
    case AttachmentVariant::Preview:
        return attachment.preview_url;
    case AttachmentVariant::Screen:
        return attachment.screen_url ? attachment.screen_url : attachment.preview_url;
    case AttachmentVariant::Original:
        break;
    }
    return std::nullopt;
}

namespace {

// What the reply's handlers, the file work on the blocking pool and the download coroutine
// share. The handlers and the continuations run on the network thread; one file operation at a
// time runs on the pool, and while it runs the reply's bounded buffer holds the socket back.
struct Transfer {
    fs::path destination;
    fs::path partial;
    std::string address;
    std::string api_base;
    bool with_token = false;
    int fd = -1;
    bool begun = false;
    bool writing = false;  // a file operation runs on the pool
    bool ended = false;
    std::optional<Failure> failure;
    QPromise<void> done;  // finished once the reply ended and every byte went to the file
};

Failure status_failure(int status, const std::string& address) {
    return Failure("the server answered " + sdk::status_text(static_cast<std::uint16_t>(status)) + " for " + address);
}

struct Opened {
    int fd = -1;
    std::optional<Failure> failure;
};

// On the pool: the folder (only now, after a good status) and the temporary file.
Opened open_partial(const fs::path& destination, const fs::path& partial) {
    std::shared_lock lock(removal_lock());
    const fs::path folder = destination.parent_path();
    if (folder.empty()) return Opened{-1, Failure("a cache folder")};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Opened{-1, Failure(error.message())};
    // Read as well as written: when the folder is removed under it, its bytes are copied out.
    const int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Opened{-1, Failure::caused("create " + partial.string(),
                                          std::error_code(errno, std::generic_category()).message())};
    return Opened{fd, std::nullopt};
}

// On the pool: the whole chunk, or the error; a write that takes no bytes is a failure.
std::optional<std::string> write_all(int fd, const QByteArray& chunk) {
    const char* data = chunk.constData();
    std::size_t left = static_cast<std::size_t>(chunk.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return std::error_code(errno, std::generic_category()).message();
        if (written == 0) return std::string("the file took no bytes");
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

std::string system_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Whether the path still names the open file (a clear may have removed it with its folder).
bool still_linked(int fd, const fs::path& path) {
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) != 0 || opened.st_nlink == 0) return false;
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The bytes of the open file, from its start, into a new file at `partial` (its folder made
// again): for a download whose temporary file a clear removed while it was being written.
std::optional<std::string> write_again(int fd, const fs::path& partial) {
    std::error_code error;
    fs::create_directories(partial.parent_path(), error);
    if (error) return error.message();
    const int copy = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (copy < 0) return "create " + partial.string() + ": " + system_error_text(errno);
    QByteArray chunk(read_buffer_bytes, Qt::Uninitialized);
    std::optional<std::string> failure;
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, chunk.data(), std::size_t(chunk.size()), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = system_error_text(errno);
            break;
        }
        if (got == 0) break;
        if ((failure = write_all(copy, QByteArray::fromRawData(chunk.constData(), qsizetype(got))))) break;
        offset += got;
    }
    if (::close(copy) != 0 && !failure) failure = system_error_text(errno);
    return failure;
}

// On the pool: closes the file and, for a good download, puts it in place. ::rename replaces a
// file already at the destination in one step. A clear that removed the folder meanwhile is
// waited for, and the file is written again into the folder made after it.
std::optional<std::string> close_and_place(int fd, const fs::path& partial, const fs::path& destination, bool keep) {
    if (!keep) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::shared_lock lock(removal_lock());
    std::optional<std::string> failure;
    if (fd >= 0 && !still_linked(fd, partial)) failure = write_again(fd, partial);
    const bool closed = fd < 0 || ::close(fd) == 0;
    const int close_error = errno;
    if (failure) return failure;
    if (!closed) return system_error_text(close_error);
    if (::rename(partial.c_str(), destination.c_str()) != 0) return system_error_text(errno);
    return std::nullopt;
}

void fail(Transfer& transfer, QNetworkReply* reply, Failure failure) {
    if (!transfer.failure) transfer.failure = std::move(failure);
    if (reply->isRunning()) reply->abort();
}

// Moves the transfer on: at the first bytes (or the end) the status decides whether anything is
// kept; then each buffered chunk goes to the file in turn; at the end the coroutine is told.
void pump(const std::shared_ptr<Transfer>& transfer, QNetworkReply* reply) {
    if (transfer->writing || transfer->ended) return;
    const bool finished = reply->isFinished();
    if (!transfer->failure && !transfer->begun) {
        if (!finished && reply->bytesAvailable() == 0) return;
        transfer->begun = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            transfer->failure = Failure(reply->errorString().toStdString());
        } else if (status < 200 || status > 299) {
            transfer->failure = status_failure(status, transfer->address);
        } else {
            transfer->writing = true;
            QFuture<Opened> opening =
                QtConcurrent::run(bridge::blocking_pool(), &open_partial, transfer->destination, transfer->partial);
            opening.then(reply, [transfer, reply](Opened opened) {
                transfer->writing = false;
                transfer->fd = opened.fd;
                if (opened.failure) fail(*transfer, reply, std::move(*opened.failure));
                pump(transfer, reply);
            });
            return;
        }
    }
    if (transfer->failure) {
        // The body of a failed answer is read past (it is small as a rule), never kept.
        if (reply->isOpen()) reply->skip(reply->bytesAvailable());
    } else if (reply->bytesAvailable() > 0) {
        QByteArray chunk = reply->read(read_buffer_bytes);
        transfer->writing = true;
        QFuture<std::optional<std::string>> writing =
            QtConcurrent::run(bridge::blocking_pool(), &write_all, transfer->fd, std::move(chunk));
        writing.then(reply, [transfer, reply](std::optional<std::string> error) {
            transfer->writing = false;
            if (error) fail(*transfer, reply, Failure(std::move(*error)));
            pump(transfer, reply);
        });
        return;
    }
    if (finished) {
        transfer->ended = true;
        transfer->done.finish();
    }
}

// A redirect is followed only to http or https, and a request that carries the token only
// within the service's origin.
void check_redirect(Transfer& transfer, QNetworkReply* reply, const QUrl& target) {
    const std::string address = target.toString(QUrl::FullyEncoded).toStdString();
    if (!is_web_address(target)) {
        fail(transfer, reply, Failure("the download redirects to an address that is not http or https"));
    } else if (transfer.with_token && !uploads::same_origin(address, transfer.api_base)) {
        fail(transfer, reply, Failure("the picture redirects away from the server"));
    } else {
        transfer.address = address;
        Q_EMIT reply->redirectAllowed();
    }
}

// The redirect lookup, started under the download's stop token so that it stops with it.
QCoro::Task<Result<std::string>> start_lookup(std::stop_token stop, const DownloadInput& input) {
    sdk::StopScope scope(std::move(stop));
    return uploads::attachment_redirect(input.url, input.token, input.api_base);
}


QCoro::Task<Result<std::string>> fetch(std::stop_token stop, std::string address, DownloadInput input,
                                      bool with_token) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!is_web_address(url)) co_return Failure("the address is not an http or https address: " + address);
    if (stop.stop_requested()) co_return Failure("the download was stopped");

    auto transfer = std::make_shared<Transfer>();
    transfer->destination = input.destination;
    transfer->partial = partial_path(input.destination);
    transfer->address = address;
    transfer->api_base = input.api_base;
    transfer->with_token = with_token;
    transfer->done.start();
    QFuture<void> all_written = transfer->done.future();
    const InUseMark mark(transfer->partial);

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/webp,image/*;q=0.8,*/*;q=0.5");
    if (with_token) request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(*input.token));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(0);  // a large file on a slow line takes as long as it takes
    QNetworkReply* reply = plain_client().get(request);
    // Without a limit Qt reads ahead into memory as fast as the network delivers; with one, the
    // socket waits while a chunk is being written.
    reply->setReadBufferSize(read_buffer_bytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply] { pump(transfer, reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [transfer, reply] { pump(transfer, reply); });
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [transfer, reply](const QUrl& target) { check_redirect(*transfer, reply, target); });
    {
        std::stop_callback abort_on_stop(stop, [reply] {
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        co_await all_written;
    }
    reply->disconnect();
    reply->deleteLater();
    if (!transfer->failure && reply->error() != QNetworkReply::NoError)
        transfer->failure = Failure(reply->errorString().toStdString());
    const bool keep = !transfer->failure;
    QFuture<std::optional<std::string>> placing = QtConcurrent::run(
        bridge::blocking_pool(), &close_and_place, transfer->fd, transfer->partial, transfer->destination, keep);
    auto placed = co_await placing;
    if (transfer->failure) co_return std::move(*transfer->failure);
    if (placed) co_return Failure(std::move(*placed));
    co_return transfer->destination.string();
}

}  // namespace

QCoro::Task<Result<std::string>> download(DownloadInput input) {
    // Taken before the first suspension: the stop of the network task this runs in.
    const std::stop_token stop = sdk::current_stop_token();
    if (input.picture_url) {
        const bool with_token = input.token.has_value() && uploads::same_origin(*input.picture_url, input.api_base);
        const std::string address = *input.picture_url;
        auto fetched = fetch(stop, address, std::move(input), with_token);
        co_return co_await std::move(fetched);
    }
    if (input.variant != AttachmentVariant::Original) co_return Failure("no picture to keep");
    auto lookup = start_lookup(stop, input);
    auto storage = co_await std::move(lookup);
    if (!storage) co_return std::move(storage).error();
    // The storage address never gets the token, also when it points back at the service.
    auto fetched = fetch(stop, *storage, std::move(input), false);
    co_return co_await std::move(fetched);
}

}  // namespace attachment_cache::store
