#pragma once

// The form that adds a server to a project or changes one: name, host, SSH port and SSH user.
// ServerFormView.qml draws it inside the dialog the servers page opens (ServerFormDialog.qml).
//
//   auto* form = new settings::ServerForm(api, "core", std::nullopt, section);
//   form->setProperty("host", "192.0.2.10");
//   form->save();   // POST /p/core/servers {"name":"","host":"192.0.2.10","port":22,"username":"vuro"}
//
// One save at a time: while one is on its way the button is busy and a second click sends
// nothing; once saved the form stays busy and sends nothing more (its dialog takes clicks while
// it fades out). A port that is not empty, nor an optional "+" and digits from 1 to 65535, is refused
// under the fields and nothing is sent. A success reloads the servers page and closes the
// window's dialog; a failure shows the service's message (or the error's text) under the fields
// and keeps what was typed.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

#include "sdk/api_client.h"
#include "sdk/models/servers.h"
#include "sdk/result.h"

namespace settings {

class ServersSection;

class ServerForm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the servers page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    // The inputs as typed.
    Q_PROPERTY(QString name MEMBER name_ NOTIFY inputs_changed)
    Q_PROPERTY(QString host MEMBER host_ NOTIFY inputs_changed)
    Q_PROPERTY(QString port MEMBER port_ NOTIFY inputs_changed)
    Q_PROPERTY(QString username MEMBER username_ NOTIFY inputs_changed)
    Q_PROPERTY(QString host_placeholder READ host_placeholder CONSTANT)
    // The last failure's text; "" until one.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // A save is on its way, or the form has saved (it is done).
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The window whose dialog closes after a save.
    Q_PROPERTY(QQuickWindow* window READ window WRITE set_window NOTIFY window_changed)

public:
    // `server`: the record being edited, or nothing for a new server. `section` is reloaded
    // after a successful save while it lives.
    ServerForm(std::shared_ptr<sdk::ApiClient> api, std::string project, std::optional<sdk::SshServer> server,
               ServersSection* section, QObject* parent = nullptr);

    QString title() const { return title_; }
    bool editing() const { return server_id_.has_value(); }
    const std::optional<std::string>& server_id() const { return server_id_; }
    static QString host_placeholder() { return QStringLiteral("192.0.2.10"); }
    QString error() const { return error_; }
    bool saving() const { return saving_; }
    QQuickWindow* window() const { return window_; }
    void set_window(QQuickWindow* window);

    // The body the inputs make, or nothing when the port cannot be sent.
    std::optional<sdk::SaveServerRequest> request() const;

    // Sends the inputs; nothing while a save is on its way or after one succeeded, nor for a
    // port that cannot be sent (its error shows instead).
    Q_INVOKABLE void save();
    void apply_save(sdk::Result<void> result);

Q_SIGNALS:
    void changed();
    void inputs_changed();
    void window_changed();

private:
    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<std::string> server_id_;
    QPointer<ServersSection> section_;
    QString title_;
    QString name_;
    QString host_;
    QString port_;
    QString username_;
    QString error_;
    bool saving_ = false;
    QPointer<QQuickWindow> window_;
};

}  // namespace settings
