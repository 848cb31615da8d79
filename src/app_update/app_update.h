#pragma once

// The self-update entity: asks the service for the newest release of this installation's kind
// (at once, every 6 hours and whenever the "deploys" channel announces one), offers a newer
// version in the update window, downloads the package on request and hands it to the installer.
//
//   if (auto* update = app_update::AppUpdate::launch()) ...   // once at launch; nullptr: no kind
//   AppUpdate::global()                                         // the app-wide one afterwards
//
// QML (the update window) reads version/status/received/total/failure and calls update() and
// dismiss(). Everything here lives on the UI thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_update/failure.h"
#include "app_update/release.h"
#include "bridge.h"

namespace realtime {
struct RealtimeEvent;
}

namespace app_update {

// "appimage" when APPIMAGE is present (even empty), "deb" when the executable lies under /usr
// (component by component), else none: the copy does not know how it was installed.
std::optional<std::string> install_kind();
// The same rule on given facts; `executable` is none when it could not be determined.
std::optional<std::string> install_kind(bool appimage_present, const std::optional<std::filesystem::path>& executable);

// The package file's extension for a kind: deb, AppImage, dmg, else exe.
std::string_view extension_for(std::string_view kind);

// Whether `candidate` is a newer version than `running`: parts split at "." and "+", each read
// as an unsigned decimal (anything else counts as 0), compared from the left, missing parts 0.
bool is_newer(std::string_view candidate, std::string_view running);
// The release's version when it is newer than the running one (app_info::version), else none.
std::optional<std::string> newer_version(const release::Release& release);

class AppUpdate final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created at launch for AppImage and deb installations")
    Q_PROPERTY(QString version READ version NOTIFY changed)  // the offered version
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(double received READ received NOTIFY changed)  // bytes, while Downloading
    Q_PROPERTY(double total READ total NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)  // the message, while Failed

public:
    enum class Status { Idle, Downloading, Installing, Failed };
    Q_ENUM(Status)

    explicit AppUpdate(std::string kind, QObject* parent = nullptr);
    ~AppUpdate() override;

    // Works out the installation kind; with one, creates the app-wide entity (owned by the
    // application), installs it as the global and starts it. nullptr without a kind.
    static AppUpdate* launch();
    // The app-wide one, or nullptr (no kind).
    static AppUpdate* global();

    // Follows the session (joining "deploys" once signed in) and starts the check loop.
    void start();
    // One release check unless a download or an install runs; the result arrives through offer().
    void check();
    // Records a newer release (not the dismissed version) and schedules the update window.
    void offer(release::Release release);
    // Downloads the offered release, installs it and restarts ("Update and restart", "Try again").
    Q_INVOKABLE void update();
    // "Later": this version is not offered again; closes the update window.
    Q_INVOKABLE void dismiss();
    // Joins "deploys" the first time a user is signed in; the subscription is kept for the run.
    void watch_deploys();
    void on_release_event(const realtime::RealtimeEvent& event);

    QPointer<QWindow> window() const { return window_; }
    void set_window(QWindow* window) { window_ = window; }
    // Defined with the update window.
    void open_window();

    QString version() const { return QString::fromStdString(version_); }
    Status status() const { return status_; }
    double received() const { return static_cast<double>(received_); }
    double total() const { return static_cast<double>(total_); }
    QString failure() const { return QString::fromStdString(failure_); }

    const std::string& kind() const { return kind_; }
    const std::optional<release::Release>& offered_release() const { return release_; }
    const std::optional<std::string>& dismissed_version() const { return dismissed_; }
    bool watching_deploys() const { return static_cast<bool>(deploys_); }

    // Seams for tests. The opener runs open_window() by default; the reporter is
    // view_failure::handle_text with a failure report; the installer runs on the background pool (install()), the
    // restarter on the UI thread (restart()).
    void set_window_opener(std::function<void()> opener);
    void set_reporter(std::function<void(std::string_view action, std::string_view error)> reporter);
    void set_installer(std::function<Outcome(std::string kind, std::string path)> installer);
    void set_restarter(std::function<Outcome(const std::string& kind, const std::string& path)> restarter);
    void set_check_interval(std::chrono::milliseconds interval);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> run_check(QPointer<AppUpdate> self, std::string kind);
    static QCoro::Task<> follow_download(QPointer<AppUpdate> self, std::string kind,
                                         std::shared_ptr<release::ProgressReceiver> progress,
                                         bridge::Awaitable<Result<std::string>> pending);
    void take_progress(release::ProgressReceiver& progress);
    void fail(const Failure& failure);

    QMetaObject::Connection deploys_;
    std::optional<release::Release> release_;
    std::string version_;
    std::optional<std::string> dismissed_;
    Status status_ = Status::Idle;
    std::uint64_t received_ = 0;
    std::uint64_t total_ = 0;
    std::string failure_;
    std::string kind_;
    QPointer<QWindow> window_;

    QTimer checks_;
    std::function<void()> window_opener_;
    std::function<void(std::string_view, std::string_view)> reporter_;
    std::function<Outcome(std::string, std::string)> installer_;
    std::function<Outcome(const std::string&, const std::string&)> restarter_;
};

}  // namespace app_update
