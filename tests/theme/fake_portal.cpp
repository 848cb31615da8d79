// A stand-in for the XDG desktop portal's settings on the session bus, for the live theme test:
// it answers Read for org.freedesktop.appearance color-scheme and, on a line "scheme N" on its
// standard input, takes N as the new value, emits SettingChanged and answers "ok". It prints
// "ready" once it owns the portal's name. "noise" emits changes of other settings.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

class Settings final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& name_space, const QString& key) {
        if (name_space == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));  // the portal's double wrapping
        return QDBusVariant(QVariant());
    }

Q_SIGNALS:
    void SettingChanged(const QString& name_space, const QString& key, const QDBusVariant& value);
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto bus = QDBusConnection::sessionBus();
    Settings settings;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        if (line.rfind("scheme ", 0) == 0) {
            settings.scheme = uint(std::stoul(line.substr(7)));
            Q_EMIT settings.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                           QDBusVariant(settings.scheme));
            std::printf("ok\n");
            std::fflush(stdout);
        } else if (line == "noise") {
            // Dark, but for other settings than the colour scheme.
            Q_EMIT settings.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                                           QDBusVariant(uint(1)));
            Q_EMIT settings.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                                           QDBusVariant(uint(1)));
            std::printf("ok\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}

#include "fake_portal.moc"
