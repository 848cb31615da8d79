#pragma once

// The form that adds one AI connection for one provider: the kind switcher, the provider's guide
// (numbered steps, a text to copy, a note), the name, credential and address inputs, the local
// check of a pasted JSON credential, and the one create request. AiConnectionFormView.qml draws it
// inside the dialog the AI connections page opens.
//
//   auto* form = new settings::ConnectionForm(api, provider, section);
//   form->set_credential("sk-…");
//   form->submit();      // POST /settings/ai; connection_added(connection) on success, else error()

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/models/ai_connections.h"

namespace sdk {
class ApiClient;
}

namespace ai_connection_form {

// The lines of a steps text: split at line feeds, a carriage return before one dropped, no empty
// last line for a final line feed; an empty text has none.
std::vector<std::string> numbered_steps(std::string_view text);

// What the client adds to the service's providers, by "{provider}_{kind}".
struct Preset {
    std::string link;       // a page of the provider to open; empty: no link button
    std::string copy_text;  // a text to copy; empty: no copy box
    std::string copy_label; // the copy button's locale key
};
Preset preset(std::string_view provider, std::string_view kind);

// The address the address input starts with.
std::string initial_base_url(const sdk::SettingsAiIndexResultProvider& provider);

// Whether this provider and kind take the credential as pasted JSON.
bool json_mode(std::string_view provider, std::string_view kind);

// The local check of a JSON credential (already trimmed): the message key, or nothing.
std::optional<std::string> json_credential_error(const std::string& credential);

// The state the checks and the request are made from.
struct Fields {
    std::string provider;
    bool requires_base_url = false;
    std::string kind;
    std::string name;        // as typed
    std::string credential;  // the single-line input, as typed
    std::string json;        // the multi-line input, as typed
    std::string base_url;    // as typed
};

// Trimmed of Unicode white space at both ends.
std::string trimmed(std::string_view text);
// The credential that would be sent: the trimmed JSON in JSON mode, else the trimmed credential.
std::string credential_text(const Fields& fields);
std::optional<std::string> credential_error(const Fields& fields);
bool submit_disabled(const Fields& fields);

// The body of the create request; an error text (the decode failure) when the provider or the
// kind cannot be written.
struct Built {
    std::optional<sdk::CreateAiConnectionRequest> request;
    std::string error;
};
Built build_request(const Fields& fields);

}  // namespace ai_connection_form

namespace settings {

class ConnectionForm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the AI connections page")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList kinds READ kinds CONSTANT)
    Q_PROPERTY(QStringList kind_labels READ kind_labels NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool json_mode READ json_mode NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString link_label READ link_label NOTIFY changed)
    Q_PROPERTY(QString copy_text READ copy_text NOTIFY changed)
    Q_PROPERTY(QString copy_label READ copy_label NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool shows_name READ shows_name NOTIFY changed)
    Q_PROPERTY(bool shows_credential READ shows_credential NOTIFY changed)
    Q_PROPERTY(bool shows_address READ shows_address NOTIFY changed)
    Q_PROPERTY(QString credential_label READ credential_label NOTIFY changed)
    Q_PROPERTY(QString credential_hint READ credential_hint NOTIFY changed)
    Q_PROPERTY(QString address_label READ address_label NOTIFY changed)
    Q_PROPERTY(QString address_hint READ address_hint NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY changed)
    Q_PROPERTY(QString credential READ credential WRITE set_credential NOTIFY changed)
    Q_PROPERTY(QString json READ json WRITE set_json NOTIFY changed)
    Q_PROPERTY(QString base_url READ base_url WRITE set_base_url NOTIFY changed)
    Q_PROPERTY(QString error_line READ error_line NOTIFY changed)
    Q_PROPERTY(bool submit_disabled READ submit_disabled NOTIFY changed)
    Q_PROPERTY(bool pending READ pending NOTIFY changed)

public:
    ConnectionForm(std::shared_ptr<sdk::ApiClient> api, sdk::SettingsAiIndexResultProvider provider,
                   QObject* parent = nullptr);

    const sdk::SettingsAiIndexResultProvider& provider() const { return provider_; }
    QString title() const;
    QStringList kinds() const;
    QStringList kind_labels() const;
    QString kind() const { return QString::fromStdString(fields_.kind); }
    bool json_mode() const;
    QStringList steps() const;
    QString link() const;
    QString link_label() const;
    QString copy_text() const;
    QString copy_label() const;
    QString note() const;
    bool shows_name() const { return fields_.kind == "subscription"; }
    bool shows_credential() const { return fields_.kind != "none"; }
    bool shows_address() const { return fields_.provider != "anthropic"; }
    QString credential_label() const;
    QString credential_hint() const;
    QString address_label() const;
    QString address_hint() const;

    QString name() const { return QString::fromStdString(fields_.name); }
    QString credential() const { return QString::fromStdString(fields_.credential); }
    QString json() const { return QString::fromStdString(fields_.json); }
    QString base_url() const { return QString::fromStdString(fields_.base_url); }
    // Every change of an input clears the error of the last attempt.
    void set_name(const QString& text);
    void set_credential(const QString& text);
    void set_json(const QString& text);
    void set_base_url(const QString& text);

    // The refusal of the last attempt; empty when there is none.
    QString error() const { return error_; }
    // The error, else the local check's message.
    QString error_line() const;
    bool submit_disabled() const { return ai_connection_form::submit_disabled(fields_); }
    bool pending() const { return pending_; }
    const ai_connection_form::Fields& fields() const { return fields_; }

    // Picks a kind (its wire name); the error goes, the typed texts stay.
    Q_INVOKABLE void select_kind(const QString& kind);
    // Sends the create request; nothing while one runs or while the form cannot be sent.
    Q_INVOKABLE void submit();
    // Puts the guide's copy text on the clipboard with the "Copied" toast.
    Q_INVOKABLE void copy_guide_text() const;
    // Hands the guide's link to the desktop's browser.
    Q_INVOKABLE void open_link() const;

Q_SIGNALS:
    void changed();
    // The service made the connection.
    void connection_added(const sdk::AiConnection& connection);

private:
    void edited();
    std::string key() const { return fields_.provider + "_" + fields_.kind; }

    std::shared_ptr<sdk::ApiClient> api_;
    sdk::SettingsAiIndexResultProvider provider_;
    ai_connection_form::Fields fields_;
    QString error_;
    bool pending_ = false;
};

}  // namespace settings
