/*
 * Drives a running program from outside: questions go as lines over a local socket and come back
 * as one line of JSON, while clicks and keys are made by xdotool processes.
 * ProbedProgram::install() has to run before the program starts, because the probe is switched on
 * through environment variables that a child takes over at its start. The socket path given there
 * is also the one Probe connects to. A test then waits for an item's settled box and presses its
 * centre.
 */
#include "support/vuro_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPixmap>
#include <QScreen>

#include "support/service/local_service.h"
#include "support/test_support.h"

namespace test_support {

QStringList keyring_item() { return {"service", "dev.vuro.Desktop", "username", "api_token"}; }

QString keyring_token() {
    const auto found = run_tool("secret-tool", QStringList{"lookup"} + keyring_item());
    // A failed lookup gives the same empty string as an empty answer; trimming drops the line end
    // around the token.
    return found ? found->trimmed() : QString();
}

void clear_keyring_token() { run_tool("secret-tool", QStringList{"clear"} + keyring_item()); }

bool write_profile_token(const QString& profile_dir, const QString& token) {
    const QDir folder(QDir(profile_dir).filePath("config/vuro"));
    if (!folder.mkpath(".")) return false;
    QFile file(folder.filePath("token"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Set before the write, so that the token's bytes do not go into a file that still has the
    // default permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Counts UTF-8 bytes, not characters; a short write or -1 gives false.
    return file.write(token.toUtf8()) == token.toUtf8().size();
}

bool save_screen(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen ? screen->grabWindow(0).toImage() : QImage();
    return !shot.isNull() && shot.save(shot_path(name + ".png"));
}

// ---- Probe

QJsonObject Probe::ask(const QByteArray& line) const {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(2000)) return {};
    socket.write(line + '\n');
    socket.flush();
    while (!socket.canReadLine()) {
        // The 3 s apply to each wait for more bytes, not to the whole answer, which may come in
        // pieces.
        if (!socket.waitForReadyRead(3000)) return {};
    }
    // Bytes that are not a JSON object give an empty object, as a failed connection or a timeout
    // does.
    return QJsonDocument::fromJson(socket.readLine()).object();
}

QJsonObject Probe::item(const QString& path) const {
    const QJsonObject answer = ask("item " + path.toUtf8());
    return answer.value("found").toBool() ? answer : QJsonObject();
}

QJsonArray Probe::items(const QString& prefix) const { return ask("items " + prefix.toUtf8()).value("items").toArray(); }

QJsonObject Probe::wait_for(const QString& path, int timeout_ms) const {
    // Shown, and standing where it stood a moment before: an item read while its page still lays
    // out or slides in would be pressed where it no longer is.
    const auto shown = [](const QJsonObject& item) {
        return item.value("visible").toBool() && item.value("width").toDouble() > 0 && item.value("height").toDouble() > 0;
    };
    const auto same_place = [](const QJsonObject& a, const QJsonObject& b) {
        for (const char* key : {"x", "y", "width", "height"})
            if (a.value(key).toDouble() != b.value(key).toDouble()) return false;
        return true;
    };
    QJsonObject found;
    QJsonObject before;
    QElapsedTimer since;
    // Seen at x = 10, the timer starts; read at x = 12, it starts again; only the same box for 100
    // ms ends the wait. A hidden or empty item clears `before`, so its next sight counts as the
    // first.
    const bool settled = wait_until([&] {
        found = item(path);
        if (!shown(found)) {
            before = {};
            return false;
        }
        if (before.isEmpty() || !same_place(found, before)) {
            before = found;
            since.start();
            return false;
        }
        return since.elapsed() >= 100;
    }, timeout_ms);
    return settled ? found : QJsonObject();
}

bool Probe::wait_gone(const QString& path, int timeout_ms) const {
    // An empty answer reads as not visible, so an unknown item counts as gone.
    return wait_until([&] { return !item(path).value("visible").toBool(); }, timeout_ms);
}

// ---- ProbedProgram

bool ProbedProgram::install(const QString& profile_dir) {
    if (!run_tool("xdotool", {"version"})) {
        error_ = "xdotool is missing: run scripts/deps.sh";
        return false;
    }
    const QString plugins = QString::fromLocal8Bit(qgetenv("VURO_BINARY_DIR")) + "/test-plugins";
    if (!QFile::exists(plugins + "/generic")) {
        error_ = "the probe plugin is not built: " + plugins;
        return false;
    }
    const QString socket = QDir(profile_dir).filePath("probe.socket");
    probe_ = Probe(socket);
    // The program started later inherits these.
    qputenv("QT_PLUGIN_PATH", plugins.toLocal8Bit());
    // Qt loads the generic plugin named before the colon and hands it the rest, here the socket's
    // path.
    qputenv("QT_QPA_GENERIC_PLUGINS", "vuroprobe:" + socket.toLocal8Bit());
    installed_ = true;
    return true;
}

ProbedProgram::~ProbedProgram() {
    if (!installed_) return;
    qunsetenv("QT_QPA_GENERIC_PLUGINS");
    qunsetenv("QT_PLUGIN_PATH");
}

// ---- Input

QPoint centre_of(const QJsonObject& item) {
    // The conversion to int drops the fraction: x = 10 with width 25 gives 22.
    return {int(item.value("x").toDouble() + item.value("width").toDouble() / 2),
            int(item.value("y").toDouble() + item.value("height").toDouble() / 2)};
}

bool click_at(QPoint point, int button) {
    return run_tool("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
                                QString::number(button)})
        .has_value();
}

bool click(const QJsonObject& item, int button) { return !item.isEmpty() && click_at(centre_of(item), button); }

bool drag(QPoint from, QPoint to, int steps) {
    QStringList arguments{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing makes the last step land on `to`: over 100 pixels in 16
        // steps, step 1 is at 6 and step 16 at 100.
        const QPoint at = from + (to - from) * step / steps;
        arguments << "sleep" << "0.016" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    // A pause before the release, so the program has taken the last move.
    arguments << "sleep" << "0.1" << "mouseup" << "1";
    return run_tool("xdotool", arguments, 20000).has_value();
}

bool press_keys(const QStringList& keys) { return run_tool("xdotool", QStringList{"key"} + keys).has_value(); }

// At 60 ms a key, the 30 s limit leaves room for somewhat under 500 characters.
bool type_text(const QString& text) { return run_tool("xdotool", {"type", "--delay", "60", text}, 30000).has_value(); }

}  // namespace test_support
