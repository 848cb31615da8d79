#pragma once

// Pictures of a window in light and dark at scales 100 and 150, for a person to look at:
// "<name>-<theme>-<scale>.png" in the build tree's "test-shots" folder. Leaves the window light
// at 100 %. For tests that link the app's areas (the theme and scale are the app's).

#include <QImage>
#include <QQuickWindow>
#include <QString>

#include "appearance.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

namespace test_support {

// False when a frame did not come or a picture could not be saved.
inline bool shoot_themes(QQuickWindow* window, const QString& name) {
    for (const char* theme : {"light", "dark"}) {
        for (const std::uint32_t scale : {100u, 150u}) {
            appearance::set_theme(theme);
            appearance::set_interface_scale(scale);
            // Two frames: the first may still carry the old theme's polish.
            if (!wait_for_frame(window) || !wait_for_frame(window)) return false;
            const QImage image = window->grabWindow();
            const QString file = QStringLiteral("%1-%2-%3.png").arg(name, QLatin1String(theme)).arg(scale);
            if (image.isNull() || !image.save(shot_path(file))) return false;
        }
    }
    appearance::set_theme("light");
    appearance::set_interface_scale(100);
    return wait_for_frame(window);
}

}  // namespace test_support
