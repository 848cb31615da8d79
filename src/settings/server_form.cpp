/*
 * Holds the inputs of a form that creates or edits an SSH server and saves them. save() checks the
 * port, marks the form busy and starts send_save(), which returns the answer to apply_save() while
 * the form lives. A success reloads the servers page and closes the dialog; a failure shows its
 * text and frees the form for another try.
 */
#include "settings/server_form.h"

#include "bridge.h"
#include "i18n.h"
#include "kit/dialog_slot.h"
#include "sdk/api/servers.h"
#include "settings/servers_section.h"
#include "view_failure.h"

namespace settings {

namespace {

// Runs to its end when the form has gone meanwhile (the dialog closed by hand): the server may
// have been saved, so the page is still reloaded.
QCoro::Task<> send_save(QPointer<ServerForm> form, QPointer<ServersSection> section,
                        std::shared_ptr<sdk::ApiClient> api, std::string project, std::optional<std::string> server,
                        sdk::SaveServerRequest request) {
    // The arguments are the coroutine's own copies, so the request does not depend on the form
    // staying alive.
    auto pending = bridge::spawn_network(&sdk::servers::save, std::move(api), std::move(project), std::move(server),
                                         std::move(request));
    auto result = co_await std::move(pending);
    if (bridge::alive(form)) {
        form->apply_save(std::move(result));
        co_return;
    }
    // With the form gone nobody shows an error, so a failure ends here; only a success reloads the
    // page, if that still exists.
    if (result && bridge::alive(section)) section->load();
}

}  // namespace

ServerForm::ServerForm(std::shared_ptr<sdk::ApiClient> api, std::string project, std::optional<sdk::SshServer> server,
                       ServersSection* section, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      project_(std::move(project)),
      section_(section),
      title_(QString::fromStdString(i18n::translate(server ? "server_setup.edit_title" : "server_setup.create_title"))),
      port_(QStringLiteral("22")),
      username_(QStringLiteral("vuro")) {
    // An edited server replaces the defaults set above, port 22 among them. For a new one
    // `server_id_` stays empty, and that is how the save call is told there is no existing server.
    if (server) {
        server_id_ = server->id;
        name_ = QString::fromStdString(server->name);
        host_ = QString::fromStdString(server->host);
        port_ = QString::number(server->port);
        username_ = QString::fromStdString(server->username);
    }
}

void ServerForm::set_window(QQuickWindow* window) {
    if (window_ == window) return;
    window_ = window;
    Q_EMIT window_changed();
}

std::optional<sdk::SaveServerRequest> ServerForm::request() const {
    // Only the port is checked here: " 22 " is trimmed before it is read, while a blank name or
    // host goes into the request as "".
    const auto port = project_servers::read_port(port_.trimmed().toStdString());
    if (!port) return std::nullopt;
    return sdk::SaveServerRequest{.name = name_.trimmed().toStdString(),
                                  .host = host_.trimmed().toStdString(),
                                  .port = *port,
                                  .username = username_.trimmed().toStdString()};
}

void ServerForm::save() {
    // Stops a second click from sending the server twice while the first request is running.
    if (saving_) return;
    auto body = request();
    if (!body) {
        error_ = QString::fromStdString(i18n::translate("server_setup.port_invalid"));
        Q_EMIT changed();
        return;
    }
    // Comes after the port check, so a bad port is reported even without a client, and before
    // `saving_` is set, so the form does not stay busy with nothing sent.
    if (!api_) return;
    saving_ = true;
    Q_EMIT changed();
    send_save(this, section_, api_, project_, server_id_, std::move(*body));
}

void ServerForm::apply_save(sdk::Result<void> result) {
    if (!result) {
        // Released only on failure, so that the user can correct the inputs and save again.
        saving_ = false;
        view_failure::handle(result.error(), {.report = view_failure::Report::api("save a server")});
        error_ = QString::fromStdString(project_servers::error_text(result.error()));
        Q_EMIT changed();
        return;
    }
    // Saved: the form is done and stays busy. The dialog still takes clicks while it fades out,
    // and a click then must not save the server a second time.
    if (section_) section_->load();
    if (window_) kit::DialogSlot::instance().close(window_);
}

}  // namespace settings
