#pragma once

// The update window: a small window of its own beside the main one, drawn from the AppUpdate's
// state (the offer, the download's progress, the installing notice, the failure). It keeps no
// state itself; the AppUpdate holds its handle.
//
//   app_update::set_window_engine(&engine);   // at launch: the engine that shows the window
//   update->open_window();                    // brings it forward, or opens it

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

class QQmlEngine;

namespace app_update {

class AppUpdate;

// The engine whose views the update window joins; without one the window gets an engine of its own.
void set_window_engine(QQmlEngine* engine);

// The bar's value: received ÷ total × 100, at most 100; 0 for a total of 0.
double progress_percent(std::uint64_t received, std::uint64_t total);
// Bytes as megabytes (1,048,576 bytes) with one decimal: "12.3".
QString megabytes(std::uint64_t bytes);

// The service's download page in the desktop's browser; a failure is reported.
void open_download_page();

// What the window's view reads: the AppUpdate and the numbers written for the texts.
class UpdateWindowModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the update window")
    Q_PROPERTY(app_update::AppUpdate* update READ update CONSTANT)
    Q_PROPERTY(QString current_version READ current_version CONSTANT)
    Q_PROPERTY(double percent READ percent NOTIFY changed)
    Q_PROPERTY(QString received_mb READ received_mb NOTIFY changed)
    Q_PROPERTY(QString total_mb READ total_mb NOTIFY changed)

public:
    explicit UpdateWindowModel(AppUpdate* update, QObject* parent = nullptr);
    AppUpdate* update() const { return update_; }
    QString current_version() const;
    double percent() const;
    QString received_mb() const;
    QString total_mb() const;
    Q_INVOKABLE void open_download_page() const { app_update::open_download_page(); }

Q_SIGNALS:
    void changed();

private:
    QPointer<AppUpdate> update_;
};

}  // namespace app_update
