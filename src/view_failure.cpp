/*
 * Turns one failure and the view's choices into a report, a toast text and a recovery step. handle
 * and handle_text both test the stop token first, report on the calling thread, work out the text
 * there, and pass the options and the finished text to recover. recover runs its closure in place
 * on the application's thread and queues it there from another one. show skips all this and goes
 * straight from the toast choice to the notice.
 */
#include "view_failure.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include "i18n.h"
#include "report.h"
#include "sdk/error.h"
#include "sdk/field_error.h"
#include "view_notice.h"

namespace view_failure {
namespace {

// The rollback, then the toast, on the UI thread.
void recover(Options options, std::string text) {
    // The closure owns the rollback and the text, since a queued run can happen after the caller
    // has returned.
    auto run = [rollback = std::move(options.rollback), text = std::move(text)] {
        if (rollback) rollback();
        view_notice::show_text(view_notice::Kind::Error, QString::fromStdString(text));
    };
    auto* app = QCoreApplication::instance();
    // Without an application object there is no thread to hand the work to, so it runs in place.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        run();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
}

// The first message of the first field with messages (fields in name order); empty if none.
std::string field_message(const sdk::Error& error) { return sdk::first_field_error(error).value_or(std::string()); }

}  // namespace

std::string toast_text(const sdk::Error* error, const Toast& toast) {
    switch (toast.kind) {
    case Toast::Kind::None:
        return {};
    case Toast::Kind::UserMessage:
        if (error != nullptr) {
            // A message that is present but empty counts as none and falls through to the key's
            // text.
            if (const auto message = error->user_message(); message && !message->empty()) return std::string(*message);
        }
        return i18n::translate(toast.key);
    case Toast::Kind::FieldMessage:
        if (error != nullptr) {
            if (auto message = field_message(*error); !message.empty()) return message;
        }
        return i18n::translate(toast.key);
    case Toast::Kind::Text:
        return i18n::translate(toast.key);
    case Toast::Kind::DisplayText:
        return error != nullptr ? error->to_string() : std::string();
    case Toast::Kind::OwnWords:
        if (error == nullptr) return {};
        if (const auto message = error->user_message(); message && !message->empty()) return std::string(*message);
        return error->to_string();
    }
    return {};
}

kit::LoadState::Failure failure_kind(const sdk::Error& error) {
    using Failure = kit::LoadState::Failure;
    // Tested before the status, so a connection failure is Offline whatever status() holds.
    if (error.is_connection()) return Failure::Offline;
    const auto status = error.status();
    if (status == 404) return Failure::Lost;
    if (status == 403) return Failure::Forbidden;
    return Failure::Server;
}

void handle(const sdk::Error& error, Options options) {
    if (options.stop.stop_requested()) return;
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
    // Made before options is moved from, and while the error reference is still valid: a queued
    // closure must not hold that reference.
    std::string text = toast_text(&error, options.toast);
    recover(std::move(options), std::move(text));
}

void show(const Toast& toast) {
    view_notice::show_text(view_notice::Kind::Error, QString::fromStdString(toast_text(nullptr, toast)));
}

void handle_text(std::string_view error, Options options) {
    if (options.stop.stop_requested()) return;
    if (options.report.kind != Report::Kind::None) report::report_failure(options.report.action, error);
    // With no sdk::Error, toast_text returns an empty string for these two kinds, so the given
    // text is used directly.
    const bool as_written = options.toast.kind == Toast::Kind::DisplayText || options.toast.kind == Toast::Kind::OwnWords;
    std::string text = as_written ? std::string(error) : toast_text(nullptr, options.toast);
    recover(std::move(options), std::move(text));
}

}  // namespace view_failure
