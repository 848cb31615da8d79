/*
 * Writes failure lines to standard error and passes them to the crash reporter, whose lifetime it
 * also controls. The report_failure overloads reduce their error to text, join it to the action
 * and share one path that prints first and captures second. report_api_failure leaves network
 * trouble out of the crash reports. start_crash_reporter() returns a guard whose closing stops the
 * reporter, so the caller must keep it for as long as reports are wanted.
 */
#include "report.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app_info.h"

#include "deep_link.h"
#include "query_cache/fatal.h"
#include "report_crash.h"
#include "sdk/fatal.h"

namespace report {

namespace {

std::string join(std::string_view action, std::string_view error) {
    std::string text;
    text.reserve(action.size() + 2 + error.size());
    text.append(action).append(": ").append(error);
    return text;
}

void line_and_crash_report(std::string text) {
    write_line(text);
    crash::capture_message(std::move(text));
}

}  // namespace

void write_line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    // One write so that lines from several threads never interleave; a closed or full
    // standard error loses the line.
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        // An interrupted call wrote nothing and is repeated; any other error, or a zero result,
        // ends the loop instead of spinning.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        left -= std::size_t(n);
    }
}

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
           ")";
}

void report_failure(std::string_view action, std::string_view error) {
    line_and_crash_report(join(action, error));
}

void report_failure(std::string_view action, const std::exception& error) {
    line_and_crash_report(join(action, error.what()));
}

void report_failure(std::string_view action, const std::error_code& error) {
    // Values of these two categories are errno numbers here, so ENOENT gives "No such file or
    // directory (os error 2)". Other categories number their errors differently and supply their
    // own message.
    const std::string text = error.category() == std::generic_category() ||
                                     error.category() == std::system_category()
                                 ? os_error_text(error.value())
                                 : error.message();
    line_and_crash_report(join(action, text));
}

void report_api_failure(std::string_view action, const TransportError& error) {
    switch (error.kind) {
    case TransportError::Kind::Connect:
    case TransportError::Kind::Timeout:
    case TransportError::Kind::Send:
        write_line(join(action, error.text));
        return;
    case TransportError::Kind::Status:
    case TransportError::Kind::Other:
        line_and_crash_report(join(action, error.text));
        return;
    }
}

}  // namespace report

namespace report {

void panic(std::string_view message) {
    // The line goes out before the send, which may take up to two seconds. _Exit then skips
    // destructors and exit handlers, which could touch the broken state.
    write_line(message);
    crash::capture_fatal(message, std::chrono::seconds(2));
    std::_Exit(101);
}

CrashReporterGuard& CrashReporterGuard::operator=(CrashReporterGuard&& other) noexcept {
    // Without this test a self-assignment would stop the reporter. Otherwise the guard's own
    // reporter is closed first, and the exchange leaves the source inactive so that its destructor
    // stops nothing.
    if (this != &other) {
        close();
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

CrashReporterGuard::~CrashReporterGuard() { close(); }

void CrashReporterGuard::close() {
    // Makes a second close harmless, such as the destructor after an explicit call.
    if (!active_) return;
    active_ = false;
    crash::stop(std::chrono::seconds(2));
}

CrashReporterGuard start_crash_reporter() {
    // A panic ends the process with status 101 whether or not reports are sent; the libraries'
    // broken invariants take the same path.
    crash::install_panic_hook();
    query_cache::set_fatal_handler(panic);
    sdk::set_fatal_handler(panic);
    const char* env_dsn = std::getenv("SENTRY_DSN");
    std::string dsn_text;
    // The variable is copied only when it is valid text. Once accepted it wins over the built-in
    // endpoint even when empty, and choose_endpoint() then turns reporting off.
    if (env_dsn && deep_link::is_valid_utf8(env_dsn)) dsn_text = env_dsn;
    else env_dsn = nullptr;  // absent or not text: the built-in endpoint
    auto dsn = crash::choose_endpoint(env_dsn ? dsn_text.c_str() : nullptr, crash::builtin_dsn());
    CrashReporterGuard guard;
    if (!dsn) return guard;
    crash::Options options;
    options.dsn = std::move(*dsn);
    options.release = std::string(app_info::release);
    const char* environment = std::getenv("SENTRY_ENVIRONMENT");
    options.environment = environment ? environment : "production";
    if (auto spool = crash::default_spool()) options.spool = *spool;
    crash::start(std::move(options));
    guard.active_ = true;
    return guard;
}

}  // namespace report
