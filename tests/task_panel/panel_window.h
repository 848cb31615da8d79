#pragma once

// The task panel's view filling a window of its own, for the panel's window tests, its
// end-to-end test and its bench. `extra` is QML placed beside the view in the window (the zen
// layer's host, say); the window is not shown yet.

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

#include "task/panel.h"
#include "support/quick.h"

namespace task_test {

inline std::unique_ptr<QQuickWindow> panel_window(QQmlEngine& engine, task_panel::TaskPanel* panel, int width,
                                                  int height, const QByteArray& extra = {}) {
    return test_support::make_window(engine, "import Vuro.App\nimport Vuro.Task", width, height,
                                     "id: w; required property TaskPanel panel\n"
                                     "TaskPanelView { anchors.fill: parent; panel: w.panel }\n" + extra,
                                     {{"panel", QVariant::fromValue(panel)}});
}

}  // namespace task_test
