/*
 * Runs the self-update as a small state machine on the UI thread. A check asks for the latest
 * release, and offer() stores it if it is newer than the running version and schedules the window.
 * update() then downloads it, has a pool thread install it and restarts. Both long steps are
 * static coroutines that may outlive the entity, so they hold a QPointer and test it after each
 * wait before touching members. status_ is the shared guard: while it is Downloading or
 * Installing, new checks, offers and updates return early.
 */
#include "app_update/app_update.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "app_info.h"
#include "app_update/install.h"
#include "view_failure.h"
#include "kit/globals.h"
#include "realtime/hub.h"
#include "realtime/values.h"
#include "session.h"
#include "version.h"

namespace app_update {

namespace {

// The app-wide entity as a global of the application; nothing else reads it.
struct GlobalAppUpdate {
    // Qt clears this pointer when the application deletes the entity, so global() then returns
    // nullptr instead of a dangling address.
    QPointer<AppUpdate> update;
};

constexpr std::chrono::hours check_interval{6};

}  // namespace

// "/usr/bin/vuro" splits into "/", "usr", "bin", "vuro" and gives "deb". "/usrlocal/vuro" gives
// none because a whole component must match, and so does a relative path, which has no "/" first.
std::optional<std::string> install_kind(bool appimage_present, const std::optional<std::filesystem::path>& executable) {
    if (appimage_present) return "appimage";
    if (!executable) return std::nullopt;
    auto component = executable->begin();
    if (component == executable->end() || *component != "/") return std::nullopt;
    ++component;
    if (component == executable->end() || *component != "usr") return std::nullopt;
    return "deb";
}

std::optional<std::string> install_kind() {
    std::optional<std::filesystem::path> executable;
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An unreadable link is not reported: the path stays empty, and without APPIMAGE the result is
    // none.
    if (!error) executable = std::move(path);
    return install_kind(std::getenv("APPIMAGE") != nullptr, executable);
}

std::string_view extension_for(std::string_view kind) {
    if (kind == "deb") return "deb";
    if (kind == "appimage") return "AppImage";
    if (kind == "dmg_arm64") return "dmg";
    return "exe";
}

// Numbers are compared, not text: "1.10.0" against "1.9.3" is decided at the second part, 10 > 9,
// so it is newer. "1.2" against "1.2.0" pads to 1.2.0, finds no difference and returns false.
bool is_newer(std::string_view candidate, std::string_view running) {
    const auto ours = version::numbers(running);
    const auto theirs = version::numbers(candidate);
    const std::size_t length = std::max(ours.size(), theirs.size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t a = i < theirs.size() ? theirs[i] : 0;
        const std::uint64_t b = i < ours.size() ? ours[i] : 0;
        if (a != b) return a > b;
    }
    return false;
}

std::optional<std::string> newer_version(const release::Release& release) {
    // A release without a version cannot be compared, so it is not offered.
    if (!release.version || !is_newer(*release.version, app_info::version)) return std::nullopt;
    return release.version;
}

AppUpdate::AppUpdate(std::string kind, QObject* parent) : QObject(parent), kind_(std::move(kind)) {
    // Qt keeps the executable's path from its first lookup; taken now, it still names the file
    // after the package manager has replaced it (when /proc would say "(deleted)").
    (void)QCoreApplication::applicationFilePath();
    window_opener_ = [this] { open_window(); };
    reporter_ = [](std::string_view action, std::string_view error) {
        view_failure::handle_text(error, {.report = view_failure::Report::failure(std::string(action))});
    };
    // Captures nothing, because it runs on a pool thread where the entity must not be touched.
    installer_ = [](std::string kind, std::string path) { return install(kind, path); };
    restarter_ = [](const std::string& kind, const std::string& path) { return restart(kind, path); };
    checks_.setInterval(check_interval);
    connect(&checks_, &QTimer::timeout, this, &AppUpdate::check);
}

AppUpdate::~AppUpdate() = default;

// Needs the application object to exist, since that becomes the parent and owner. The global is
// set before start(), so code reached from the first check can already find the entity.
AppUpdate* AppUpdate::launch() {
    const auto kind = install_kind();
    if (!kind) return nullptr;
    auto* update = new AppUpdate(*kind, QCoreApplication::instance());
    kit::Globals::instance().emplace<GlobalAppUpdate>(GlobalAppUpdate{update});
    update->start();
    return update;
}

AppUpdate* AppUpdate::global() {
    const auto* global = kit::Globals::instance().get<GlobalAppUpdate>();
    return global ? global->update.data() : nullptr;
}

void AppUpdate::start() {
    if (session::Session* session = session::Session::global())
        connect(session, &session::Session::changed, this, &AppUpdate::watch_deploys);
    // The session may be signed in already, in which case no change signal would come to trigger
    // the subscription.
    watch_deploys();
    // The first check runs now; the timer dies with the entity, which ends the loop.
    check();
    checks_.start();
}

void AppUpdate::watch_deploys() {
    session::Session* session = session::Session::global();
    // Runs on every session change; a live connection in deploys_ keeps a second sign-in from
    // subscribing twice.
    if (deploys_ || session == nullptr || !session->signed_in()) return;
    deploys_ = realtime::follow_deploys(session->api(), this, &AppUpdate::on_release_event);
}

void AppUpdate::on_release_event(const realtime::RealtimeEvent& event) {
    const auto* message = event.as<realtime::RealtimeEvent::Message>();
    if (message == nullptr || message->channel != "deploys" || message->event != "AppReleasePublished") return;
    if (!message->data.is_object()) return;
    const auto package = message->data.find("package");
    // An announcement for another kind is ignored: a "deb" copy does not react to an "appimage"
    // package. The event merely triggers a check, and the release details come from the service.
    if (package == message->data.end() || !package->is_string() || package->get<std::string>() != kind_) return;
    check();
}

void AppUpdate::check() {
    if (status_ == Status::Downloading || status_ == Status::Installing) return;
    run_check(QPointer<AppUpdate>(this), kind_);
}

// Static, with its arguments taken by value, so nothing in the frame depends on the entity while
// the request is pending.
QCoro::Task<> AppUpdate::run_check(QPointer<AppUpdate> self, std::string kind) {
    auto pending = bridge::spawn_network(&release::fetch_latest, kind);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (!result) {
        self->reporter_("ask for the newest Vuro", result.error().to_string());
        co_return;
    }
    // Success without a release means the service has none for this kind; that is not reported as
    // an error.
    if (!*result) co_return;
    self->offer(std::move(**result));
}

void AppUpdate::offer(release::Release release) {
    auto version = newer_version(release);
    if (!version) return;
    // Tested again although check() did so, because a download can have started while the request
    // was in flight. Going on would set status_ to Idle under it and let update() start a second
    // one.
    if (status_ == Status::Downloading || status_ == Status::Installing) return;
    // Compares the exact text, so after 1.4.0 is dismissed, 1.4.1 is still offered.
    if (dismissed_ && *dismissed_ == *version) return;
    version_ = std::move(*version);
    release_ = std::move(release);
    // Also clears an earlier Failed state, so the window shows the new offer without the old
    // message.
    status_ = Status::Idle;
    failure_.clear();
    Q_EMIT changed();
    // After this change has reached every observer, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (window_opener_) window_opener_();
        },
        Qt::QueuedConnection);
}

