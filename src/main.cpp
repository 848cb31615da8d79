// The program's entry: the process-wide services in a fixed order, the hand-over of a deep
// link to a running instance, the link channel and its listener, then the UI application.

#include <QAccessible>
#include <QEvent>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickWindow>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app_info.h"
#include "app_update/app_update.h"
#include "app_update/window.h"
#include "appearance.h"
#include "board/board_page.h"
#include "graphics.h"
#include "images.h"
#include "kit/globals.h"
#include "project_pages/history.h"
#include "settings/settings_view.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "root.h"
#include "session.h"
#include "shell/signed_in.h"
#include "task/pull_request_rows.h"
#include "updating.h"
#include "deep_link.h"
#include "desktop_entry.h"
#include "i18n.h"
#include "prefs.h"
#include "report.h"

namespace {

// URLs that the platform hands to the running program (the open-URLs callback).
class OpenUrls final : public QObject {
public:
    explicit OpenUrls(deep_link::LinkSender sender) : sender_(std::move(sender)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FileOpen) {
            const auto* open = static_cast<QFileOpenEvent*>(event);
            deep_link::on_open_urls(sender_, {open->url().toString(QUrl::FullyEncoded).toStdString()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    deep_link::LinkSender sender_;
};

// For the start-up benchmark (VURO_BENCH_FIRST_FRAME): each step of the launch prints its
// instant on the monotonic clock and the CPU time of the main thread and of the whole process so
// far, in nanoseconds. The CPU times show where the time goes even on a loaded machine.
bool print_steps = false;

long long clock_ns(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void step(const char* name) {
    if (!print_steps) return;
    std::printf("vuro: step %s %lld %lld %lld\n", name, clock_ns(CLOCK_MONOTONIC), clock_ns(CLOCK_THREAD_CPUTIME_ID),
                clock_ns(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stdout);
}

// The page the root view opens on (RootView.qml chooses it the same way), to read ahead of the
// window.
QUrl first_page_url(const root::AppRoot& root) {
    switch (root.page()) {
    case root::AppRoot::Page::SignIn: return qml_plugins::view_url("SignInView");
    case root::AppRoot::Page::Updating: return qml_plugins::view_url("UpdatingView");
    case root::AppRoot::Page::Shell: return root.shell_view();
    }
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    print_steps = std::getenv("VURO_BENCH_FIRST_FRAME") != nullptr;
    step("main");
    // 1. TLS: Qt's OpenSSL backend with the system's trust store serves every connection; there
    //    is no process-wide provider to install.

    // 2. Crash reports; the guard flushes them when main returns.
    auto crash_reporter = report::start_crash_reporter();

    // 3 and 4. Preferences (this first access loads the file) and the interface language.
    {
        const prefs::Prefs preferences = prefs::current();
        i18n::set_current_locale(i18n::startup_locale(preferences.locale, std::getenv("LANG")));
    }

    step("preferences");

    // 5. The desktop entry of an AppImage.
    deep_link::install_appimage_entry();

    // 6. Only the first argument is looked at. A link goes to a running instance as the
    //    argument's own text; when one took it, this launch ends here.
    std::optional<deep_link::DeepLink> startup_link;
    if (argc > 1) {
        const std::string argument = argv[1];
        if (deep_link::is_valid_utf8(argument)) {
            startup_link = deep_link::parse(argument);
            if (startup_link && deep_link::forward_to_running_instance(argument)) {
                crash_reporter.close();
                return 0;
            }
        }
    }

    // 7. The link channel, and the listener for links from later launches.
    auto [link_sender, link_receiver] = deep_link::make_link_channel();
    deep_link::start_listener(link_sender);

    // 8. The UI application, with the platform's open-URLs callback.
    graphics::choose_scene_graph();
    QGuiApplication app(argc, argv);
    step("application");
    // The services kept beyond any one view (the session, the realtime hub and the other
    // globals, the pictures' client) end here, before the application object, and not at static
    // destruction when Qt is already gone. Declared after `app`, so destroyed before it.
    struct Services {
        kit::GlobalsScope globals;
        ~Services() { images::install_http_client(nullptr); }
    } services;
    QGuiApplication::setApplicationName(QStringLiteral("vuro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vuro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vuro"));
    QGuiApplication::setApplicationVersion(
        QString::fromUtf8(app_info::version.data(), qsizetype(app_info::version.size())));
    OpenUrls open_urls(link_sender);
    app.installEventFilter(&open_urls);

    // The launch step: appearance (themes, scale keys; the fonts register meanwhile), the session
    // and its restore, the server status, then the main window whose root takes the start-up
    // link and the channel.
    appearance::FontsPending fonts = appearance::start();
    step("appearance");
    key_bindings::register_rich_text();
    session::Session* session = session::Session::init();
    images::install_http_client(session->api());
    board::register_board_page();
    project_pages::register_pages();
    settings::register_settings_page();
    updating::ServerStatus* server_status = updating::ServerStatus::install(session->api());
    // Self-update, only when the installation kind is known (an AppImage or a system package).
    app_update::AppUpdate::launch();

    step("services");

    // The realtime connection follows the signed-in user.
    QObject::connect(session, &session::Session::changed, &app, [session, was_signed_in = false]() mutable {
        if (session->signed_in() == was_signed_in) return;
        was_signed_in = session->signed_in();
        if (was_signed_in)
            realtime::Realtime::global(session->api());
        else
            realtime::Realtime::global().set_session(nullptr);
    });

    auto shell_services = shell::root_services();
    pull_requests::set_time_ago(shell_services.time_ago);
    root::AppRoot app_root(session, server_status, std::move(startup_link), std::move(link_receiver),
                           std::move(shell_services));
    step("root");
    QQmlApplicationEngine engine;
    qml_plugins::prepare(engine);
    app_update::set_window_engine(&engine);
    engine.setInitialProperties({{QStringLiteral("root_model"), QVariant::fromValue(&app_root)}});
    step("engine");
    // The type loader thread reads the main window and the page it opens on (their imports and
    // the types they use) while this thread does what the window needs besides: the fonts, and
    // the accessibility bridge, which the first item's geometry asks for and which asks the X
    // server and the session bus before it answers. The window's load below then finds its types
    // made or waits only for what is left.
    const QUrl window_url = qml_plugins::view_url("MainWindow");
    QQmlComponent window_types(&engine);
    window_types.loadUrl(window_url, QQmlComponent::Asynchronous);
    QQmlComponent page_types(&engine);
    if (const QUrl page = first_page_url(app_root); !page.isEmpty()) page_types.loadUrl(page, QQmlComponent::Asynchronous);
    QAccessible::isActive();
    step("accessibility");
    // The first view lays out text: the fonts are there before it is made.
    fonts.wait();
    step("fonts");
    // Once the window's types are made (this waits for them), the texts' singleton, the largest
    // single part of making the first page, is made here while the loader thread goes on with the
    // page's types.
    window_types.loadUrl(window_url, QQmlComponent::PreferSynchronous);
    if (const int texts = qmlTypeId("Vuro.App", 1, 0, "I18n"); texts >= 0) engine.singletonInstance<QObject*>(texts);
    step("texts");
    QStringList load_errors;
    const auto collect = QObject::connect(&engine, &QQmlEngine::warnings, [&load_errors](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) load_errors.append(warning.toString());
    });
    engine.load(window_url);
    QObject::disconnect(collect);
    step("window loaded");
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    // 11. Without its main window the program cannot go on.
    if (!window) {
        const QString error = load_errors.isEmpty() ? QStringLiteral("no window was made") : load_errors.join(QStringLiteral("; "));
        report::panic("the main window: " + error.toStdString());
    }
    root::install_window_input(window);
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    // For the start-up benchmark and launch tests: say when the first frame is on screen, and
    // end there when asked.
    const bool print_first_frame = qEnvironmentVariableIsSet("VURO_BENCH_FIRST_FRAME");
    const bool exit_after_first_frame = qEnvironmentVariableIsSet("VURO_EXIT_AFTER_FIRST_FRAME");
    if (print_first_frame) {
        QObject::connect(window, &QQuickWindow::afterSynchronizing, &app, [] { step("first sync"); },
                         static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
        QObject::connect(window, &QQuickWindow::afterRendering, &app, [] { step("first render"); },
                         static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    if (print_first_frame || exit_after_first_frame) {
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [print_first_frame, exit_after_first_frame] {
            if (print_first_frame) {
                step("first frame");
                std::printf("vuro: first frame\n");
                std::fflush(stdout);
            }
            if (exit_after_first_frame) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }, Qt::SingleShotConnection);
    }
    window->show();
    step("shown");
    // 12. Bring the window to the front.
    window->requestActivate();
    const int status = app.exec();

    // 9. After the loop: flush the crash reports.
    crash_reporter.close();
    return status;
}
