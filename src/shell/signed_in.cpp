/*
 * Gives the root the functions that build a shell for a session and inbox, pass links to it and
 * format ages. The make function fills the services first, because the Shell takes them by move,
 * and connects the session and inbox signals once the object exists. Either input may be null,
 * which leaves out the services and connections that depend on it.
 */
#include "shell/signed_in.h"

#include <QDateTime>
#include <QTimeZone>

#include "inbox/inbox.h"
#include "qml_prepare.h"
#include "session.h"
#include "shell/dashboard/dashboard.h"
#include "shell/dashboard/dates.h"
#include "shell/shell.h"

namespace shell {

root::ShellServices root_services() {
    root::ShellServices out;
    out.make = [](session::Session* session, inbox::Inbox* inbox, QObject* parent) -> QObject* {
        Shell::Services services;
        if (session) {
            services.queries = session->queries();
            services.api = session->api();
            services.user = session->user();
            // The QPointer turns null when the session is destroyed, so a late sign-out does
            // nothing.
            services.sign_out = [session = QPointer<session::Session>(session)] {
                if (session) session->sign_out();
            };
        }
        services.origin = session::api_base_url();
        // The api pointer is copied here, before services is moved into the Shell; without a
        // session it is null.
        services.make_dashboard = [api = services.api, session = QPointer<session::Session>(session)](Shell* owner) {
            dashboard::Dashboard::Services d;
            d.api = api;
            // The session's user at every reading: a renamed account greets with its new name.
            d.user_label = [session] {
                const auto user = session ? session->user() : std::nullopt;
                return user ? QString::fromStdString(user->display_label()) : QString();
            };
            auto* made = new dashboard::Dashboard(std::move(d), owner);
            if (session) QObject::connect(session, &session::Session::changed, made, &dashboard::Dashboard::user_changed);
            return made;
        };
        auto* shell = new Shell(std::move(services), parent);
        if (session) {
            // With shell as context object, Qt drops the connection when either end is destroyed,
            // so the captured raw pointers are not used afterwards.
            QObject::connect(session, &session::Session::changed, shell, [shell, session] {
                shell->set_user(session->user());
            });
        }
        if (inbox) {
            shell->set_inbox(inbox, qml_plugins::view_url("BellButton", "Inbox"));
            QObject::connect(inbox, &inbox::Inbox::open_task_requested, shell, &Shell::open_task);
        }
        return shell;
    };
    out.open_link = [](QObject* shell, const deep_link::DeepLink& link) {
        if (auto* s = qobject_cast<Shell*>(shell)) s->open_link(link);
    };
    out.view = qml_plugins::view_url("ShellView", "Shell");
    out.time_ago = [](const sdk::Instant& then) {
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        // Splits milliseconds into whole seconds and nanoseconds: 5250 ms becomes 5 s and
        // 250'000'000 ns.
        const auto now = sdk::Instant::from_unix(ms / 1000, (ms % 1000) * 1'000'000);
        return dashboard::time_ago(then, now, QTimeZone::systemTimeZone()).toStdString();
    };
    return out;
}

}  // namespace shell
