#include "attachment_cache/mod.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include "bridge.h"
#include "kit/globals.h"
#include "prefs.h"
#include "report.h"
#include "session.h"

namespace attachment_cache {

namespace {

constexpr std::uint64_t bytes_per_gb = std::uint64_t(1) << 30;

struct GlobalCache {
    std::unique_ptr<AttachmentCache> cache;
};

bool readable(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

AttachmentCache::Services AttachmentCache::Services::real() {
    Services services;
    services.folder = store::default_folder();
    services.token = []() -> std::optional<std::string> {
        session::Session* session = session::Session::global();
        if (session == nullptr || !session->api()) return std::nullopt;
        return session->api()->token();
    };
    services.limit_gb = [] { return prefs::current().cache_limit_gb; };
    services.api_base = [] { return session::api_base_url(); };
    services.report = [](std::string_view action, const std::string& error) { report::report_failure(action, error); };
    return services;
}

AttachmentCache::AttachmentCache(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), downloads_owner_(new QObject(this)) {}

AttachmentCache::~AttachmentCache() {
    // Originals waiting for a clear go on from the event loop, where they find the cache gone.
    for (auto& join : std::exchange(after_clear_, {})) {
        join->value = Failure("the attachment cache is gone");
        auto waiter = std::exchange(join->waiter, nullptr);
        if (waiter && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

AttachmentCache* AttachmentCache::global() {
    auto& globals = kit::Globals::instance();
    if (auto* found = globals.get<GlobalCache>()) return found->cache.get();
    auto& made = globals.emplace<GlobalCache>();
    made.cache = std::make_unique<AttachmentCache>(Services::real());
    made.cache->trim();
    return made.cache.get();
}

std::optional<CacheEntry> AttachmentCache::entry(const std::string& id, AttachmentVariant variant) const {
    const auto found = entries_.find(Key{id, variant});
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> AttachmentCache::path(const sdk::TaskAttachment& attachment, AttachmentVariant variant) {
    const Key key{attachment.id, variant};
    if (const auto found = entries_.find(key); found != entries_.end()) {
        // While the folder is being removed a file may still go: its entry is checked when the
        // removal has ended, and changed() tells when to ask again.
        if (const auto* ready = std::get_if<Ready>(&found->second); ready && clearing_ == 0)
            return ready->path.string();
        return std::nullopt;
    }
    if (!services_.folder) return std::nullopt;
    const auto destination = store::variant_path(*services_.folder, attachment.id, variant, attachment.filename);
    if (!destination) return std::nullopt;
    // A file found while the folder is being removed is about to go: download it afresh (its
    // file lands once the removal has ended).
    if (clearing_ == 0 && store::touch(*destination)) {
        entries_[key] = Ready{*destination};
        return destination->string();
    }
    start_or_join(attachment, variant, *destination, true);
    return std::nullopt;
}

QCoro::Task<Result<std::string>> AttachmentCache::ensure_original(sdk::TaskAttachment attachment) {
    QPointer<AttachmentCache> self(this);
    for (;;) {
        if (!self->services_.folder) co_return Failure("no cache folder");
        const auto destination =
            store::variant_path(*self->services_.folder, attachment.id, AttachmentVariant::Original, attachment.filename);
        if (!destination) co_return Failure("a cache folder");
        // While the folder is being removed the file on disk is about to go: download it afresh.
        if (self->clearing_ == 0 && store::touch(*destination)) co_return destination->string();
        const auto join = self->start_or_join(attachment, AttachmentVariant::Original, *destination, false);
        JoinAwaiter awaiter{join};
        auto result = co_await awaiter;
        if (!result || !bridge::alive(self)) co_return result;
        // A file placed just before a clear's removal went with it; which one it was is known
        // once the removal has ended.
        while (self->clearing_ > 0) {
            auto cleared = std::make_shared<Join>();
            self->after_clear_.push_back(cleared);
            JoinAwaiter ended{cleared};
            [[maybe_unused]] auto gone = co_await ended;
            if (!bridge::alive(self)) co_return Failure("the attachment cache is gone");
        }
        if (readable(*result)) co_return result;
    }
}

std::shared_ptr<AttachmentCache::Join> AttachmentCache::start_or_join(const sdk::TaskAttachment& attachment,
                                                                      AttachmentVariant variant,
                                                                      const std::filesystem::path& destination,
                                                                      bool from_path) {
    const Key key{attachment.id, variant};
    entries_[key] = Loading{};
    auto& running = running_[key];
    const bool start = !running;
    if (start) running = std::make_shared<Running>();
    if (from_path) running->report_failure = true;
    auto join = std::make_shared<Join>();
    running->joins.push_back(join);
    if (start) {
        store::DownloadInput input;
        input.url = attachment.url;
        input.picture_url = store::picture_url(attachment, variant);
        input.token = services_.token ? services_.token() : std::nullopt;
        input.variant = variant;
        input.destination = destination;
        input.api_base = services_.api_base ? services_.api_base() : std::string();
        run_download(key, std::move(input), running);
    }
    return join;
}

QCoro::Task<> AttachmentCache::run_download(Key key, store::DownloadInput input, std::shared_ptr<Running> running) {
    QPointer<AttachmentCache> self(this);
    auto pending = bridge::spawn_network(&store::download, std::move(input));
    pending.stop_with(downloads_owner_);
    Result<std::string> result = co_await std::move(pending);
    if (bridge::alive(self)) self->finish(key, running, result);
    // Every request that joined gets the result, also when the cache is gone.
    for (const auto& join : running->joins) {
        join->value = result;
        if (auto waiter = std::exchange(join->waiter, nullptr)) waiter.resume();
    }
}

void AttachmentCache::finish(const Key& key, const std::shared_ptr<Running>& running,
                             const Result<std::string>& result) {
    if (auto found = running_.find(key); found != running_.end() && found->second == running) running_.erase(found);
    if (result && clearing_ == 0 && !readable(*result)) {
        // Placed before a clear's removal, which took it: a later request downloads afresh.
        entries_.erase(key);
    } else if (result) {
        // Also after a clear that emptied the table while the download ran; a removal still
        // under way is checked against when it has ended.
        entries_[key] = Ready{*result};
    } else if (running->report_failure) {
        if (services_.report) services_.report("keep an attachment", result.error().to_string());
        entries_[key] = Failed{};
    } else {
        entries_.erase(key);  // a later request downloads again
    }
    trim();
    Q_EMIT changed();
}

void AttachmentCache::trim() {
    trim_now();
}

QCoro::Task<std::uint64_t> AttachmentCache::trim_now() {
    const std::uint32_t limit_gb = services_.limit_gb ? services_.limit_gb() : 0;
    if (limit_gb == 0 || !services_.folder) co_return std::uint64_t(0);
    QPointer<AttachmentCache> self(this);
    QFuture<std::uint64_t> trimming = QtConcurrent::run(QThreadPool::globalInstance(), &store::trim,
                                                        *services_.folder, std::uint64_t(limit_gb) * bytes_per_gb);
    const std::uint64_t removed = co_await trimming;
    if (removed == 0 || !bridge::alive(self)) co_return removed;
    for (auto it = self->entries_.begin(); it != self->entries_.end();) {
        const auto* ready = std::get_if<Ready>(&it->second);
        it = ready && !readable(ready->path) ? self->entries_.erase(it) : std::next(it);
    }
    co_return removed;
}

QCoro::Task<Result<sdk::Unit>> AttachmentCache::clear() {
    // Running downloads go on: their files land in the folder made after the removal (the store
    // holds them back while it runs), and their results go into the emptied table.
    entries_.clear();
    const auto folder = services_.folder;
    if (!folder) co_return Failure("no cache folder");
    QPointer<AttachmentCache> self(this);
    ++clearing_;
    QFuture<Result<sdk::Unit>> removing = QtConcurrent::run(QThreadPool::globalInstance(), &store::remove_all, *folder);
    auto removed = co_await removing;
    if (!bridge::alive(self)) co_return removed;
    // Files placed before the removal went with it.
    for (auto it = self->entries_.begin(); it != self->entries_.end();) {
        const auto* ready = std::get_if<Ready>(&it->second);
        it = ready && !readable(ready->path) ? self->entries_.erase(it) : std::next(it);
    }
    if (--self->clearing_ == 0) {
        for (auto& join : std::exchange(self->after_clear_, {})) {
            join->value = Result<std::string>(std::string());
            if (auto waiter = std::exchange(join->waiter, nullptr)) waiter.resume();
        }
    }
    Q_EMIT self->changed();
    co_return removed;
}

QCoro::Task<std::uint64_t> AttachmentCache::measure() {
    const auto folder = services_.folder;
    if (!folder) co_return std::uint64_t(0);
    QFuture<std::uint64_t> measuring = QtConcurrent::run(QThreadPool::globalInstance(), &store::measure, *folder);
    co_return co_await measuring;
}

}  // namespace attachment_cache
