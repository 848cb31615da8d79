/*
 * Keeps the window's page in step with the session and the server, and makes and drops the objects
 * that belong to one sign-in. Session changes, server status changes and arriving links all lead
 * to AppRoot::update, which reads the present state afresh, adjusts the shell, inbox and updating
 * page to it, and then emits changed. The overlay layer is a separate process-wide object. An
 * event filter on the window feeds the keymap and the last input instant.
 */
#include "root.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QTimeZone>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "avatar.h"
#include "i18n_qml.h"
#include "inbox/inbox.h"
#include "qml_prepare.h"
#include "shell/dashboard/dates.h"
#include "kit/keymap.h"
#include "profile.h"

#include "session.h"
#include "shell/shell.h"
#include "sign_in.h"
#include "updating.h"

namespace root {
namespace {
// Starts at the time of loading, so a reader before the first input still gets a usable instant.
std::chrono::steady_clock::time_point last_input = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point last_input_instant() { return last_input; }
void stamp_input() { last_input = std::chrono::steady_clock::now(); }

AppRoot::AppRoot(session::Session* session, updating::ServerStatus* status, std::optional<deep_link::DeepLink> startup_link,
                 std::optional<deep_link::LinkReceiver> links, QObject* parent)
    : QObject(parent),
      session_(session),
      status_(status),
      pending_link_(std::move(startup_link)),
      links_(std::move(links)),
      sign_in_(new sign_in::SignIn(session, this)) {
    if (session_) connect(session_, &session::Session::changed, this, &AppRoot::update);
    if (status_) connect(status_, &updating::ServerStatus::changed, this, &AppRoot::update);
    if (links_) {
        // Drains the channel on each notice. While nobody is signed in, the last link of a batch
        // is the one that stays pending.
        links_->set_notify(this, [this] {
            while (auto link = links_->try_receive()) receive_link(std::move(*link));
        });
    }
    // The signals report later changes, so the first page is worked out here.
    update();
}

// The inbox is a child and would go with the root anyway; dropping it first ends its watch on the
// user.
AppRoot::~AppRoot() { drop_inbox(); }

// One inbox per sign-in, following the session's user; the shell shows its bell and opens the
// tasks it asks for.
void AppRoot::make_inbox() {
    if (inbox_ || !session_) return;
    auto services = inbox::Inbox::Services::real(session_->api());
    services.avatar = [](const sdk::UserBrief& user) { return QVariant::fromValue(avatar::user_avatar(user, 28)); };
    services.time_ago = [](const sdk::Instant& then) {
        const auto now = sdk::Instant::from_unix(QDateTime::currentSecsSinceEpoch());
        return dashboard::time_ago(then, now, QTimeZone::systemTimeZone()).toStdString();
    };
    inbox_ = new inbox::Inbox(std::move(services), this);
    // C++ keeps the ownership, so drop_inbox decides when the inbox goes and not QML's garbage
    // collector.
    QQmlEngine::setObjectOwnership(inbox_, QQmlEngine::CppOwnership);
    inbox::Inbox::set_global(inbox_);
    connect(i18n::I18n::instance(), &i18n::I18n::changed, inbox_, &inbox::Inbox::reword);
    inbox_->watch_user(session_->user_id());
}

// Sign-out: the channel is left, the list dropped and the notices closed now, not later.
void AppRoot::drop_inbox() {
    if (!inbox_) return;
    inbox_->watch_user(std::nullopt);
    // Deletion waits for the event loop while the pointer is cleared at once, so a sign-in that
    // follows directly gets a new inbox.
    inbox_->deleteLater();
    inbox_ = nullptr;
}

void AppRoot::receive_link(deep_link::DeepLink link) {
    pending_link_ = std::move(link);
    update();
}

void AppRoot::update() {
    profile::ScopedSpan span("root");
    // Both members are QPointers: an object destroyed meanwhile reads as signed out or as not
    // updating.
    const bool signed_in = session_ && session_->signed_in();
    const bool server_updating = status_ && status_->updating();
    // Does nothing once a shell exists, so update can run at every change without rebuilding it.
    // The inbox is made first because the new shell is handed it below.
    auto make_shell = [this] {
        if (shell_) return;
        make_inbox();
        shell::Shell::Services services;
        if (session_) {
            services.queries = session_->queries();
            services.api = session_->api();
            services.user = session_->user();
            services.sign_out = [session = session_] {
                if (session) session->sign_out();
            };
        }
        services.origin = session::api_base_url();
        // The factory holds its own copies of the api and the session pointer, since `services`
        // itself is moved into the shell.
        services.make_dashboard = [api = services.api, session = QPointer<session::Session>(session_)](shell::Shell* owner) {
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
        shell_ = new shell::Shell(std::move(services), this);
        if (inbox_) {
            shell_->set_inbox(inbox_, qml_plugins::view_url("BellButton", "Inbox"));
            connect(inbox_, &inbox::Inbox::open_task_requested, shell_, &shell::Shell::open_task);
        }
        QQmlEngine::setObjectOwnership(shell_, QQmlEngine::CppOwnership);
        // Emitted once the inbox is attached, but before page_ is assigned: a receiver that reads
        // page() still gets the previous page.
        Q_EMIT shell_created(shell_);
    };
    // Runs before the page is chosen, so a signed-in user's link is opened in the shell even while
    // the updating page covers it. Without a user it stays pending for a later update.
    if (signed_in && pending_link_) {
        make_shell();
        shell_->open_link(*pending_link_);
        pending_link_.reset();
    }
    Page page;
    if (server_updating) {
        if (!updating_page_) updating_page_ = new updating::UpdatingPage(status_, this);
        page = Page::Updating;
    } else {
        if (updating_page_) updating_page_->deleteLater();
        updating_page_ = nullptr;
        if (!signed_in) {
            // The shell's deletion is queued before the inbox's, so the shell goes before the
            // inbox it shows.
            if (shell_) shell_->deleteLater();
            shell_ = nullptr;
            drop_inbox();
            page = Page::SignIn;
        } else {
            make_shell();
            // With an existing shell make_inbox is not reached, so a changed user id is passed on
            // here.
            if (inbox_) inbox_->watch_user(session_->user_id());
            page = Page::Shell;
        }
    }
    page_ = page;
    // Emitted even when the page stays the same, because updating_page and shell announce their
    // changes through this signal too.
    Q_EMIT changed();
}

ZenLayer* ZenLayer::global() {
    static ZenLayer* layer = new ZenLayer;
    return layer;
}

ZenLayer* ZenLayer::create(QQmlEngine*, QJSEngine*) {
    // The engine would otherwise own the singleton it gets from this factory and delete it at its
    // own end, leaving global() with a dangling pointer.
    QQmlEngine::setObjectOwnership(global(), QQmlEngine::CppOwnership);
    return global();
}

void ZenLayer::open(QQmlComponent* view) {
    view_ = view;
    Q_EMIT changed();
}

void ZenLayer::hide(QQmlComponent* view) {
    if (view_ != view) return;
    close();
}

void ZenLayer::close() {
    view_ = nullptr;
    Q_EMIT changed();
}


namespace {
// Sees every key press before the views do (the keymap's global actions) and every pointer
// event over the window (the last input instant).
class WindowInput final : public QObject {
public:
    // The window is also the parent, so the filter goes with it and window_ needs no guard.
    explicit WindowInput(QQuickWindow* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Stamped before the dispatch, so that keys the keymap takes count as input as well.
            // Returning true then keeps such a key from the views.
            stamp_input();
            if (kit::Keymap::instance().dispatch_event(static_cast<QKeyEvent*>(event), window_->activeFocusItem()))
                return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            stamp_input();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QQuickWindow* window_;
};
}  // namespace

void install_window_input(QQuickWindow* window) {
    // Each call adds another filter, so this belongs once per window.
    window->installEventFilter(new WindowInput(window));
}

}  // namespace root
