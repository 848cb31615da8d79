#pragma once

// The desktop's light or dark preference, from the XDG desktop portal's settings
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 none).
//
//   kit::follow_desktop_appearance();   at launch: reads the preference and keeps following it
//
// Light when there is no portal or no preference.

#include <QObject>
#include <QString>

class QDBusVariant;

namespace kit {

// The preference as the portal gives it now (a short blocking call); light without a portal.
bool desktop_prefers_dark();

// Reads the preference into the theme and follows the portal's SettingChanged signal for the
// colour scheme while the program runs, so a theme that follows the desktop turns dark or light
// when the desktop does. Once per process; later calls do nothing.
void follow_desktop_appearance();

// Listens on the session bus for the portal's changes of the colour scheme.
class DesktopAppearance final : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(QObject* parent = nullptr);
    // Whether the bus accepted the subscription.
    bool listening() const { return listening_; }

private Q_SLOTS:
    void setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value);

private:
    bool listening_ = false;
};

}  // namespace kit
