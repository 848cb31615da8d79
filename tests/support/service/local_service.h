#pragma once

// Test helpers around the local service (tests/support/service/main.js) and the real program:
//
//   test_support::LocalService service;          // a fresh service on a free port
//   QVERIFY2(service.start(), qPrintable(service.error()));
//   test_support::VuroApp app(service, profile.path());
//   QVERIFY2(app.start(), qPrintable(app.error()));   // vuro with a private profile
//   QVERIFY(app.press_sign_in());
//   QVERIFY(!service.approve_device_code().isEmpty());
//
// Everything blocks on a local event loop, so a test reads as a list of steps. Both processes are
// stopped when their object goes away. Windows need a display: run under scripts/test-env.sh.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "sdk/json.h"

namespace test_support {

struct HttpReply {
    int status = 0;     // 0 when no answer came
    sdk::Json body;     // null when the body is empty or not JSON
    QByteArray raw;
    QString error;      // the transport error, if any
};

// One HTTP request, awaited on a local event loop. A non-null body is sent as JSON.
HttpReply http_request(const QByteArray& method, const QString& url, const sdk::Json& body = nullptr,
                       const std::vector<std::pair<QByteArray, QByteArray>>& headers = {}, int timeout_ms = 10000);

// Spins the event loop until the condition holds or the time is up.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

class LocalService {
public:
    struct Options {
        int seed = 1;
        int tasks = 240;
        int notifications = 60;
        int device_interval = 1;  // seconds between device-code polls the service asks for
    };

    LocalService();
    explicit LocalService(Options options);
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Starts node on a free port and waits until GET /up answers; false with error() on failure.
    bool start(int timeout_ms = 30000);
    void stop();
    QString error() const { return error_; }

    QString origin() const { return origin_; }             // http://127.0.0.1:<port>
    QString log_path() const;                              // one line per request
    QString log_text() const;

    // The control API (path below /_control) and the HTTP API (path below /api/v1).
    HttpReply control(const QByteArray& method, const QString& path, const sdk::Json& body = nullptr) const;
    HttpReply api(const QByteArray& method, const QString& path, const QString& token,
                  const sdk::Json& body = nullptr, const QString& socket_id = {}) const;

    // A token of the seeded user that works without signing in.
    QString seeded_token() const;
    // Waits for a pending device code and approves (or denies) it; its user code, or empty.
    QString approve_device_code(int timeout_ms = 20000) const;
    QString deny_device_code(int timeout_ms = 20000) const;
    // The requests the service answered, from index `since` on: objects with method, path,
    // status, socket_id and the JSON body, if one was sent.
    std::vector<sdk::Json> requests(int since = 0) const;
    // Waits until a request with this method and path was answered with this status.
    bool wait_for_request(const QString& method, const QString& path, int status, int since, int timeout_ms) const;

private:
    QString decide_device_code(bool approve, int timeout_ms) const;

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    QString origin_;
    QString error_;
};

// The real vuro binary against a LocalService, with a private profile: its own XDG config,
// data, cache and runtime folders and home under `profile_dir`, so that starting it twice with
// the same folder restores the session, and the user's own sign-in is never touched. The
// keyring is the session bus's (the private one of scripts/test-env.sh).
class VuroApp {
public:
    VuroApp(const LocalService& service, QString profile_dir);
    ~VuroApp();
    VuroApp(const VuroApp&) = delete;
    VuroApp& operator=(const VuroApp&) = delete;

    // Starts the program (with `arguments`, such as a link) and waits until its window is on
    // the display.
    bool start(int timeout_ms = 30000, const QStringList& arguments = {});
    void stop();
    QString error() const { return error_; }
    QString output() const;  // standard output and error so far
    bool running() const { return process_.state() == QProcess::Running; }

    // Clicks the sign-in page's button (found on the display below the page's centre).
    bool press_sign_in();
    // Signs in as the seeded user: presses "Sign in", has the service approve the code and waits
    // until the signed-in window asked for `first_path` (such as "/api/v1/dashboard") with a 200.
    // On failure `error()` says which step failed.
    bool sign_in(const QString& first_path, int timeout_ms = 30000);
    // The whole display as a person sees it.
    static QImage screenshot();

private:
    QString find_window() const;

    const LocalService& service_;
    QString profile_dir_;
    QProcess process_;
    QString window_;
    QString error_;
    mutable QByteArray output_;
};

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QString> run_tool(const QString& program, const QStringList& arguments, int timeout_ms = 10000);

}  // namespace test_support
