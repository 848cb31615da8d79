/*
 * Answers desktop notification calls over the session bus and keeps what it was sent for a test to
 * inspect. The constructor opens a connection, exports the object, then claims the bus name; a
 * failed step leaves its message in error_ and ends the set-up. Incoming calls arrive as slots
 * that append to the recorded lists, while signals emitted here go back out over the same
 * connection.
 */
#include "support/notification_service.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace test_support {
namespace {
constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";

// QtDBus shares connections by name, so the counter gives each instance a separate one: the first
// ends in -1, the next in -2.
QString next_connection_name() {
    static int made = 0;
    return QStringLiteral("vuro-test-notifications-%1").arg(++made);
}
}  // namespace

NotificationService::NotificationService(QStringList capabilities, QObject* parent)
    : QObject(parent),
      connection_name_(next_connection_name()),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_name_)),
      capabilities_(std::move(capabilities)) {
    if (!bus_.isConnected()) {
        error_ = QStringLiteral("no session bus: ") + bus_.lastError().message();
        return;
    }
    // Exported before the name is claimed, so a client that sees the name already finds the
    // object.
    if (!bus_.registerObject(object_path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        error_ = QStringLiteral("the object path is taken");
        return;
    }
    if (!bus_.registerService(service_name)) {
        error_ = QStringLiteral("the name is taken: ") + bus_.lastError().message();
        return;
    }
    registered_ = true;
}

NotificationService::~NotificationService() {
    if (registered_) bus_.unregisterService(service_name);
    bus_.unregisterObject(object_path);
    QDBusConnection::disconnectFromBus(connection_name_);
}

QStringList NotificationService::GetCapabilities() { return capabilities_; }

uint NotificationService::Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                                 const QString& summary, const QString& body, const QStringList& actions,
                                 const QVariantMap& hints, int expire_timeout) {
    const uint id = next_id_++;
    // The values must follow the field order of Notice.
    notified_.push_back({id, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    return id;
}

void NotificationService::CloseNotification(uint id) {
    closed_.push_back(id);
    // Reason 3 tells the client that its own close call ended the notice.
    Q_EMIT NotificationClosed(id, 3);
}

// QtDBus sends the return value first, then the reference parameters in order.
QString NotificationService::GetServerInformation(QString& vendor, QString& version, QString& spec_version) {
    vendor = QStringLiteral("vuro tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("test notifications");
}

void NotificationService::invoke(uint id, const QString& action_key) { Q_EMIT ActionInvoked(id, action_key); }

void NotificationService::close(uint id, uint reason) { Q_EMIT NotificationClosed(id, reason); }

}  // namespace test_support