void AppUpdate::dismiss() {
    dismissed_ = version_;
    // window_ is emptied before close(), so code that runs during closing already sees no window.
    // status_ is left as it is.
    QPointer<QWindow> window = std::exchange(window_, nullptr);
    if (window) window->close();
}

void AppUpdate::update() {
    if (!release_) return;
    // Idle and Failed both pass, which is how a retry works: it downloads the same stored release
    // again.
    if (status_ == Status::Downloading || status_ == Status::Installing) return;
    status_ = Status::Downloading;
    received_ = 0;
    // The announced size serves until the first progress message brings the total the download
    // itself found.
    total_ = release_->size;
    failure_.clear();
    Q_EMIT changed();
    auto [sender, receiver] = realtime::make_channel<release::Progress>();
    auto pending = bridge::spawn_network(&release::download, *release_, std::string(extension_for(kind_)),
                                         std::move(sender));
    follow_download(QPointer<AppUpdate>(this), kind_,
                    std::make_shared<release::ProgressReceiver>(std::move(receiver)), std::move(pending));
}

void AppUpdate::take_progress(release::ProgressReceiver& progress) {
    while (auto message = progress.try_recv()) {
        // Skips the message but keeps draining, so late ones cannot change the figures once the
        // state has moved on.
        if (status_ != Status::Downloading) continue;
        received_ = message->received;
        total_ = message->total;
        Q_EMIT changed();
    }
}

QCoro::Task<> AppUpdate::follow_download(QPointer<AppUpdate> self, std::string kind,
                                         std::shared_ptr<release::ProgressReceiver> progress,
                                         bridge::Awaitable<Result<std::string>> pending) {
    // The notification holds only a weak handle of the receiver: the receiver lives in this frame.
    std::weak_ptr<release::ProgressReceiver> weak_progress = progress;
    progress->set_notify(self.data(), [self, weak_progress] {
        auto receiver = weak_progress.lock();
        if (receiver && bridge::alive(self)) self->take_progress(*receiver);
    });
    auto downloaded = co_await std::move(pending);
    // Messages still queued came before the result.
    if (bridge::alive(self)) self->take_progress(*progress);
    // Comes before the liveness test so that the channel is closed even when the entity is gone.
    progress->close();
    if (!bridge::alive(self)) co_return;
    if (!downloaded) {
        self->fail(downloaded.error());
        co_return;
    }

    // Set before the work leaves this thread, so that no check or second update() can begin during
    // the install.
    self->status_ = Status::Installing;
    Q_EMIT self->changed();
    const std::string path = *downloaded;
    // The pool thread gets its own copy of the function, so the entity may be destroyed while the
    // install runs.
    auto installer = self->installer_;
    QFuture<Outcome> installing = QtConcurrent::run(QThreadPool::globalInstance(), installer, kind, path);
    Outcome installed = co_await std::move(installing);
    if (!bridge::alive(self)) co_return;
    if (!installed) {
        self->fail(installed.error());
        co_return;
    }
    // On success status_ stays Installing until the program ends, which keeps further updates out.
    Outcome restarted = self->restarter_(kind, path);
    if (!restarted && bridge::alive(self)) self->fail(restarted.error());
}

// Reports first, then publishes the state. Failed does not block check() or update(), so the user
// can try again.
void AppUpdate::fail(const Failure& failure) {
    reporter_("update Vuro", failure.message);
    status_ = Status::Failed;
    failure_ = failure.message;
    Q_EMIT changed();
}

void AppUpdate::set_window_opener(std::function<void()> opener) { window_opener_ = std::move(opener); }

void AppUpdate::set_reporter(std::function<void(std::string_view, std::string_view)> reporter) {
    reporter_ = std::move(reporter);
}

void AppUpdate::set_installer(std::function<Outcome(std::string, std::string)> installer) {
    installer_ = std::move(installer);
}

void AppUpdate::set_restarter(std::function<Outcome(const std::string&, const std::string&)> restarter) {
    restarter_ = std::move(restarter);
}

// A running timer starts counting the new interval from this call.
void AppUpdate::set_check_interval(std::chrono::milliseconds interval) { checks_.setInterval(interval); }

}  // namespace app_update
