#include "view_failure.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include "i18n.h"
#include "kit/layers.h"
#include "report.h"
#include "sdk/error.h"

namespace view_failure {
namespace {

// The rollback, then the toast, on the UI thread.
void recover(Options options, std::string text) {
    auto run = [rollback = std::move(options.rollback), text = std::move(text)] {
        if (rollback) rollback();
        if (!text.empty()) kit::Toasts::instance().show(kit::Toasts::Kind::Error, QString::fromStdString(text));
    };
    auto* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        run();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
}

}  // namespace

std::string toast_text(const sdk::Error* error, const Toast& toast) {
    switch (toast.kind) {
    case Toast::Kind::None:
        return {};
    case Toast::Kind::UserMessage:
        if (error != nullptr) {
            if (const auto message = error->user_message(); message && !message->empty()) return std::string(*message);
        }
        [[fallthrough]];
    case Toast::Kind::Text:
        return i18n::translate(toast.key);
    }
    return {};
}

void handle(const sdk::Error& error, Options options) {
    switch (options.report.kind) {
    case Report::Kind::None:
        break;
    case Report::Kind::Failure:
        report::report_failure(options.report.action, error);
        break;
    case Report::Kind::Api:
        report::report_api_error(options.report.action, error);
        break;
    }
    std::string text = toast_text(&error, options.toast);
    recover(std::move(options), std::move(text));
}

void handle_text(std::string_view error, Options options) {
    if (options.report.kind != Report::Kind::None) report::report_failure(options.report.action, error);
    std::string text = toast_text(nullptr, options.toast);
    recover(std::move(options), std::move(text));
}

}  // namespace view_failure
