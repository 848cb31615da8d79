/*
 * Switches Qt Quick to its software renderer when the user has set no backend and no DRM render
 * node is found.
 */
#include "graphics.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <system_error>

namespace graphics {

bool has_render_node(const std::filesystem::path& dri) {
    std::error_code error;
    std::filesystem::directory_iterator entries(dri, error);
    // A missing or unreadable folder sets the error instead of throwing, which ends the loop and
    // counts as no GPU.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        if (entries->path().filename().string().starts_with("renderD")) return true;
    return false;
}

bool prefer_software(bool user_chose_backend, bool gpu) { return !user_chose_backend && !gpu; }

void choose_scene_graph() {
    // A variable that is set but empty counts as no choice.
    const bool user_chose = !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    if (prefer_software(user_chose, has_render_node()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace graphics
