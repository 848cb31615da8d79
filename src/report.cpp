#include "report.h"

#include <unistd.h>

#include <cstring>

#include "report_crash.h"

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
