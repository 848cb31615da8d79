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
    case Kind::Error: break;
    }
    return kit::Toasts::Kind::Error;
}

}  // namespace

void show(Kind kind, std::string_view key) { show_text(kind, QString::fromStdString(i18n::translate(key))); }

void show_text(Kind kind, QString text) {
    if (text.isEmpty()) return;
    auto run = [kind, text = std::move(text)] { kit::Toasts::instance().show(toast_kind(kind), text); };
    auto* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        run();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
}

}  // namespace view_notice
