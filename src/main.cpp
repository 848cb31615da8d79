// The program's entry: the process-wide services in a fixed order, the hand-over of a deep
// link to a running instance, the link channel and its listener, then the UI application.

#include <QEvent>
#include <QFileOpenEvent>
#include <QGuiApplication>

#include <cstdlib>
#include <optional>
#include <string>

#include "app_info.h"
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

}  // namespace

int main(int argc, char* argv[]) {
    // 1. TLS: Qt's OpenSSL backend with the system's trust store serves every connection; there
    //    is no process-wide provider to install.

    // 2. Crash reports; the guard flushes them when main returns.
    auto crash_reporter = report::start_crash_reporter();

    // 3 and 4. Preferences (this first access loads the file) and the interface language.
    {
        const prefs::Prefs preferences = prefs::current();
        i18n::set_current_locale(i18n::startup_locale(preferences.locale, std::getenv("LANG")));
    }

    // 5. The desktop entry of an AppImage.
    deep_link::install_appimage_entry();

    // 6. Only the first argument is looked at. A link goes to a running instance as the
    //    argument's own text; when one took it, this launch ends here.
    std::optional<DeepLink> startup_link;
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
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vuro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vuro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vuro"));
    QGuiApplication::setApplicationVersion(
        QString::fromUtf8(app_info::version.data(), qsizetype(app_info::version.size())));
    OpenUrls open_urls(link_sender);
    app.installEventFilter(&open_urls);

    // The launch step belongs here: the component kit, appearance::init, the rich-text key
    // bindings, Session::init, the picture HTTP client, ServerStatus::install, the self-update,
    // and the main window whose AppRoot takes `startup_link` and `link_receiver`. Until the
    // window exists there is no event loop to run, and start-up ends here.
    (void)startup_link;
    (void)link_receiver;

    // 9. After the loop: flush the crash reports.
    crash_reporter.close();
    return 0;
}
