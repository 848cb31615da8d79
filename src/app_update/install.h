#pragma once

// Putting a downloaded package in place of the running copy, and starting the new version.
//
// install() blocks while external programs run and files are copied: call it on a pool thread
// (the entity does). restart() runs on the UI thread and, on success, the program is going away.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app_update/failure.h"

namespace app_update {

// deb: pkexec apt-get install -y --reinstall <path>; appimage: the image named by APPIMAGE is
// replaced through "<name>.next"; dmg_arm64: the bundle is copied over from the disk image;
// anything else: nothing to do.
Outcome install(const std::string& kind, const std::string& package_path);

// How the program starts its successor and goes away; tests replace both.
struct RestartHooks {
    // Starts the program detached; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> start_detached;
    // Starts the program detached with extra environment variables (the Windows installer).
    std::function<bool(const QString& program, const QStringList& arguments,
                       const std::vector<std::pair<QString, QString>>& environment)>
        start_detached_with;
    std::function<void()> quit;
    // The running executable's path, or none.
    std::function<std::optional<QString>()> executable;

    static RestartHooks real();
};

// appimage: starts the AppImage path; others: starts the running executable (exe_x64: the
// installer script that waits for this process); then quits.
Outcome restart(const std::string& kind, const std::string& package_path,
                const RestartHooks& hooks = RestartHooks::real());

// The AppImage path with its extension replaced by "next" (or ".next" appended without one).
std::filesystem::path staging_path(const std::filesystem::path& appimage);
// The nearest of the path and its ancestors whose name ends in ".app" (and is more than that).
std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable);

}  // namespace app_update
