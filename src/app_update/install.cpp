/*
 * Replaces the running copy with a downloaded package and starts its successor. install() chooses
 * the method by kind and blocks until the external program or the file operations are done;
 * restart() is called afterwards with the same kind and path. For "exe_x64" install() does
 * nothing, because the installer has to wait until this process has ended, so restart() launches
 * it through a script. Each restart path starts the successor first and quits only if that worked,
 * so a failure leaves the program running to show it.
 */
#include "app_update/install.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <system_error>

#include "i18n.h"

namespace app_update {

namespace {

// Call this after the process has finished, when its exit code is meaningful. A normal end with
// code 100 reads "exit status: 100".
std::string exit_text(const QProcess& process) {
    // For a process ended by a signal Qt gives the signal's number as the exit code.
    if (process.exitStatus() == QProcess::CrashExit) return "signal: " + std::to_string(process.exitCode());
    return "exit status: " + std::to_string(process.exitCode());
}

// An unset variable gives none, while an empty one gives an empty string. The value is copied
// because getenv's storage belongs to the environment.
std::optional<std::string> appimage_path() {
    const char* value = std::getenv("APPIMAGE");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Outcome install_deb(const std::string& package_path) {
    QProcess process;
    process.setProgram(QStringLiteral("pkexec"));
    // One argument per item, never a shell line: the path goes to apt-get exactly as it is.
    process.setArguments({QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
                          QStringLiteral("--reinstall"), QString::fromStdString(package_path)});
    // The child writes straight to this program's own output, so nothing here has to read pipes
    // while it waits.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    // Fails when pkexec cannot be started at all, for example because it is not installed.
    if (!process.waitForStarted(-1)) return Failure("run pkexec", process.errorString().toStdString());
    // No time limit: the user may leave the authorisation prompt open, and Qt's default wait would
    // give up after 30 seconds.
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit) {
        const int code = process.exitCode();
        if (code == 0) return {};
        // pkexec's codes for a dismissed or refused authorisation.
        if (code == 126 || code == 127) return Failure(i18n::translate("app_update.cancelled"));
    }
    // Once authorised, pkexec passes on the exit code of apt-get, so other non-zero codes and
    // signals end up here.
    return Failure("apt-get could not install " + package_path + " (" + exit_text(process) + ")");
}

// Copies, sets the mode, then renames, so the target's name refers to the old image until the new
// one is complete. A failure before the rename leaves the old image in place.
Outcome install_appimage(const std::string& package_path) {
    const auto appimage = appimage_path();
    if (!appimage) return Failure("APPIMAGE is not set");
    const std::filesystem::path target(*appimage);
    // Next to the target and so on the same file system, which a rename needs:
    // "/opt/Vuro.AppImage" is staged as "/opt/Vuro.next".
    const std::filesystem::path staging = staging_path(target);
    std::error_code error;
    // Overwriting lets a staging file left by an interrupted attempt be replaced instead of
    // blocking this one.
    std::filesystem::copy_file(package_path, staging, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return Failure("copy the new image next to " + *appimage, error.message());
    // An AppImage is started directly, so it needs the execute bits, and it must have them before
    // it takes the final name.
    std::filesystem::permissions(staging, static_cast<std::filesystem::perms>(0755),
                                 std::filesystem::perm_options::replace, error);
    if (error) return Failure(error.message());
    // One rename in one folder: the running image is replaced whole or not at all.
    std::filesystem::rename(staging, target, error);
    if (error) return Failure("replace " + *appimage, error.message());
    return {};
}

// $0 is the disk image, $1 the bundle: both arrive as arguments, never inside the script text.
constexpr const char* dmg_script = R"sh(set -e
mount_point="$(mktemp -d)"
hdiutil attach "$0" -nobrowse -quiet -mountpoint "$mount_point"
trap 'hdiutil detach "$mount_point" -quiet || hdiutil detach "$mount_point" -quiet -force || true' EXIT
new_app=""
for candidate in "$mount_point"/*.app; do
  if [ -e "$candidate" ]; then new_app="$candidate"; break; fi
done
if [ -z "$new_app" ]; then echo "no .app in the disk image" >&2; exit 1; fi
rm -rf "$1.old"
mv "$1" "$1.old"
if ! ditto "$new_app" "$1"; then
  rm -rf "$1"
  mv "$1.old" "$1"
  exit 1
fi
rm -rf "$1.old"
xattr -dr com.apple.quarantine "$1" || true
)sh";

// The script moves the old bundle aside and, if copying the new one fails, puts it back and exits
// with 1, which is returned here as a Failure.
Outcome install_dmg(const std::string& package_path) {
    const auto bundle = enclosing_bundle(QCoreApplication::applicationFilePath().toStdString());
    if (!bundle) return Failure("the app does not run from an .app bundle");
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    // After "-c" and the script, sh assigns the remaining arguments from $0 on, so the image must
    // come before the bundle.
    process.setArguments({QStringLiteral("-c"), QString::fromUtf8(dmg_script), QString::fromStdString(package_path),
                          QString::fromStdString(bundle->string())});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) return Failure("run the copy", process.errorString().toStdString());
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    return Failure("could not copy the new app over " + bundle->string() + " (" + exit_text(process) + ")");
}

// Waits for this process to end, runs the installer silently, then starts the program again.
constexpr const char* windows_script =
    "while (Get-Process -Id $env:VURO_UPDATE_PID -ErrorAction SilentlyContinue) { Start-Sleep -Milliseconds 100 }; "
    "Start-Process -FilePath $env:VURO_UPDATE_INSTALLER -ArgumentList '/S' -Wait; "
    "Start-Process -FilePath $env:VURO_UPDATE_APP";

}  // namespace

std::filesystem::path staging_path(const std::filesystem::path& appimage) {
    std::filesystem::path staging = appimage;
    // A name like ".vuro" has no extension: the leading dot belongs to the name.
    if (staging.has_extension()) {
        // Replaces what follows the last dot and supplies the dot itself: "Vuro-1.4.0.AppImage"
        // becomes "Vuro-1.4.0.next".
        staging.replace_extension("next");
    } else {
        // Appends to the name without a separator, so "vuro" becomes "vuro.next" rather than a
        // file inside a folder.
        staging += ".next";
    }
    return staging;
}

// Walks upwards from the executable: "/Applications/Vuro.app/Contents/MacOS/vuro" reaches
// "/Applications/Vuro.app" after three steps. With nested bundles the innermost one wins.
std::optional<std::filesystem::path> enclosing_bundle(const std::filesystem::path& executable) {
    for (std::filesystem::path path = executable; !path.empty(); path = path.parent_path()) {
        const std::string name = path.filename().string();
        if (name.size() > 4 && name.ends_with(".app")) return path;
        // The parent of "/" is "/" itself, so without this stop an absolute path outside a bundle
        // would loop forever. A relative path ends by becoming empty.
        if (path == path.parent_path()) break;
    }
    return std::nullopt;
}

Outcome install(const std::string& kind, const std::string& package_path) {
    if (kind == "deb") return install_deb(package_path);
    if (kind == "appimage") return install_appimage(package_path);
    if (kind == "dmg_arm64") return install_dmg(package_path);
    // Counts as success so that the caller goes on to restart(), where "exe_x64" does its real
    // work.
    return {};
}

RestartHooks RestartHooks::real() {
    RestartHooks hooks;
    hooks.start_detached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    hooks.start_detached_with = [](const QString& program, const QStringList& arguments,
                                   const std::vector<std::pair<QString, QString>>& environment) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        // Setting an environment replaces the whole of it, so the additions go on top of a copy;
        // otherwise the child would lose PATH and the rest.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) variables.insert(name, value);
        process.setProcessEnvironment(variables);
        // A detached child outlives the local QProcess, whereas one begun with start() would be
        // killed when that object is destroyed.
        return process.startDetached();
    };
    hooks.quit = [] { QCoreApplication::quit(); };
    hooks.executable = []() -> std::optional<QString> {
        // AppUpdate's constructor makes Qt look this path up early, so the answer dates from
        // before the install.
        QString path = QCoreApplication::applicationFilePath();
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    return hooks;
}

Outcome restart(const std::string& kind, const std::string& package_path, const RestartHooks& hooks) {
    if (kind == "appimage") {
        const auto appimage = appimage_path();
        if (!appimage) return Failure("APPIMAGE is not set");
        // The image itself, not the extracted executable this process runs from.
        if (!hooks.start_detached(QString::fromStdString(*appimage), {}))
            return Failure("start " + *appimage);
        // Asks the event loop to end and returns, so the caller still receives the result.
        hooks.quit();
        return {};
    }
    if (kind == "exe_x64") {
        const auto executable = hooks.executable();
        if (!executable) return Failure("the running executable was not found");
        // The script reads these values from its environment, so paths with spaces or quotes need
        // no escaping in the script text.
        const std::vector<std::pair<QString, QString>> environment = {
            {QStringLiteral("VURO_UPDATE_PID"), QString::number(QCoreApplication::applicationPid())},
            {QStringLiteral("VURO_UPDATE_INSTALLER"), QString::fromStdString(package_path)},
            {QStringLiteral("VURO_UPDATE_APP"), *executable},
        };
        const QStringList arguments = {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                       QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"),
                                       QStringLiteral("-Command"), QString::fromUtf8(windows_script)};
        if (!hooks.start_detached_with(QStringLiteral("powershell"), arguments, environment))
            return Failure("start the installer");
        // Quitting is what lets the script proceed: it polls until this process id is gone, runs
        // the installer, and then opens the program.
        hooks.quit();
        return {};
    }
    // Kinds such as "deb" and "dmg_arm64" were replaced in place, so the same path now starts the
    // new version.
    const auto executable = hooks.executable();
    if (!executable) return Failure("the running executable was not found");
    // A program that cannot be started again keeps running, showing the failure.
    if (!hooks.start_detached(*executable, {})) return Failure("start " + executable->toStdString());
    hooks.quit();
    return {};
}

}  // namespace app_update
