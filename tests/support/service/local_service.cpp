/*
 * Runs a Node service and the built vuro binary as child processes and drives both from a test.
 * LocalService starts the script, reads the address it prints and then talks to it over HTTP,
 * under /_control to steer and inspect it and under /api/v1 as a client would. VuroApp hands that
 * address to the binary through its environment and works the window with xdotool and screenshots.
 * The service therefore has to be started before the app, and the app's window found before
 * sign_in. http_request and wait_until keep an event loop turning while they wait, whereas
 * run_tool and end_process block.
 */
#include "support/service/local_service.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "support/test_support.h"

namespace test_support {

HttpReply http_request(const QByteArray& method, const QString& url, const sdk::Json& body,
                       const std::vector<std::pair<QByteArray, QByteArray>>& headers, int timeout_ms) {
    // A manager of its own for each call, so no cookies or open connections carry over between
    // requests.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json");
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QByteArray payload;
    // A null body sends no payload and no content type, while an empty object is sent as "{}".
    if (!body.is_null()) {
        payload = QByteArray::fromStdString(body.dump());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    }
    QNetworkReply* reply = manager.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    // Checked first because a quit() before exec() has no effect: a reply already finished would
    // keep the loop waiting for the full timeout.
    if (!reply->isFinished()) loop.exec();
    HttpReply out;
    if (!reply->isFinished()) {
        reply->abort();
        out.error = QStringLiteral("no answer within %1 ms").arg(timeout_ms);
        reply->deleteLater();
        return out;
    }
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.raw = reply->readAll();
    // Status 0 means no HTTP answer came, such as a refused connection. An answer like 404 is not
    // an error here: it keeps its status and body, and error is left alone.
    if (out.status == 0) out.error = reply->errorString();
    out.body = sdk::Json::parse(out.raw.toStdString(), nullptr, false);
    // An answer that is empty or not JSON has a null body; its bytes are still in raw.
    if (out.body.is_discarded()) out.body = nullptr;
    reply->deleteLater();
    return out;
}

// Tests the condition before the deadline, so one that already holds succeeds even with a timeout
// of 0. The deadline is only looked at between tests, so a slow condition can run past it. The 20
// ms pauses run an event loop, which lets signals and timers arrive meanwhile.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::optional<QString> run_tool(const QString& program, const QStringList& arguments, int timeout_ms) {
    QProcess p;
    p.start(program, arguments);
    // Failing to start, running out of time, crashing and a non-zero exit code all give nothing. A
    // program that succeeds without printing gives an empty string, which is a value.
    if (!p.waitForFinished(timeout_ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {

// Asks the process to end, then ends it.
void end_process(QProcess& process, int grace_ms) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    // A process that ignores the polite request for grace_ms is killed, so the call takes at most
    // about grace_ms plus two seconds.
    if (!process.waitForFinished(grace_ms)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

}  // namespace

// ---- LocalService

LocalService::LocalService() : LocalService(Options{}) {}

LocalService::LocalService(Options options) : options_(options) {}

// Ends node before the members go, as the running service is told to write its log under dir_.
LocalService::~LocalService() { stop(); }

QString LocalService::log_path() const { return dir_.filePath("requests.log"); }

QString LocalService::log_text() const {
    QFile f(log_path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Starts node, waits for the line with its address, then waits until it answers. Each of the two
// waits gets the whole timeout_ms, so a slow start can take about twice that. On failure error_
// holds the reason, and a process already running is stopped.
bool LocalService::start(int timeout_ms) {
    const QString main = source_dir() + "/tests/support/service/main.js";
    // Looked for up front, so that the message can name the script to run instead of showing
    // node's own failure.
    if (!QFile::exists(source_dir() + "/tests/support/service/node_modules/ws/package.json")) {
        error_ = "the service's node packages are missing: run scripts/peers.sh";
        return false;
    }
    // Keeps error output out of the text the address is read from; it is used only for the failure
    // message.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start("node", {main, "--port", "0", "--seed", QString::number(options_.seed), "--tasks",
                            QString::number(options_.tasks), "--notifications", QString::number(options_.notifications),
                            "--device-interval", QString::number(options_.device_interval), "--log", log_path()});
    if (!process_.waitForStarted(10000)) {
        error_ = "node did not start: " + process_.errorString();
        return false;
    }
    QByteArray first;
    const bool announced = wait_until([&] {
        // Output may come in pieces, so it is gathered until a line end shows that the address is
        // whole. A process that dies ends the wait early.
        first += process_.readAllStandardOutput();
        return first.contains('\n') || process_.state() != QProcess::Running;
    }, timeout_ms);
    // Without the multiline option the caret matches only the very start of the output, so the
    // address must be the first thing printed.
    const QRegularExpression pattern(QStringLiteral("^VURO_API_URL=(\\S+)"));
    const auto match = pattern.match(QString::fromUtf8(first));
    if (!announced || !match.hasMatch()) {
        error_ = "the service did not announce its address: " + QString::fromUtf8(first + process_.readAllStandardError());
        stop();
        return false;
    }
    origin_ = match.captured(1);
    // A printed address does not yet prove that requests are answered, so /up is polled, each try
    // with its own limit of 2000 ms.
    if (!wait_until([&] { return http_request("GET", origin_ + "/up", nullptr, {}, 2000).status == 200; }, timeout_ms)) {
        error_ = "GET /up did not answer";
        stop();
        return false;
    }
    return true;
}

void LocalService::stop() { end_process(process_, 5000); }

HttpReply LocalService::control(const QByteArray& method, const QString& path, const sdk::Json& body) const {
    return http_request(method, origin_ + "/_control" + path, body);
}

HttpReply LocalService::api(const QByteArray& method, const QString& path, const QString& token, const sdk::Json& body,
                            const QString& socket_id) const {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // An empty token leaves the header out altogether, which makes the request a signed-out one;
    // socket_id works the same way.
    if (!token.isEmpty()) headers.emplace_back("Authorization", "Bearer " + token.toUtf8());
    if (!socket_id.isEmpty()) headers.emplace_back("X-Socket-ID", socket_id.toUtf8());
    return http_request(method, origin_ + "/api/v1" + path, body, headers);
}

QString LocalService::seeded_token() const {
    const HttpReply r = control("GET", "/session");
    return r.status == 200 ? QString::fromStdString(r.body.value("token", std::string())) : QString();
}

// Polls until the service reports a pending code, since the app asks for one in its own time, then
// approves or denies it. A decision that is not answered with 200 starts the round again. Returns
// the code named in the decision's answer, or an empty string after the timeout.
QString LocalService::decide_device_code(bool approve, int timeout_ms) const {
    QString code;
    wait_until([&] {
        const HttpReply pending = control("GET", "/device");
        if (pending.status != 200 || !pending.body.contains("pending") || pending.body["pending"].empty()) return false;
        const HttpReply decided = control("POST", approve ? "/device/approve" : "/device/deny", sdk::Json::object());
        if (decided.status != 200) return false;
        code = QString::fromStdString(decided.body.value("user_code", std::string()));
        return true;
    }, timeout_ms);
    return code;
}

QString LocalService::approve_device_code(int timeout_ms) const { return decide_device_code(true, timeout_ms); }

QString LocalService::deny_device_code(int timeout_ms) const { return decide_device_code(false, timeout_ms); }

// A failed call gives an empty list, just like no requests; wait_for_request simply asks again.
std::vector<sdk::Json> LocalService::requests(int since) const {
    const HttpReply r = control("GET", QStringLiteral("/requests?since=%1").arg(since));
    std::vector<sdk::Json> out;
    if (r.status == 200 && r.body.contains("requests")) {
        for (const auto& entry : r.body["requests"]) out.push_back(entry);
    }
    return out;
}

bool LocalService::wait_for_request(const QString& method, const QString& path, int status, int since, int timeout_ms) const {
    return wait_until([&] {
        for (const auto& r : requests(since)) {
            // Method, path and status must match in the same record, so a request that failed
            // first and then succeeded is waited for until the success.
            if (r.value("method", "") == method.toStdString() && r.value("path", "") == path.toStdString() &&
                r.value("status", 0) == status) {
                return true;
            }
        }
        return false;
    }, timeout_ms);
}

// ---- VuroApp

VuroApp::VuroApp(const LocalService& service, QString profile_dir) : service_(service), profile_dir_(std::move(profile_dir)) {}

VuroApp::~VuroApp() { stop(); }

QString VuroApp::output() const {
    // Reading drains the process's buffers, which a const method may not do without the cast. The
    // text gathers in output_, so repeated calls lose nothing. Each call adds standard output
    // before standard error, so the two are not in order of time.
    auto& process = const_cast<QProcess&>(process_);
    output_ += process.readAllStandardOutput();
    output_ += process.readAllStandardError();
    return QString::fromUtf8(output_);
}

bool VuroApp::start(int timeout_ms, const QStringList& arguments) {
    const QByteArray build = qgetenv("VURO_BINARY_DIR");
    const QString binary = QString::fromLocal8Bit(build) + "/vuro";
    if (build.isEmpty() || !QFile::exists(binary)) {
        error_ = "the vuro binary is not built (VURO_BINARY_DIR): " + binary;
        return false;
    }
    const QDir profile(profile_dir_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings, data, cache, runtime files and home all move below profile_dir_, away from the
    // user's own. Another start with the same profile_dir_ gets the same folders back.
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                       std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"},
                                       std::pair{"HOME", "home"}}) {
        profile.mkpath(folder);
        env.insert(name, profile.filePath(folder));
    }
    // The XDG base directory rules want the runtime folder open to its owner only, and mkpath
    // leaves its mode to the umask.
    QFile::setPermissions(profile.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("VURO_API_URL", service_.origin());
    env.insert("SENTRY_DSN", "");
    env.insert("LANG", "C.UTF-8");
    env.remove("APPIMAGE");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(binary, arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = "vuro did not start: " + process_.errorString();
        return false;
    }
    // The assignment inside the condition keeps the window id once one is found. The wait also
    // ends when the app exits, and the empty window_ then tells that case from success.
    if (!wait_until([&] { return !running() || !(window_ = find_window()).isEmpty(); }, timeout_ms) || window_.isEmpty()) {
        error_ = "no window of vuro appeared: " + output();
        return false;
    }
    return true;
}

void VuroApp::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    end_process(process_, 10000);
    // Collects what the app printed while shutting down, so output() still has it afterwards.
    output();
    window_.clear();
}

QString VuroApp::find_window() const {
    const auto found = run_tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(process_.processId()), "--name", "^Vuro$"});
    // A failed search and one without a match both give an empty id, which start takes as not
    // there yet.
    if (!found) return {};
    const QStringList ids = found->split('\n', Qt::SkipEmptyParts);
    return ids.isEmpty() ? QString() : ids.first().trimmed();
}

// The press makes the app ask for a device code, which has to be pending before it can be
// approved; the approval polls for it, so no pause is needed between. Success means that the
// service answered first_path with 200.
bool VuroApp::sign_in(const QString& first_path, int timeout_ms) {
    if (!press_sign_in()) {
        error_ = "the sign-in button could not be pressed";
        return false;
    }
    if (service_.approve_device_code().isEmpty()) {
        error_ = "no device code to approve";
        return false;
    }
    if (!service_.wait_for_request("GET", first_path, 200, 0, timeout_ms)) {
        error_ = "the signed-in window never asked for " + first_path + "\n" + output();
        return false;
    }
    return true;
}

bool VuroApp::press_sign_in() {
    if (window_.isEmpty()) return false;
    const auto geometry = run_tool("xdotool", {"getwindowgeometry", "--shell", window_});
    if (!geometry) return false;
    QRect window;
    // Each line has the form NAME=value. Moving an edge keeps the size and setting the size keeps
    // the corner, so the lines may come in any order; other names are ignored.
    for (const QString& line : geometry->split('\n', Qt::SkipEmptyParts)) {
        const QString name = line.section('=', 0, 0);
        const int value = line.section('=', 1).toInt();
        if (name == "X") window.moveLeft(value);
        else if (name == "Y") window.moveTop(value);
        else if (name == "WIDTH") window.setWidth(value);
        else if (name == "HEIGHT") window.setHeight(value);
    }
    // The button has no keyboard handling, so it is clicked: below the page's centre, the first
    // band at least 20 pixels high that differs from the page's background down the middle.
    const QPoint point = [&]() -> QPoint {
        QPoint found;
        // Tried again for up to ten seconds, as the window can exist before its page is painted.
        wait_until([&] {
            const QImage shot = screenshot();
            // The window must lie wholly on the screen, or the pixels read below could fall
            // outside the picture.
            if (shot.isNull() || !shot.rect().contains(window)) return false;
            const QColor background = shot.pixelColor(window.left() + 10, window.top() + 10);
            const int x = window.center().x();
            int run = 0;
            for (int y = window.center().y(); y < window.bottom(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                // Sum of the three channel differences. Against a background of 250, 250, 250 the
                // colour 220, 230, 235 gives 30 + 20 + 15 = 65 and counts, while 240, 240, 240
                // gives 30 and resets the run.
                const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                     std::abs(c.blue() - background.blue());
                run = distance > 60 ? run + 1 : 0;
                if (run == 20) {
                    // A band starting at y = 400 reaches a run of 20 at y = 419, so the click
                    // lands at 409, inside it. Anything thinner, such as a stroke of text, never
                    // gets that far.
                    found = QPoint(x, y - 10);
                    return true;
                }
            }
            return false;
        }, 10000);
        return found;
    }();
    // The default point (0, 0) is null and stands for no band found in time.
    if (point.isNull()) return false;
    // Pixels of the screenshot are used directly as screen coordinates, so the two scales must
    // agree.
    return run_tool("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"}).has_value();
}

QImage VuroApp::screenshot() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 means the whole screen. Without a screen the image is null, which press_sign_in
    // treats as a reason to try again.
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

}  // namespace test_support
