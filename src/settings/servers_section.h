#pragma once

// The servers page of a project's settings: the project's SSH servers as cards with their
// connection state, the setup instructions (a one-line setup command and the public key, each
// with a copy button), and one request per action (test the connection, rotate the key, run a
// deploy, delete). After every action, and after the server form saved, the whole list is loaded
// again; nothing records a request in flight, so the buttons are never disabled.
//
//   auto* section = new settings::ServersSection(api, "core");   // GET /p/core/servers
//   section->check("s1");        // POST /p/core/servers/s1/check, then a reload
//   section->toggle_setup("s1"); // opens or closes the instructions (kept across reloads)
//   auto* form = section->new_form("s1");   // the server form, for the dialog
//
// The setup command is offered only for an https address without white space or control
// characters, quoted for the shell; otherwise the card shows neither command nor copy button.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api/servers.h"
#include "sdk/api_client.h"
#include "sdk/models/servers.h"
#include "sdk/result.h"

class QQuickItem;

namespace project_servers {

// The connection state of a server, decided in this order: never tested or a test running →
// Testing; reachable or a check status of exactly "succeeded" → Connected; else Unreachable.
enum class Connection : std::uint8_t { Testing = 0, Connected = 1, Unreachable = 2 };

struct Status {
    Connection connection = Connection::Testing;
    std::string key;                   // the locale key of the status text
    std::optional<std::string> error;  // %{error} of "servers.unreachable_with"
    bool operator==(const Status&) const = default;
};

Status status_of(const sdk::SshServer& server);
// The status text in the current language.
std::string status_text(const Status& status);

// "curl -fsSL '<url>' | sh" for an https address (scheme in any case, a host) that holds no
// white space and no control or format characters, with every ' written '\''; nothing
// otherwise.
std::optional<std::string> setup_command(std::string_view url);

// The page of the project's deploy settings: the origin, "/p/", the project reference as it
// stands (not percent-encoded) and "/development/servers".
std::string deploy_link(std::string_view origin, std::string_view project);

// A port as typed (already trimmed): empty → 22; an optional "+" and digits whose value is 1 to
// 65535 → that value; anything else → nothing.
std::optional<std::int64_t> read_port(std::string_view text);

// An error's text for the user: its user message when it has one, else its display text.
std::string error_text(const sdk::Error& error);

}  // namespace project_servers

namespace settings {

class ServerForm;

// A server card as drawn.
struct ServerRow {
    std::string id;
    std::string name;
    std::string address;
    std::string status;  // the status text
    project_servers::Connection connection = project_servers::Connection::Testing;
    bool expanded = false;
    std::string public_key;
    std::string command;  // "" when no command is offered
    bool operator==(const ServerRow&) const = default;
};

class ServersSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // Failed only while no list came: a later failed load keeps the list shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // Rows: server_id, name, address, status, connection (0 testing, 1 connected, 2 unreachable),
    // expanded, public_key, command.
    Q_PROPERTY(QObject* rows READ rows_object CONSTANT)

public:
    ServersSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);
    ~ServersSection() override;

    const std::string& project() const { return project_; }
    kit::LoadState load_state() const { return load_; }
    const std::optional<std::vector<sdk::SshServer>>& servers() const { return servers_; }
    const std::set<std::string>& expanded() const { return expanded_; }
    QObject* rows_object() { return &rows_; }
    const std::vector<ServerRow>& row_records() const { return rows_.records(); }

    // Hands addresses to the desktop's browser unless a test sets another opener.
    void set_opener(std::function<bool(const QUrl&)> open) { open_ = std::move(open); }
    // The service origin the deploy link starts with (session::api_base_url unless set).
    void set_origin(std::string origin) { origin_ = std::move(origin); }

    // GET /p/{project}/servers; what is shown stays until the answer.
    Q_INVOKABLE void load();
    void apply_load(sdk::Result<std::vector<sdk::SshServer>> result);

    // The per-server actions: one request each, then a reload.
    Q_INVOKABLE void check(const QString& id);
    Q_INVOKABLE void rotate_key(const QString& id);
    Q_INVOKABLE void run_deploy(const QString& id);
    void remove(const QString& id);
    // An action's answer: a failure toasts, a success toasts `success` when given; then a reload.
    void apply_change(std::optional<std::string> success, sdk::Result<void> result);

    Q_INVOKABLE void toggle_setup(const QString& id);
    // Asks first (the delete confirmation over `over`'s window); confirming deletes.
    Q_INVOKABLE void confirm_remove(const QString& id, QQuickItem* over);
    // The deploy settings page in the browser.
    Q_INVOKABLE void open_deploy_settings() const;
    Q_INVOKABLE QString deploy_link() const;
    // The setup command or the public key to the clipboard, with the "Copied" toast.
    Q_INVOKABLE void copy_command(const QString& id) const;
    Q_INVOKABLE void copy_key(const QString& id) const;

    // The server form for a new server (id "") or for the listed server `id`; nullptr for an id
    // not listed. Kept until drop_form; a save reloads this section.
    Q_INVOKABLE settings::ServerForm* new_form(const QString& id);
    Q_INVOKABLE void drop_form(settings::ServerForm* form);

Q_SIGNALS:
    void changed();

private:
    const sdk::SshServer* find(const std::string& id) const;
    void change(const QString& id, sdk::servers::ServerChange change, std::optional<std::string> success);
    void refresh();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<std::vector<sdk::SshServer>> servers_;
    std::set<std::string> expanded_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    kit::RecordListModel<ServerRow> rows_;
    std::function<bool(const QUrl&)> open_;
    std::optional<std::string> origin_;
};

}  // namespace settings
