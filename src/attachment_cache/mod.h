#pragma once

// The attachment cache: local copies of task attachments in a size-limited folder of the
// user's cache directory, so that tiles and the viewer show pictures and open files without
// fetching them again. One for the whole run (global()), on the UI thread.
//
//   auto* cache = attachment_cache::AttachmentCache::global();
//   connect(cache, &AttachmentCache::changed, this, &Tile::refresh);   // then ask again
//   if (auto path = cache->path(attachment, AttachmentVariant::Preview)) show(*path);
//
// path() answers at once from the table or the disk and otherwise starts a download; a request
// for a key whose download runs joins it. After every download the folder is trimmed to the
// preferences' limit on the thread pool, oldest last use first. Downloads stop with the cache.
// clear() empties the table and removes the folder; downloads under way go on, and their files
// land in a folder made anew once the removal has ended, their results in the emptied table. A
// request made while the folder is being removed downloads afresh (or joins the running
// download of its key) instead of taking a file that is about to go.

#include <QFuture>
#include <QObject>

#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "attachment_cache/store.h"
#include "sdk/models/tasks.h"

namespace attachment_cache {

using Failure = store::Failure;
template <class T>
using Result = store::Result<T>;

// One entry of the table.
struct Loading {
    bool operator==(const Loading&) const = default;
};
struct Ready {
    std::filesystem::path path;
    bool operator==(const Ready&) const = default;
};
struct Failed {
    bool operator==(const Failed&) const = default;
};
using CacheEntry = std::variant<Loading, Ready, Failed>;

class AttachmentCache final : public QObject {
    Q_OBJECT

public:
    // What the cache reads of the rest of the program; real() is what the program uses.
    struct Services {
        std::optional<std::filesystem::path> folder;
        std::function<std::optional<std::string>()> token;  // read on the UI thread
        std::function<std::uint32_t()> limit_gb;             // 0: no limit
        std::function<std::string()> api_base;
        std::function<void(std::string_view action, const std::string& error)> report;
        static Services real();
    };

    explicit AttachmentCache(Services services, QObject* parent = nullptr);
    ~AttachmentCache() override;

    // The app-wide cache, made on first use (and trimmed once then).
    static AttachmentCache* global();

    // The local path of that form, or nothing for now: a download may have started, and
    // changed() tells when it ended.
    std::optional<std::string> path(const sdk::TaskAttachment& attachment, AttachmentVariant variant);
    // The original's path, downloading it when it is not on disk.
    QCoro::Task<Result<std::string>> ensure_original(sdk::TaskAttachment attachment);
    // Starts a trim to the preferences' limit.
    void trim();
    // The trim itself, with the bytes it removed (0 without a limit or a folder).
    QCoro::Task<std::uint64_t> trim_now();
    // Empties the table and removes the folder; changed() when it is gone.
    QCoro::Task<Result<sdk::Unit>> clear();
    // The bytes the cached files take.
    QCoro::Task<std::uint64_t> measure();

    const std::optional<std::filesystem::path>& folder() const { return services_.folder; }
    // The table's entry for a key, for views and tests.
    std::optional<CacheEntry> entry(const std::string& id, AttachmentVariant variant) const;

Q_SIGNALS:
    // A download ended: ask again.
    void changed();

private:
    using Key = std::pair<std::string, AttachmentVariant>;

    // The result of a running download, handed to every request that joined it.
    struct Join {
        std::optional<Result<std::string>> value;
        std::coroutine_handle<> waiter;
    };
    struct JoinAwaiter {
        std::shared_ptr<Join> join;
        bool await_ready() const noexcept { return join->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { join->waiter = waiter; }
        Result<std::string> await_resume() { return std::move(*join->value); }
    };
    struct Running {
        bool report_failure = false;  // asked for through path(): a failure is kept as Failed
        std::vector<std::shared_ptr<Join>> joins;
    };

    // Records Loading and starts the download of the key, or joins the one under way.
    std::shared_ptr<Join> start_or_join(const sdk::TaskAttachment& attachment, AttachmentVariant variant,
                                        const std::filesystem::path& destination, bool from_path);
    QCoro::Task<> run_download(Key key, store::DownloadInput input, std::shared_ptr<Running> running);
    void finish(const Key& key, const std::shared_ptr<Running>& running, const Result<std::string>& result);

    Services services_;
    std::map<Key, CacheEntry> entries_;
    // A download stays here until it has ended, also when a clear dropped its entry, so that
    // no second one writes the same partial file meanwhile.
    std::map<Key, std::shared_ptr<Running>> running_;
    // The downloads stop when this goes, with the cache.
    QObject* downloads_owner_ = nullptr;
    int clearing_ = 0;  // clears removing the folder now: no file on disk is taken meanwhile
    std::vector<std::shared_ptr<Join>> after_clear_;  // originals waiting for a removal to end
};

}  // namespace attachment_cache
