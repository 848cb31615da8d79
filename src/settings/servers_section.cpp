/*
 * Turns server records into list rows and sends the page's actions on them, fetching the list
 * again after each answer instead of editing a row in place. The free functions at the top keep no
 * state; refresh() runs each record through them and combines the result with expanded_. load()
 * asks for the list, and apply_load() stores it in servers_ and refreshes. An action goes through
 * change() to the send_change coroutine, whose answer reaches apply_change() and from there load()
 * again. The copy, confirm and form methods look records up in servers_ by id, so they find
 * nothing before a first list has come.
 */
#include "settings/servers_section.h"

#include <QDesktopServices>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>

#include "bridge.h"
#include "clipboard.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "session.h"
#include "settings/server_form.h"
#include "task/page_openers.h"
#include "view_failure.h"
#include "view_notice.h"

namespace project_servers {

namespace {

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Whether every character may stand in a command line a person pastes into a root shell:
// valid UTF-8, no white space, no control characters and no format characters (bidirectional
// overrides and zero-width characters change what the line looks like).
bool plain_characters(std::string_view text) {
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    const QString decoded = QString::fromUtf8(bytes);
    // Encoding the decoded text again gives the same bytes only when nothing was replaced on the
    // way in.
    if (decoded.toUtf8() != bytes) return false;  // not UTF-8 (the decoder replaced something)
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const char32_t code = decoded.at(i).isHighSurrogate() && i + 1 < decoded.size()
                                  ? QChar::surrogateToUcs4(decoded.at(i), decoded.at(i + 1))
                                  : char32_t(decoded.at(i).unicode());
        // A pair of surrogates is one character, so its second half is skipped; read alone, it
        // would count as Other_Surrogate and refuse the whole text.
        if (code > 0xFFFF) ++i;
        if (QChar::isSpace(code)) return false;
        const auto category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned)
            return false;
    }
    return true;
}

}  // namespace

// The order decides: a server that was reachable last time still shows as Testing while
// is_checking is set. An error left in last_error is ignored once the server counts as Connected.
Status status_of(const sdk::SshServer& server) {
    if (!server.checked_at || server.is_checking) return {Connection::Testing, "servers.checking", std::nullopt};
    if (server.is_reachable || server.check_status == std::optional<std::string>("succeeded"))
        return {Connection::Connected, "servers.reachable", std::nullopt};
    if (server.last_error) return {Connection::Unreachable, "servers.unreachable_with", server.last_error};
    return {Connection::Unreachable, "servers.unreachable", std::nullopt};
}

std::string status_text(const Status& status) {
    if (status.error) return i18n::translate_with(status.key, {{"error", *status.error}});
    return i18n::translate(status.key);
}

// The tests run from cheap to thorough, and the text is quoted only after all have passed.
std::optional<std::string> setup_command(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (!starts_with_ignoring_ascii_case(url, scheme)) return std::nullopt;
    const auto rest = url.substr(scheme.size());
    const auto host_end = rest.find_first_of("/?#");
    if ((host_end == std::string_view::npos ? rest : rest.substr(0, host_end)).empty()) return std::nullopt;
    if (!plain_characters(url)) return std::nullopt;
    std::string quoted = "'";
    for (const char c : url) {
        // A single quote cannot be escaped inside single quotes, so the quoting closes, adds an
        // escaped quote and opens again: a'b becomes 'a'\''b'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += "'";
    return "curl -fsSL " + quoted + " | sh";
}

// Puts the parts together without checking them; the origin must come without a slash at its end,
// or the link holds two in a row.
std::string deploy_link(std::string_view origin, std::string_view project) {
    std::string link(origin);
    link += "/p/";
    link += project;
    link += "/development/servers";
    return link;
}

std::optional<std::int64_t> read_port(std::string_view text) {
    if (text.empty()) return 22;
    if (text.front() == '+') text.remove_prefix(1);
    // A lone "+" is refused here; only a text that was empty from the start means 22.
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the value small however long the text is, so it cannot
        // overflow: "70000" is refused at its last digit, while "0022" gives 22.
        if (value > 65535) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return value;
}

// An empty user message counts as none, so the user never gets a blank line in place of the
// display text.
std::string error_text(const sdk::Error& error) {
    if (const auto message = error.user_message(); message && !message->empty()) return std::string(*message);
    return error.to_string();
}

}  // namespace project_servers

