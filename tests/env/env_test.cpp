// Checks that the test environment of `make test` is what the view and keyring tests rely on:
// a real display and a session bus with the Secret Service.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class EnvTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void has_a_screen() {
        QVERIFY(QGuiApplication::primaryScreen() != nullptr);
        QVERIFY(QGuiApplication::primaryScreen()->size().width() >= 1400);
    }
    void has_the_secret_service() {
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        auto reply = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
        if (!reply.value()) {
            // Activation by name starts it when it is not running yet.
            bus.interface()->startService(QStringLiteral("org.freedesktop.secrets"));
            reply = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
        }
        QVERIFY(reply.value());
    }
};

QTEST_MAIN(EnvTest)
#include "env_test.moc"
