/*
 * Opens the update window and turns the download's byte counts into the numbers it shows.
 * open_window raises a window that is already there; otherwise it builds the view around an
 * UpdateWindowModel, which passes on the AppUpdate's changed signal so that the view reads the
 * numbers again. The engine is the one given to set_window_engine or, without one, is made at the
 * first opening and kept in the same pointer. Once hidden, the window deletes itself and its
 * model.
 */
#include "app_update/window.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include "app_info.h"
#include "app_update/app_update.h"
#include "appearance.h"
#include "qml_prepare.h"
#include "session.h"
#include "view_failure.h"

namespace app_update {

namespace {
QPointer<QQmlEngine> window_engine;

// The QPointer turns null when its engine is destroyed, so the next call makes a new engine
// instead of returning a dangling one.
QQmlEngine& engine() {
    if (window_engine) return *window_engine;
    // An engine of the window's own goes with the application, not after it.
    window_engine = new QQmlEngine(qApp);
    qml_plugins::prepare(*window_engine);
    return *window_engine;
}
}  // namespace

void set_window_engine(QQmlEngine* engine) { window_engine = engine; }

double progress_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return 0;
    // The cap holds when more bytes arrive than were announced: 50 of 200 gives 25, while 250 of
    // 200 gives 100 and not 125.
    return std::min(100.0, static_cast<double>(received) / static_cast<double>(total) * 100.0);
}

QString megabytes(std::uint64_t bytes) { return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1); }

void open_download_page() {
    const QUrl page(QString::fromStdString(session::api_base_url()) + QStringLiteral("/download"));
    // Only reported: the update window stays as it is.
    if (!QDesktopServices::openUrl(page))
        view_failure::handle_text("no handler of the desktop opened the address",
                                  {.report = view_failure::Report::failure("open the download page")});
}

UpdateWindowModel::UpdateWindowModel(AppUpdate* update, QObject* parent) : QObject(parent), update_(update) {
    if (update) connect(update, &AppUpdate::changed, this, &UpdateWindowModel::changed);
}

QString UpdateWindowModel::current_version() const {
    return QString::fromUtf8(app_info::version.data(), qsizetype(app_info::version.size()));
}

double UpdateWindowModel::percent() const {
    // update_ is a QPointer, so the numbers fall back to 0 once the AppUpdate is gone.
    return update_ ? progress_percent(std::uint64_t(update_->received()), std::uint64_t(update_->total())) : 0;
}

QString UpdateWindowModel::received_mb() const { return megabytes(update_ ? std::uint64_t(update_->received()) : 0); }
QString UpdateWindowModel::total_mb() const { return megabytes(update_ ? std::uint64_t(update_->total()) : 0); }

void AppUpdate::open_window() {
    if (QWindow* open = window()) {
        open->raise();
        open->requestActivate();
        return;
    }
    auto& qml = engine();
    QQmlComponent component(&qml, qml_plugins::view_url("UpdateWindow", "AppUpdate"));
    // Without a parent until the window exists, so the failure branch below has to delete it.
    auto* model = new UpdateWindowModel(this);
    QObject* made = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    // The cast gives null both when nothing was created and when the view's root is not a window;
    // in the second case made still has to be deleted, before the model its bindings read.
    if (!window) {
        delete made;
        delete model;
        set_window(nullptr);
        view_failure::handle_text(component.errorString().trimmed().toStdString(),
                                  {.report = view_failure::Report::failure("open the update window")});
        return;
    }
    model->setParent(window);
    // Closed by the window manager or by "Later": gone for good; the next offer opens a new one.
    window->setFlag(Qt::WindowCloseButtonHint);
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        // Deleted later because the signal comes from the window's own code, which still runs
        // after this slot returns.
        if (!visible) window->deleteLater();
    });
    const double scale = ui::scale();
    // At a scale of 1.25 this is 525 by 750.
    const QSize size(int(420 * scale), int(600 * scale));
    window->setMinimumSize(size);
    window->resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->setPosition(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    set_window(window);
    window->show();
    window->requestActivate();
}

}  // namespace app_update
