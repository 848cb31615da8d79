#pragma once

// The signed-in user's notifications: loaded with GET /notifications, kept current through the
// user's private realtime channel, marked read here and on the service, shown as desktop notices
// while no window of the program is active, and opened as a request to show their task.
//
//   auto* inbox = new inbox::Inbox(inbox::Inbox::Services::real(session->api()), parent);
//   inbox->watch_user(session->user_id());     // at every change of the session
//   connect(inbox, &inbox::Inbox::open_task_requested, shell, &shell::Shell::open_task);
//   inbox::Inbox::global()->load();            // after a task's comments were marked read
//
// The list is a record list model: a load replaces rows by id, a push inserts (or moves) one row,
// a mark changes the read role of the rows it marks; never a reset.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "inbox/notification.h"
#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/error.h"
#include "sdk/json.h"
#include "sdk/models/people.h"

namespace sdk {
class ApiClient;
}
namespace realtime {
class Realtime;
struct RealtimeEvent;
}  // namespace realtime

namespace inbox {

class Notices;

// The rows the bell shows; texts, times and avatars are made when a row is read.
using NotificationList = kit::RecordListModel<Notification>;

// The roles of a list of notifications: notification_id, is_read, text, action, when (the
// relative time of its creation), has_actor and actor (an avatar value for PersonAvatar). Empty
// functions give empty times and no avatars.
kit::RecordRoles<Notification> notification_roles(std::function<std::string(const sdk::Instant&)> time_ago,
                                                  std::function<QVariant(const sdk::UserBrief&)> avatar);

class Inbox final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app for the signed-in user")
    // Idle while nobody is watched, Loading until the first list of the user came (also when a
    // load failed and another was started), Ready once a list shows (a failed reload keeps it),
    // Failed when the newest load failed before any list showed.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(int unread_count READ unread_count NOTIFY changed)
    Q_PROPERTY(QString badge_text READ badge_text NOTIFY changed)
    Q_PROPERTY(kit::RecordListModelBase* notifications READ notifications CONSTANT)

public:
    // What the inbox reaches outside itself; tests replace any of it.
    struct Services {
        std::shared_ptr<sdk::ApiClient> api;
        realtime::Realtime* hub = nullptr;  // nullptr: no realtime
        // Whether a window of the program is active (no notice then).
        std::function<bool()> window_active;
        // Brings the program's window to the front (an activated notice).
        std::function<void()> raise_window;
        // Desktop notices; nullptr: none are shown.
        std::function<std::unique_ptr<Notices>()> make_notices;
        // The relative time of a notification's creation, and the avatar of its actor at 28
        // logical pixels (a value QML's PersonAvatar takes); empty functions give nothing.
        std::function<std::string(const sdk::Instant&)> time_ago;
        std::function<QVariant(const sdk::UserBrief&)> avatar;
        std::function<void(std::string_view action, const sdk::Error& error)> report;

        // The program's: the global hub, the session bus, the focus window, and failures
        // reported through view_failure.
        static Services real(std::shared_ptr<sdk::ApiClient> api);
    };

    explicit Inbox(Services services, QObject* parent = nullptr);
    ~Inbox() override;

    // The signed-in user's inbox, or nullptr while nobody is signed in (set by the app).
    static Inbox* global();
    static void set_global(Inbox* inbox);

    kit::LoadState load_state() const { return load_; }
    int unread_count() const;
    QString badge_text() const;
    kit::RecordListModelBase* notifications() { return &list_; }
    const NotificationList& list() const { return list_; }
    const std::optional<std::string>& user_id() const { return user_id_; }
    const std::optional<std::string>& channel() const { return channel_; }
    Notices* notices() const { return notices_.get(); }

    // Leaves the previous user's channel, drops the list and closes its notices, then joins the
    // new user's channel and loads. The same user again changes nothing.
    void watch_user(std::optional<std::string> user_id);
    // Requests the list again; only the newest of overlapping loads applies.
    Q_INVOKABLE void load();
    // One notification pushed by the service.
    void receive_notification(const sdk::Json& data);
    // Marks the listed notifications read (every one when absent); sends only when one changed.
    void mark_read(std::optional<std::vector<std::string>> ids);
    Q_INVOKABLE void mark_all_read() { mark_read(std::nullopt); }
    Q_INVOKABLE void mark_one_read(const QString& id) { mark_read(std::vector{id.toStdString()}); }
    // Marks it read and, when it names a project and a task, asks to open that task.
    Q_INVOKABLE void open_notification(const QString& id);
    // The rows' lines and times again, after the interface language changed.
    void reword();

Q_SIGNALS:
    void changed();
    void open_task_requested(const QString& project_slug, const QString& task_id);

private:
    void on_realtime_event(const realtime::RealtimeEvent& event);
    void show_notice(const Notification& notification);
    QCoro::Task<> load_task(std::uint64_t generation);
    static QCoro::Task<> send_read(std::shared_ptr<sdk::ApiClient> api, sdk::Json body,
                                   std::function<void(std::string_view, const sdk::Error&)> report);

    Services services_;
    QPointer<realtime::Realtime> hub_;  // the hub may go first at the end of the program
    NotificationList list_;
    std::unique_ptr<Notices> notices_;
    kit::LoadState load_;
    std::optional<std::string> user_id_;
    std::optional<std::string> channel_;
    bool watching_user_ = false;  // watch_user ran once: the same user again is a no-op
    std::uint64_t load_generation_ = 0;   // counts the loads started
    std::uint64_t shown_generation_ = 0;  // the load whose list is shown
    std::uint64_t user_generation_ = 0;  // counts changes of the user watched
    QMetaObject::Connection hub_connection_;
};

// After a task's comments were marked read on the service: the signed-in user's inbox loads
// again (nothing while nobody is signed in).
void reload_inbox();

}  // namespace inbox
