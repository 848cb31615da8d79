/*
 * Shows desktop notices in two asynchronous steps: show() asks the server what it can do, then
 * notify() shapes the notice to that answer and sends it. The id the server returns goes into
 * open_, through which clicks and closings are traced back to a notification. close_all() raises
 * generation_, and each pending callback compares the value it captured with it, so late answers
 * cannot leave a notice behind.
 */
#include "inbox/notices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include "i18n.h"

namespace inbox {
namespace {
constexpr const char* interface = "org.freedesktop.Notifications";
// A call without an answer in this time, five seconds, finishes as an error and goes to
// report_once().
constexpr int call_timeout_ms = 5000;
}  // namespace

Notices::Notices(QDBusConnection bus, Report report, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), report_(std::move(report)) {
    if (!bus_.isConnected()) return;
    // Any sender: a server that takes the name later is heard too; unknown ids are ignored.
    bus_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(on_action_invoked(uint, QString)));
    // SLOT() names the slot as text that is looked up at run time, so renaming a slot or changing
    // its parameters still compiles but breaks the connection.
    bus_.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(on_notification_closed(uint, uint)));
}

void Notices::report_once(std::string_view error) {
    if (reported_) return;
    // Set for the life of the object and not reset by a later success.
    reported_ = true;
    if (report_) report_("show a desktop notice", error);
}

void Notices::show(const std::string& notification_id, const QString& title, const QString& body) {
    if (!bus_.isConnected()) {
        report_once("no session bus");
        return;
    }
    // Asked anew for each notice, so the answer comes from the server running now, not from one it
    // replaced.
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, id = notification_id, title, body, generation = generation_] {
                watcher->deleteLater();
                QDBusPendingReply<QStringList> reply = *watcher;
                if (reply.isError()) {
                    report_once(reply.error().message().toStdString());
                    return;
                }
                if (generation != generation_) return;  // closed before it was shown
                notify(id, title, body, reply.value());
            });
}

void Notices::notify(std::string notification_id, QString title, QString body, QStringList capabilities) {
    // The server reads the body as markup: what the service sent must stay text.
    if (capabilities.contains(QStringLiteral("body-markup"))) body = body.toHtmlEscaped();
    // No buttons: only the click on the notice ("default"); its label is for servers that name it
    // (a tooltip, a screen reader), not a button.
    QStringList actions;
    // The list holds pairs of key and label, so these two strings make one action.
    if (capabilities.contains(QStringLiteral("actions"))) actions = {QStringLiteral("default"), QString::fromStdString(i18n::translate("dashboard.actions.open"))};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("vuro")}};
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The arguments follow the protocol's order and types. The 0 asks for a new notice instead of
    // replacing one, and -1 leaves the display time to the server; the explicit uint and int keep
    // the D-Bus signature right.
    call << QStringLiteral("Vuro") << uint(0) << QStringLiteral("vuro") << title << body << actions
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, id = std::move(notification_id), generation = generation_] {
                watcher->deleteLater();
                QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    report_once(reply.error().message().toStdString());
                    return;
                }
                if (generation != generation_) {
                    // Closed while the server was making it: close this one too.
                    auto close = QDBusMessage::createMethodCall(service, path, interface,
                                                                QStringLiteral("CloseNotification"));
                    close << reply.value();
                    // Sent without waiting for a reply, so the interface is not held up.
                    bus_.call(close, QDBus::NoBlock);
                    return;
                }
                open_[reply.value()] = id;
            });
}

void Notices::close_all() {
    // Raised so that calls still under way see a different number: one captured at 0 finds 1 and
    // either stops before Notify or closes its new notice.
    ++generation_;
    const auto open = std::exchange(open_, {});
    for (const auto& [id, notification] : open) {
        auto close = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
        close << uint(id);
        bus_.call(close, QDBus::NoBlock);
    }
}

void Notices::on_action_invoked(uint id, const QString& action_key) {
    const auto it = open_.find(id);
    // The signal also arrives for other programs' notices, whose ids are not in open_.
    if (it == open_.end() || action_key != QStringLiteral("default")) return;
    Q_EMIT activated(QString::fromStdString(it->second));
}

// Erasing an id that is not in the map does nothing, which covers notices of other programs and
// those close_all() already took out.
void Notices::on_notification_closed(uint id, uint) { open_.erase(id); }

}  // namespace inbox
