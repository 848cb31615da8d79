// Times of the viewer's picture stage, printed as median and maximum:
//   first frame   from opening the viewer over an 8000 × 6000 picture already in the cache to the
//                 first frame that shows it (decoded at the stage's size);
//   zoom frame    from a wheel step to the next frame, while the whole picture is decoded too;
//   pan frame     from a drag step at zoom 4 to the next frame;
//   idle frame    a frame with nothing changed: the floor of the other figures on this display.
// Run under Xvfb (bash scripts/test-env.sh build/bench/viewer/bench_viewer_picture).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "appearance.h"
#include "qml_plugins.h"
#include "root.h"
#include "support/quick.h"
#include "support/test_support.h"
#include "task/viewer/mod.h"
#include "task/viewer/picture.h"
#include "task_viewer/viewer_fixture.h"

using task::viewer::AttachmentViewer;
using task::viewer::PictureStage;
using task_viewer_test::AttachmentVariant;
using task_viewer_test::Fixture;

namespace {

constexpr int runs = 5;

void print(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-12s median %7.1f ms   max %7.1f ms   (%zu samples)\n", name, ms[ms.size() / 2], ms.back(), ms.size());
}

QImage big_picture() {
    QImage image(8000, 6000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 8000, 6000);
    gradient.setColorAt(0, QColor("#1d4ed8"));
    gradient.setColorAt(1, QColor("#f59e0b"));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 12));
    for (int x = 0; x < 8000; x += 400) painter.drawLine(x, 0, x, 6000);
    for (int y = 0; y < 6000; y += 400) painter.drawLine(0, y, 8000, y);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (!test_support::use_private_config()) return 1;
    appearance::init();
    QQmlEngine engine;
    qml_plugins::prepare(engine);
    auto window = test_support::make_window(engine, "import Vuro.App", 1400, 900,
                                            "Loader { anchors.fill: parent; active: ZenLayer.view !== null;"
                                            " sourceComponent: ZenLayer.view }");
    if (!window) return 1;
    root::install_window_input(window.get());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return 1;

    Fixture f;
    auto attachment = f.picture("big", 1000);
    const auto path = f.store(attachment, AttachmentVariant::Original, "");
    if (!big_picture().save(QString::fromStdString(path.string()), "JPG", 92)) return 1;

    // A frame with nothing changed, for the floor of the figures below on this display.
    std::vector<double> idle;
    for (int step = 0; step < 20; ++step) {
        QElapsedTimer frame;
        frame.start();
        if (!test_support::wait_for_frame(window.get())) return 3;
        idle.push_back(double(frame.nsecsElapsed()) / 1e6);
    }
    std::vector<double> first, zoom, pan;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        bool ready = false;
        double shown_at = -1;
        clock.start();
        QPointer<AttachmentViewer> viewer = AttachmentViewer::open({attachment}, {}, attachment.id, &engine, f.services());
        const auto swap = QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            if (ready && shown_at < 0) shown_at = double(clock.nsecsElapsed()) / 1e6;
        }, Qt::DirectConnection);
        const bool came = QTest::qWaitFor([&] {
            auto* stage = qobject_cast<PictureStage*>(test_support::find_item(window->contentItem(), "viewer-picture"));
            if (stage && stage->status() == PictureStage::Status::Ready && !ready) {
                ready = true;
                window->update();
            }
            return shown_at >= 0;
        }, 20000);
        QObject::disconnect(swap);
        if (!came) return 2;
        first.push_back(shown_at);

        auto* stage = test_support::find_item(window->contentItem(), "viewer-picture");
        const QPoint centre = stage->mapToScene(QPointF(stage->width() / 2, stage->height() / 2)).toPoint();
        for (int step = 0; step < 10; ++step) {
            QElapsedTimer frame;
            frame.start();
            viewer->wheel(step < 5 ? 1 : -1, true);
            if (!test_support::wait_for_frame(window.get())) return 3;
            zoom.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        viewer->zoom_by(4.0);
        if (!test_support::wait_for_frame(window.get())) return 3;
        viewer->press(centre, 1);
        for (int step = 0; step < 20; ++step) {
            QElapsedTimer frame;
            frame.start();
            viewer->move(centre + QPointF(step * 7, step * 3), true);
            if (!test_support::wait_for_frame(window.get())) return 3;
            pan.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        viewer->release();
        root::ZenLayer::global()->close();
        if (!QTest::qWaitFor([&] { return viewer.isNull(); }, 5000)) return 4;
    }
    print("idle frame", idle);
    print("first frame", first);
    print("zoom frame", zoom);
    print("pan frame", pan);
    return 0;
}
