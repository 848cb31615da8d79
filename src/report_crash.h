#pragma once

// The crash-report client: Sentry-protocol envelopes sent over HTTP(S) from a worker thread of
// its own, and the panic hook (std::terminate, report::panic and fatal signals). A fatal report
// is written to disk first and sent at once when possible, else at the next start. report.h is
// the public face; this header is for report.cpp and the tests.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/json.h"

namespace report::crash {

// <scheme>://<public_key>[:<secret>]@<host>[:<port>][/<path>]/<project_id>
struct Dsn {
    std::string scheme;  // "http" or "https"
    std::string public_key;
    std::string host;
    int port = 0;        // the scheme's default when absent
    std::string path;    // "" or "/prefix"
    std::string project_id;
    std::string text;    // as given

    // <path>/api/<project_id>/envelope/
    std::string envelope_path() const;
    // The value of the X-Sentry-Auth header.
    std::string auth_header() const;
};

std::optional<Dsn> parse_dsn(std::string_view text);

// The endpoint in force: SENTRY_DSN's value when it is set (also when empty), else the built-in
// one. Nothing when that is empty or not a DSN: reporting is off.
std::optional<Dsn> choose_endpoint(const char* sentry_dsn_env, std::string_view builtin);

// The DSN built into the program (the CMake setting VURO_BUILTIN_SENTRY_DSN; empty by default).
std::string_view builtin_dsn();

struct Options {
    Dsn dsn;
    std::string release;
    std::string environment;
    std::filesystem::path spool;  // where fatal reports wait to be sent
};

// Starts the process-wide client (and its worker thread); sends what waits in the spool.
void start(Options options);
// Waits up to `timeout` for pending reports to be sent; true when none is left.
bool flush(std::chrono::milliseconds timeout);
// Flushes for up to `timeout`, then stops the client; later reports are not sent.
void stop(std::chrono::milliseconds timeout);
bool running();

// Sends the text as an error-level message event; nothing when reporting is off.
void capture_message(std::string text);

// Installs the handlers of std::terminate and of fatal signals (the latter only while a client
// runs). Both write a fatal report to the spool before the process ends.
void install_panic_hook();

// Reports a fatal event with the message and a backtrace (to the spool, then sent if possible
// within `budget`); does not end the process.
void capture_fatal(std::string_view message, std::chrono::milliseconds budget);

// ---- Pieces, for the tests.

sdk::Json make_event(std::string_view event_id, std::string_view level, std::string_view message,
                     std::string_view release, std::string_view environment,
                     const std::vector<std::uintptr_t>& frames = {},
                     std::optional<std::chrono::system_clock::time_point> when = std::nullopt);
std::string make_envelope(const sdk::Json& event, std::string_view dsn);
std::string new_event_id();
// The spool folder: <cache>/vuro/crash-reports (XDG_CACHE_HOME, else $HOME/.cache).
std::optional<std::filesystem::path> default_spool();
// Posts one envelope; the HTTP status, or nothing when no answer came.
std::optional<int> post_envelope(const Dsn& dsn, const std::string& envelope, std::chrono::milliseconds timeout);

}  // namespace report::crash
