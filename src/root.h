#pragma once

// The root view's model: which page fills the window (the updating page while the service is
// being updated, the sign-in page while nobody is signed in, else the shell), the newest deep
// link until a user is signed in, the ZenLayer overlay, and the instant of the last input.

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "deep_link.h"
#include "sdk/instant.h"
#include "sign_in.h"
#include "updating.h"

class QQuickWindow;

namespace session {
class Session;
}
namespace inbox {
class Inbox;
}

namespace root {

// The signed-in side of the window, which the shell area builds. This library sits below the
// shell's, so the program hands the root these (`shell::root_services()`).
struct ShellServices {
    // Makes the shell of a fresh sign-in (parented to `parent`), given that sign-in's inbox.
    std::function<QObject*(session::Session*, inbox::Inbox*, QObject* parent)> make;
    // Hands a deep link to a shell that `make` made.
    std::function<void(QObject* shell, const deep_link::DeepLink&)> open_link;
    // The view that shows a shell; it takes the shell as its required `model`.
    QUrl view;
    // How the inbox words the time since an instant ("5 minutes ago").
    std::function<std::string(const sdk::Instant&)> time_ago;
};

// The user's last pointer or keyboard input in the main window (monotonic clock, UI thread).
std::chrono::steady_clock::time_point last_input_instant();
void stamp_input();
// Routes the window's key presses through the keymap and stamps the last input instant.
void install_window_input(QQuickWindow* window);

class AppRoot final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at launch")
    Q_PROPERTY(Page page READ page NOTIFY changed)
    Q_PROPERTY(sign_in::SignIn* sign_in READ sign_in CONSTANT)
    Q_PROPERTY(updating::UpdatingPage* updating_page READ updating_page NOTIFY changed)
    Q_PROPERTY(QObject* shell READ shell NOTIFY changed)
    Q_PROPERTY(QUrl shell_view READ shell_view CONSTANT)

public:
    enum class Page { SignIn, Updating, Shell };
    Q_ENUM(Page)

    AppRoot(session::Session* session, updating::ServerStatus* status, std::optional<deep_link::DeepLink> startup_link,
            std::optional<deep_link::LinkReceiver> links, ShellServices shell_services, QObject* parent = nullptr);
    ~AppRoot() override;

    Page page() const { return page_; }
    sign_in::SignIn* sign_in() const { return sign_in_; }
    updating::UpdatingPage* updating_page() const { return updating_page_; }
    // The signed-in user's shell, made once per sign-in.
    QObject* shell() const { return shell_; }
    QUrl shell_view() const { return shell_services_.view; }
    // The signed-in user's inbox, made with the shell and reset at once at sign-out.
    inbox::Inbox* inbox() const { return inbox_; }
    const std::optional<deep_link::DeepLink>& pending_link() const { return pending_link_; }

    // Takes a link from the channel: it replaces an older pending one.
    void receive_link(deep_link::DeepLink link);

Q_SIGNALS:
    void changed();

private:
    void update();
    void make_inbox();
    void drop_inbox();
    void make_shell();

    QPointer<session::Session> session_;
    QPointer<updating::ServerStatus> status_;
    std::optional<deep_link::DeepLink> pending_link_;
    std::optional<deep_link::LinkReceiver> links_;
    ShellServices shell_services_;
    sign_in::SignIn* sign_in_;
    updating::UpdatingPage* updating_page_ = nullptr;
    QObject* shell_ = nullptr;
    inbox::Inbox* inbox_ = nullptr;
    Page page_ = Page::SignIn;
};

// An app-wide overlay over every page (the distraction-free task mode, the attachment viewer).
class ZenLayer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQmlComponent* view READ view NOTIFY changed)
public:
    static ZenLayer* global();
    static ZenLayer* create(QQmlEngine*, QJSEngine*);
    QQmlComponent* view() const { return view_; }
    Q_INVOKABLE void open(QQmlComponent* view);
    Q_INVOKABLE void close();
    // Closes the layer only while it shows `view`: a view that is gone never closes another's.
    Q_INVOKABLE void hide(QQmlComponent* view);
Q_SIGNALS:
    void changed();

private:
    ZenLayer() = default;
    QPointer<QQmlComponent> view_;
    QMetaObject::Connection view_gone_;
};

}  // namespace root