namespace settings {

namespace {

using project_servers::Connection;

kit::RecordRoles<ServerRow> server_row_roles() {
    return {kit::role("server_id", &ServerRow::id),
            kit::role("name", &ServerRow::name),
            kit::role("address", &ServerRow::address),
            kit::role("status", &ServerRow::status),
            kit::role<ServerRow>("connection", [](const ServerRow& row) { return int(row.connection); }),
            kit::role("expanded", &ServerRow::expanded),
            kit::role("public_key", &ServerRow::public_key),
            kit::role("command", &ServerRow::command)};
}

// Runs to its end also when the section has gone (a deletion is not cut off); the answer is then
// dropped.
QCoro::Task<> send_change(QPointer<ServersSection> section, std::shared_ptr<sdk::ApiClient> api, std::string project,
                          std::string server, sdk::servers::ServerChange change, std::optional<std::string> success) {
    // The coroutine owns its arguments by value because it outlives the call that started it;
    // references to the caller's strings would dangle once it suspends.
    auto pending = bridge::spawn_network(&sdk::servers::change, std::move(api), std::move(project), std::move(server),
                                         change);
    auto result = co_await std::move(pending);
    // The section may be destroyed during the wait, so this test has to stand between the co_await
    // and the first use of `section`.
    if (!bridge::alive(section)) co_return;
    section->apply_change(std::move(success), std::move(result));
}

}  // namespace

ServersSection::ServersSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      project_(std::move(project)),
      rows_(server_row_roles()),
      open_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    // Rows hold text that is already translated, so a new language means building them again from
    // servers_; no request is needed.
    i18n::on_language_changed(this, [this] { refresh(); });
    load();
}

ServersSection::~ServersSection() = default;

void ServersSection::load() {
    if (!api_) return;
    // Each load takes the next number. If load 2 starts before load 1 has answered, the answer to
    // 1 no longer matches and is dropped, be it a list or a failure.
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::servers::list(api, project); },
        [generation](ServersSection& self, sdk::Result<std::vector<sdk::SshServer>> result) {
            if (generation == self.load_generation_) self.apply_load(std::move(result));
        });
}

void ServersSection::apply_load(sdk::Result<std::vector<sdk::SshServer>> result) {
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the project's servers")});
        // Judged by the state before this answer: with a list on show the failure is reported but
        // the state stays ready.
        if (!load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
        Q_EMIT changed();
        return;
    }
    servers_ = std::move(result.value());
    // Set before refresh(), which emits changed(), so that whoever reads load_state on that signal
    // already sees the list as loaded.
    load_ = kit::LoadState::done();
    refresh();
}

void ServersSection::check(const QString& id) { change(id, sdk::servers::ServerChange::Check, std::nullopt); }

void ServersSection::rotate_key(const QString& id) {
    change(id, sdk::servers::ServerChange::RotateKey, i18n::translate("servers.key_regenerated"));
}

void ServersSection::run_deploy(const QString& id) {
    // The name is read before sending, as the record may be gone when the answer comes. An id not
    // listed still sends, with an empty name in the text.
    const auto* server = find(id.toStdString());
    const std::string name = server ? server->name : std::string();
    change(id, sdk::servers::ServerChange::RunDeploy, i18n::translate_with("servers.deploy_triggered", {{"name", name}}));
}

void ServersSection::remove(const QString& id) { change(id, sdk::servers::ServerChange::Delete, std::nullopt); }

void ServersSection::change(const QString& id, sdk::servers::ServerChange change, std::optional<std::string> success) {
    if (!api_) return;
    // The task is not awaited: the call returns at once and the coroutine goes on by itself.
    send_change(this, api_, project_, id.toStdString(), change, std::move(success));
}

