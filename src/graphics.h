#pragma once

// Which scene graph draws the windows.
//
// Qt Quick draws through OpenGL by default. On a machine without a GPU, Mesa rasterises that
// OpenGL on the CPU (llvmpipe): loading LLVM and compiling its shaders costs more than half a
// second before the first frame, and every frame after it costs more than Qt Quick's own
// software renderer would. So without a DRM render node the software renderer is chosen; a
// backend the user set (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left as it is.

#include <filesystem>

namespace graphics {

// Whether the folder of DRM devices holds a render node ("renderD128"): a GPU the desktop's
// OpenGL drivers can use.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

// Whether the software renderer should draw: no backend chosen by the user and no GPU.
bool prefer_software(bool user_chose_backend, bool gpu);

// Applies the choice before the first window is made.
void choose_scene_graph();

}  // namespace graphics
