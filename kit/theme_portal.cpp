#include "kit/theme_portal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "kit/theme.h"

namespace kit {
namespace {

const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings_interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance_namespace = QStringLiteral("org.freedesktop.appearance");
const QString scheme_key = QStringLiteral("color-scheme");

// The portal wraps values in variants, Read sometimes twice; 1 is dark.
bool scheme_is_dark(QVariant value) {
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}

}  // namespace

bool desktop_prefers_dark() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(portal_service, portal_path, settings_interface, QStringLiteral("Read"));
    call << appearance_namespace << scheme_key;
    // A short wait: without a portal the bus answers at once, and start-up must not hang on it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return scheme_is_dark(reply.arguments().first());
}

DesktopAppearance::DesktopAppearance(QObject* parent) : QObject(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The slot is found by its signature, which names QDBusVariant: the type must be known first.
    qRegisterMetaType<QDBusVariant>();
    // No sender name: the portal's well-known name may be taken after the program starts.
    listening_ = bus.connect(QString(), portal_path, settings_interface, QStringLiteral("SettingChanged"), this,
                             SLOT(setting_changed(QString, QString, QDBusVariant)));
}

void DesktopAppearance::setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value) {
    if (name_space != appearance_namespace || key != scheme_key) return;
    Theme::instance().set_desktop_dark(scheme_is_dark(value.variant()));
}

void follow_desktop_appearance() {
    static DesktopAppearance* follower = nullptr;
    if (follower) return;
    follower = new DesktopAppearance(QCoreApplication::instance());
    Theme::instance().set_desktop_dark(desktop_prefers_dark());
}

}  // namespace kit