void ServersSection::apply_change(std::optional<std::string> success, sdk::Result<void> result) {
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("change a server"),
                                              .toast = view_failure::Toast::own_words()});
    } else if (success) {
        view_notice::show_for(view_notice::Kind::Success, QString::fromStdString(*success));
    }
    load();
}

void ServersSection::toggle_setup(const QString& id) {
    const std::string key = id.toStdString();
    // erase() returns how many ids it removed, so 0 means the card was closed and the id is added.
    // Ids of servers no longer listed may stay in the set; refresh() asks only for listed ones.
    if (!expanded_.erase(key)) expanded_.insert(key);
    refresh();
}

void ServersSection::confirm_remove(const QString& id, QQuickItem* over) {
    const auto* server = find(id.toStdString());
    if (!server) return;
    // The dialog can outlast this section, so its callback holds a guarded pointer and does
    // nothing once the section is gone.
    QPointer<ServersSection> self(this);
    page_openers::open_confirmation(over, page_openers::delete_server(*server), [self](const std::string& subject) {
        if (self) self->remove(QString::fromStdString(subject));
    });
}

QString ServersSection::deploy_link() const {
    return QString::fromStdString(project_servers::deploy_link(origin_ ? *origin_ : session::api_base_url(), project_));
}

void ServersSection::open_deploy_settings() const {
    // Tolerant: the project reference goes in as it stands.
    if (open_) open_(QUrl(deploy_link(), QUrl::TolerantMode));
}

void ServersSection::copy_command(const QString& id) const {
    const auto* server = find(id.toStdString());
    if (!server) return;
    // Derived again by the function that fills the row, so a card without a command copies
    // nothing.
    if (const auto command = project_servers::setup_command(server->setup_script_url))
        clipboard::copy_with_toast(*command);
}

void ServersSection::copy_key(const QString& id) const {
    if (const auto* server = find(id.toStdString())) clipboard::copy_with_toast(server->ssh_public_key);
}

ServerForm* ServersSection::new_form(const QString& id) {
    std::optional<sdk::SshServer> server;
    if (!id.isEmpty()) {
        const auto* found = find(id.toStdString());
        if (!found) return nullptr;
        // A copy, so a reload that replaces servers_ while the form is open does not touch the
        // record being edited.
        server = *found;
    }
    auto* form = new ServerForm(api_, project_, std::move(server), this, this);
    // Keeps the QML engine's garbage collector from deleting the form. The section is its parent
    // and destroys it at the latest with itself.
    QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
    return form;
}

void ServersSection::drop_form(ServerForm* form) {
    // Only a form parented here is deleted, and only once control is back in the event loop, so a
    // handler of the form still running can finish.
    if (form && form->parent() == this) form->deleteLater();
}

// The pointer leads into servers_ and holds only until apply_load() replaces the list; don't keep
// it across a load.
const sdk::SshServer* ServersSection::find(const std::string& id) const {
    if (!servers_) return nullptr;
    const auto found = std::find_if(servers_->begin(), servers_->end(), [&](const auto& s) { return s.id == id; });
    return found == servers_->end() ? nullptr : &*found;
}

void ServersSection::refresh() {
    // Without a list there are no rows to build, but load_state may have changed, so the signal
    // still goes out.
    if (!servers_) {
        Q_EMIT changed();
        return;
    }
    std::vector<ServerRow> rows;
    rows.reserve(servers_->size());
    for (const auto& server : *servers_) {
        const auto status = project_servers::status_of(server);
        rows.push_back({.id = server.id,
                        .name = server.name,
                        .address = server.address,
                        .status = project_servers::status_text(status),
                        .connection = status.connection,
                        .expanded = expanded_.contains(server.id),
                        .public_key = server.ssh_public_key,
                        .command = project_servers::setup_command(server.setup_script_url).value_or("")});
    }
    rows_.replace(std::move(rows));
    Q_EMIT changed();
}

}  // namespace settings
