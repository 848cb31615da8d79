#pragma once

// Desktop notices through the session bus's org.freedesktop.Notifications: one notice per call of
// show(), the body escaped when the server reads markup. A notice has no action buttons: its one
// action is "default", which the notification protocol reserves for a click on the notice itself
// (servers run it on the click and draw no button for it), offered only when the server takes
// actions. The server's notice ids are mapped back to our notification ids: a click on a notice
// emits activated(); any other action key is ignored, and a closed notice is forgotten.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace inbox {

class Notices final : public QObject {
    Q_OBJECT
public:
    // Reports a failure once per notices object (the bus or the server missing).
    using Report = std::function<void(std::string_view action, std::string_view error)>;

    Notices(QDBusConnection bus, Report report, QObject* parent = nullptr);

    // Asks the server for the notice; its id is remembered once the server answers.
    void show(const std::string& notification_id, const QString& title, const QString& body);
    // Closes every notice shown so far, also those whose id is still on its way.
    void close_all();
    // The notices the server named and that are still open, by the server's id.
    const std::map<std::uint32_t, std::string>& open_notices() const { return open_; }

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

Q_SIGNALS:
    void activated(const QString& notification_id);

private Q_SLOTS:
    void on_action_invoked(uint id, const QString& action_key);
    void on_notification_closed(uint id, uint reason);

private:
    void notify(std::string notification_id, QString title, QString body, QStringList capabilities);
    void report_once(std::string_view error);

    QDBusConnection bus_;
    Report report_;
    bool reported_ = false;
    std::uint64_t generation_ = 0;  // close_all() makes answers of earlier calls stale
    std::map<std::uint32_t, std::string> open_;
};

}  // namespace inbox
