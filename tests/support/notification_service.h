#pragma once

// A desktop notification server for tests: registers org.freedesktop.Notifications on the
// session bus (the private one of scripts/test-env.sh) through a connection of its own, records
// every Notify and CloseNotification, hands out ids from 1 up, and lets the test emit
// ActionInvoked and NotificationClosed as a desktop would.
//
//   test_support::NotificationService server({"actions", "body"});
//   QVERIFY2(server.registered(), qPrintable(server.error()));
//   ... the program shows a notice ...
//   QVERIFY(test_support::wait_until([&] { return server.notified().size() == 1; }));
//   server.invoke(server.notified()[0].id, "default");
//
// Tests using it share one bus name: give them the ctest RESOURCE_LOCK "notification_service".

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace test_support {

class NotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        uint id = 0;
        QString app_name;
        uint replaces_id = 0;
        QString app_icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expire_timeout = 0;
    };

    explicit NotificationService(QStringList capabilities, QObject* parent = nullptr);
    ~NotificationService() override;

    bool registered() const { return registered_; }
    QString error() const { return error_; }
    const std::vector<Notice>& notified() const { return notified_; }
    const std::vector<uint>& closed() const { return closed_; }

    // What a desktop sends when the user activates a notice, or when one goes away.
    void invoke(uint id, const QString& action_key);
    void close(uint id, uint reason = 2);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action_key);
    void NotificationClosed(uint id, uint reason);

private:
    QString connection_name_;
    QDBusConnection bus_;
    QStringList capabilities_;
    bool registered_ = false;
    QString error_;
    uint next_id_ = 1;
    std::vector<Notice> notified_;
    std::vector<uint> closed_;
};

}  // namespace test_support
