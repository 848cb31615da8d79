/*
 * Puts a text into the kit's shared toasts on the application's thread. show translates its key
 * and goes through show_text; show_text and show_for differ only in the flag they pass to add,
 * which drops empty texts and gives the rest to run_on_ui_thread.
 */
#include "view_notice.h"

#include <QCoreApplication>
#include <QThread>

#include <string>

#include "i18n.h"
#include "kit/layers.h"

namespace view_notice {
namespace {

kit::Toasts::Kind toast_kind(Kind kind) {
    switch (kind) {
    case Kind::Info: return kit::Toasts::Kind::Info;
    case Kind::Success: return kit::Toasts::Kind::Success;
    case Kind::Warning: return kit::Toasts::Kind::Warning;
    // Error leaves the switch for the return below it, which also covers a value outside the
    // enumerators.
    case Kind::Error: break;
    }
    return kit::Toasts::Kind::Error;
}

}  // namespace

namespace {

void run_on_ui_thread(std::function<void()> run) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        run();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
}

void add(bool hides, Kind kind, QString text, Action action) {
    if (text.isEmpty()) return;
    // The lambda is mutable so that action.run can be moved out of it; that is fine because it
    // runs once.
    run_on_ui_thread([hides, kind, text = std::move(text), action = std::move(action)]() mutable {
        auto& toasts = kit::Toasts::instance();
        if (hides)
            toasts.show_for(kit::Toasts::hide_delay_ms, toast_kind(kind), text, action.label, std::move(action.run), action.id);
        else
            toasts.show(toast_kind(kind), text, action.label, std::move(action.run), action.id);
    });
}

}  // namespace

void show(Kind kind, std::string_view key) { show_text(kind, QString::fromStdString(i18n::translate(key))); }

void show_text(Kind kind, QString text, Action action) { add(false, kind, std::move(text), std::move(action)); }

void show_for(Kind kind, QString text, Action action) { add(true, kind, std::move(text), std::move(action)); }

}  // namespace view_notice
