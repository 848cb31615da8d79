#pragma once

// Failure reports: one line "<action>: <error>" on standard error, and the same text sent to the
// crash reporter as an error-level message. Every function here may be called from any thread,
// never throws and never waits for the network.
//
//   report::report_failure("read the desktop preferences", std::error_code(errno, ...));
//   report::report_api_error("move a task", error);   // every API continuation
//
// The action is a short lower-case phrase saying what was being attempted.

#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace sdk {
class Error;
}

namespace report {

// Plain text (static or owned).
void report_failure(std::string_view action, std::string_view error);
inline void report_failure(std::string_view action, const char* error) {
    report_failure(action, std::string_view(error));
}
inline void report_failure(std::string_view action, const std::string& error) {
    report_failure(action, std::string_view(error));
}
// An exception: its what().
void report_failure(std::string_view action, const std::exception& error);
// An operating-system error: "<message> (os error <n>)".
void report_failure(std::string_view action, const std::error_code& error);
// An API error: its full text, "connection: " prefix included for Connection errors.
void report_failure(std::string_view action, const sdk::Error& error);

// The report for the continuation of an API call. Connection errors are transport failures of
// the HTTP client (the network is down, a time-out, a failed send): they go to standard error
// only, without the "connection: " prefix. Api and Decode errors are reported in full.
void report_api_error(std::string_view action, const sdk::Error& error);

// A transport error of the HTTP client, as the HTTP core classifies it.
struct TransportError {
    enum class Kind {
        Status,   // the client turned a response status into an error
        Connect,  // the connection was never established (refused, no route, name lookup, TLS)
        Timeout,
        Send,     // the request could not be sent
        Other,    // building the request, redirects, reading or decoding the body, upgrades
    };
    Kind kind = Kind::Other;
    std::string text;
};

// The kind of a QNetworkReply error, for the HTTP core (an error raised by our own time-out timer
// is a Timeout whatever Qt calls it; pass `timed_out`).
TransportError::Kind transport_kind(int qt_network_error, bool timed_out = false);

// Connect, Timeout and Send failures happen whenever the network is down: line only.
// Status and Other failures: line and crash report.
void report_api_failure(std::string_view action, const TransportError& error);

// "<strerror> (os error <n>)", the text of an operating-system error in report lines.
std::string os_error_text(int error_number);
inline std::error_code last_os_error() { return {errno, std::generic_category()}; }

// Writes one line (text + "\n") to standard error with a single write.
void write_line(std::string_view text);

// A broken invariant of the program's own, the one way to stop on one: writes the message (which
// names the resource: "the main window: no display") to standard error, sends it as a fatal
// crash report (kept on disk and sent at the next start when it cannot go at once) and ends the
// process with status 101. start_crash_reporter() makes the libraries' own stops
// (query_cache::fatal, sdk::fatal) come here too.
[[noreturn]] void panic(std::string_view message);

// Keeps the crash reporter running; its destruction flushes pending reports (at most 2 s).
class CrashReporterGuard {
public:
    CrashReporterGuard() = default;
    CrashReporterGuard(CrashReporterGuard&&) noexcept = default;
    CrashReporterGuard& operator=(CrashReporterGuard&&) noexcept;
    ~CrashReporterGuard();
    // Flushes and stops the reporter now; later reports only write their line.
    void close();
    bool enabled() const { return active_; }

private:
    friend CrashReporterGuard start_crash_reporter();
    bool active_ = false;
};

// Starts the crash reporter from SENTRY_DSN (else the built-in endpoint) and
// SENTRY_ENVIRONMENT (else "production"); installs the panic hook (std::terminate, fatal
// signals and the libraries' fatal handlers); sends reports left on disk by an earlier crash. An empty or invalid endpoint leaves
// reporting off. Called once, early in main().
[[nodiscard]] CrashReporterGuard start_crash_reporter();

}  // namespace report
