/*
 * Builds Sentry events, sends them over a blocking socket and keeps fatal ones on disk until the
 * server has answered for them. Ordinary messages go through capture_message() into a bounded
 * queue that a detached worker empties. Fatal errors skip the queue: capture_fatal() saves and
 * sends on the calling thread, while the signal handler only writes a raw crash record. The next
 * start() turns such records into envelopes and queues them with those left over. The spool
 * directory links the two runs, and a file's name carries its event id.
 */
#include "report_crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QSslSocket>
#include <QTcpSocket>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "app_info.h"
#include "files.h"
#include "report.h"
#include "xdg.h"

#ifndef VURO_BUILTIN_SENTRY_DSN
#define VURO_BUILTIN_SENTRY_DSN ""
#endif

namespace report::crash {

namespace {

using Json = sdk::Json;
using namespace std::chrono_literals;

// Works in UTC with milliseconds: 1500 ms after the epoch splits into second 1 and the fraction
// .500.
std::string timestamp_text(std::chrono::system_clock::time_point when) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(millis / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis % 1000));
    return buffer;
}

Json sdk_info() {
    return Json{{"name", "vuro.crash-reporter"}, {"version", std::string(app_info::version)}};
}

std::string hex_address(std::uintptr_t address) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%zx", std::size_t(address));
    return buffer;
}

// ---- The queue and its worker.

struct Item {
    // Only one of the two texts is filled in; run_worker() builds an event from the message when
    // the envelope is empty.
    std::string message;                      // a message event to build, or
    std::string envelope;                     // a ready envelope
    std::optional<std::filesystem::path> spool_file;  // removed once the server took it
};

// Held through shared_ptr by the client pointer, the worker and any caller in progress, so it
// outlives stop(). The lock guards queue, in_flight and stopping; options are set before the state
// is shared and only read afterwards, so they need no lock.
struct State {
    Options options;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> queue;
    // Items taken from the queue whose send has not ended. flush() needs this, as an empty queue
    // alone does not mean that everything was sent.
    int in_flight = 0;
    bool stopping = false;
};

// Limits new messages only; spool items are queued beyond it, since they come from a finite set of
// files.
constexpr std::size_t max_queued = 100;

// Guards the pointer below, not the state it points to, which has its own lock.
std::mutex client_lock;
std::shared_ptr<State> client;  // the running client, or null

// For the signal handler: prepared at start, read without locks.
char crash_file[4096];
// Set only after crash_file holds a complete path, so a handler that sees true can open it.
std::atomic<bool> signal_hook_ready{false};

// Returns a counted copy, so the state stays valid for the caller even if stop() clears the
// pointer meanwhile.
std::shared_ptr<State> current() {
    std::lock_guard guard(client_lock);
    return client;
}

// Tells whether a spool file may be deleted. 200 and 400 give true; 429, 503 and a missing status
// give false, which keeps the file for the next start.
bool accepted(std::optional<int> status) {
    // 2xx: taken. Other 4xx but 429: the server will never take it; drop it as well.
    return status && ((*status >= 200 && *status < 300) || (*status >= 400 && *status < 500 && *status != 429));
}

// Sends one item at a time until stopping is set and the queue is empty. A message that fails to
// send is not queued again; a spool item survives through its file.
void run_worker(std::shared_ptr<State> state) {
    for (;;) {
        Item item;
        {
            std::unique_lock guard(state->lock);
            state->changed.wait(guard, [&] { return state->stopping || !state->queue.empty(); });
            // The wait ends with an empty queue only when stopping is set, so this is the worker's
            // exit.
            if (state->queue.empty()) return;
            item = std::move(state->queue.front());
            state->queue.pop_front();
            // Counted under the same lock as the pop, so flush() cannot see an empty queue and a
            // zero count while this item is still unsent.
            ++state->in_flight;
        }
        std::string envelope = std::move(item.envelope);
        if (envelope.empty()) {
            const Json event = make_event(new_event_id(), "error", item.message, state->options.release,
                                          state->options.environment);
            envelope = make_envelope(event, state->options.dsn.text);
        }
        // Runs without the lock, because it may take ten seconds and other threads must still be
        // able to enqueue.
        const auto status = post_envelope(state->options.dsn, envelope, 10s);
        if (item.spool_file && accepted(status)) {
            std::error_code ignored;
            std::filesystem::remove(*item.spool_file, ignored);
        }
        {
            std::lock_guard guard(state->lock);
            --state->in_flight;
        }
        // flush() waits on the same condition variable as the worker, so each finished item must
        // wake it to check again.
        state->changed.notify_all();
    }
}

void enqueue(const std::shared_ptr<State>& state, Item item) {
    {
        std::lock_guard guard(state->lock);
        if (state->stopping) return;
        // While the service cannot be reached, a burst of failures must not pile up without end.
        if (state->queue.size() >= max_queued && !item.spool_file) return;
        state->queue.push_back(std::move(item));
    }
    // The worker and callers of flush() share this condition; waking just one thread could pick a
    // flusher and leave the worker asleep.
    state->changed.notify_all();
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
    auto bytes = files::read_all(file);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// A crash record written by the signal handler: "signal <n>\n" then one hex address a line.
std::optional<std::string> envelope_of_crash_record(const std::filesystem::path& file, const Options& options) {
    const auto text = read_file(file);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string first;
    std::getline(lines, first);
    // Rejects an empty or foreign file before its lines are taken for addresses.
    if (first.rfind("signal ", 0) != 0) return std::nullopt;
    // Skips the seven characters of "signal ", so "signal 11" gives 11.
    const int number = std::atoi(first.c_str() + 7);
    std::vector<std::uintptr_t> frames;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) frames.push_back(std::uintptr_t(std::strtoull(line.c_str(), nullptr, 16)));
    }
    std::error_code error;
    // The record holds no time of its own, so the file's last write stands for the moment of the
    // crash. If it cannot be read, make_event() uses the current time.
    const auto written = std::filesystem::last_write_time(file, error);
    std::optional<std::chrono::system_clock::time_point> when;
    if (!error) when = std::chrono::file_clock::to_sys(written);
    // Signal 11 yields "SEGV" and the message "fatal signal SIGSEGV (11)"; a number without a name
    // yields null and is shown as "?".
    const char* name = ::sigabbrev_np(number);
    const std::string message = std::string("fatal signal SIG") + (name ? name : "?") + " (" + std::to_string(number) + ")";
    // start() named the file after a fresh event id, so the stem serves as the id of the event.
    const Json event = make_event(file.stem().string(), "fatal", message, options.release, options.environment,
                                  frames, when);
    return make_envelope(event, options.dsn.text);
}

void send_spool(const std::shared_ptr<State>& state) {
    const auto& dir = state->options.spool;
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) return;
    // The names are collected first because the loop below adds and removes files in the same
    // directory, which an open directory iterator need not reflect.
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    for (const auto& file : found) {
        if (file.extension() == ".crash") {
            const auto envelope = envelope_of_crash_record(file, state->options);
            std::filesystem::path ready = file;
            ready.replace_extension(".envelope");
            // The envelope is written before the record is removed, so an interruption between the
            // two steps leaves at least one of them for the next start. The queued item names the
            // new file, which the worker deletes once the server has answered.
            if (envelope && !files::write_file(ready, *envelope)) {
                std::filesystem::remove(file, error);
                enqueue(state, Item{{}, *envelope, ready});
            } else {
                std::filesystem::remove(file, error);  // unreadable: nothing to send
            }
        } else if (file.extension() == ".envelope") {
            if (auto envelope = read_file(file)) enqueue(state, Item{{}, std::move(*envelope), file});
        }
    }
}

// ---- Fatal signals: only async-signal-safe calls from here on.

void write_all(int fd, const char* data, std::size_t size) {
    // A short write continues with the remainder; an error or a zero result gives up.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= std::size_t(n);
    }
}

// Stands in for printf, which may not be called in a signal handler. Digits come out lowest first
// and are then reversed: 139 in base 16 gives b, then 8, and is stored as "8b". The do loop makes
// zero print as "0". No terminating null is written, so callers must use the returned length.
std::size_t format_unsigned(char* out, unsigned long value, int base) {
    char digits[32];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value % unsigned(base)];
        value /= unsigned(base);
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// Prints a line, saves the record if a path is ready, and raises the signal again. The signal is
// blocked while its handler runs, so the raised one takes effect on return, now with the default
// action. Only stack buffers and the prepared path are used, since the heap may be damaged or
// locked.
void on_fatal_signal(int number, siginfo_t*, void*) {
    // Whatever happens next ends the process the usual way for this signal.
    ::signal(number, SIG_DFL);
    // The initialiser fills the rest of the array with zeros, so strlen finds the 13 characters of
    // the prefix and the number follows directly.
    char line[96] = "fatal signal ";
    std::size_t used = std::strlen(line);
    used += format_unsigned(line + used, unsigned(number), 10);
    line[used++] = '\n';
    write_all(STDERR_FILENO, line, used);
    if (signal_hook_ready.load()) {
        // Mode 0600 keeps the record readable by its owner alone.
        const int fd = ::open(crash_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char record[64] = "signal ";
            std::size_t size = 7;
            size += format_unsigned(record + size, unsigned(number), 10);
            record[size++] = '\n';
            // Written before the stack is walked, so a failure in backtrace() still leaves a
            // record that names the signal.
            write_all(fd, record, size);
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            for (int i = 0; i < count; ++i) {
                char address[32];
                // Addresses are written in hex without a 0x prefix, one per line, as
                // envelope_of_crash_record() reads them back with base 16.
                std::size_t length = format_unsigned(address, reinterpret_cast<unsigned long>(frames[i]), 16);
                address[length++] = '\n';
                write_all(fd, address, length);
            }
            ::close(fd);
        }
    }
    ::raise(number);
}

void install_signal_handlers() {
    // A stack of its own, so that a stack overflow can still be reported.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    ::sigaltstack(&stack, nullptr);
    // backtrace() loads its unwinder on first use, which allocates: do it now, not in a handler.
    void* warm[2];
    ::backtrace(warm, 2);
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    // SA_ONSTACK selects the alternate stack set above; SA_SIGINFO matches the three-argument
    // handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(number, &action, nullptr);
}

// Reports why the runtime gave up, then leaves with the same status as panic(). Ending through
// _Exit instead of abort() raises no SIGABRT, so the signal handler does not record the same
// failure again.
[[noreturn]] void on_terminate() {
    std::string message = "terminate called without an active exception";
    // The exception that caused the termination is still current here; throwing it again inside
    // the try is the way to learn its type and text.
    if (const auto error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            message = "uncaught exception of an unknown type";
        }
    }
    report::write_line(message);
    capture_fatal(message, 2s);
    std::_Exit(101);
}

}  // namespace

// ---- DSN

std::optional<Dsn> parse_dsn(std::string_view text) {
    Dsn dsn;
    dsn.text = std::string(text);
    const std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    dsn.scheme = std::string(text.substr(0, scheme_end));
    if (dsn.scheme != "http" && dsn.scheme != "https") return std::nullopt;
    std::string_view rest = text.substr(scheme_end + 3);
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view credentials = rest.substr(0, at);
    // Anything after a colon in the credentials is dropped; without a colon the whole text is the
    // key.
    dsn.public_key = std::string(credentials.substr(0, credentials.find(':')));
    if (dsn.public_key.empty()) return std::nullopt;
    rest.remove_prefix(at + 1);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host_port = rest.substr(0, slash);
    std::string_view path = rest.substr(slash);  // "/…/<project>"
    const std::size_t colon = host_port.rfind(':');
    if (colon != std::string_view::npos && host_port.find(']') == std::string_view::npos) {
        const std::string port(host_port.substr(colon + 1));
        // At most five digits and nothing else, so std::stoi below can neither throw nor overflow.
        // Values such as 70000 pass here and are refused by the range test.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        dsn.port = std::stoi(port);
        if (dsn.port < 1 || dsn.port > 65535) return std::nullopt;
        host_port = host_port.substr(0, colon);
    } else {
        dsn.port = dsn.scheme == "https" ? 443 : 80;
    }
    dsn.host = std::string(host_port);
    // The host is copied into the request's Host line, where a line break or space would corrupt
    // the header.
    if (dsn.host.empty() || dsn.host.find_first_of(" \t\r\n?#") != std::string::npos) return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // With trailing slashes gone, "/team/7" splits into path "/team" and project "7", and "/7"
    // into an empty path and "7". A lone "/" leaves no project and is refused below.
    const std::size_t last = path.rfind('/');
    dsn.project_id = std::string(path.substr(last + 1));
    dsn.path = std::string(path.substr(0, last));
    if (dsn.project_id.empty() || dsn.project_id.find_first_of("?# \t") != std::string::npos) return std::nullopt;
    return dsn;
}

// Path "/team" with project "7" gives "/team/api/7/envelope/"; an empty path gives
// "/api/7/envelope/".
std::string Dsn::envelope_path() const { return path + "/api/" + project_id + "/envelope/"; }

std::string Dsn::auth_header() const {
    return "Sentry sentry_version=7, sentry_key=" + public_key + ", sentry_client=" +
           std::string(app_info::client_name) + "/" + std::string(app_info::version);
}

std::optional<Dsn> choose_endpoint(const char* sentry_dsn_env, std::string_view builtin) {
    // Only a null pointer selects the built-in endpoint. An empty variable counts as a choice and
    // switches reporting off, and an invalid one does not fall back either.
    const std::string_view text = sentry_dsn_env ? std::string_view(sentry_dsn_env) : builtin;
    if (text.empty()) return std::nullopt;
    return parse_dsn(text);
}

std::string_view builtin_dsn() { return VURO_BUILTIN_SENTRY_DSN; }

// ---- Events and envelopes

std::string new_event_id() {
    // One generator per thread avoids a lock; the clock is mixed into the seed in addition to the
    // random device.
    static thread_local std::mt19937_64 random(std::random_device{}() ^
                                               std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Two numbers padded to 16 hex digits each, plus the terminating null: 33 bytes.
    char buffer[33];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return buffer;
}

// The level decides the shape: "fatal" puts the text in an unhandled exception with the stack, if
// there is one, while any other level stores a plain message and ignores the frames. Without a
// given time the event is stamped with the present one.
Json make_event(std::string_view event_id, std::string_view level, std::string_view message,
                std::string_view release, std::string_view environment,
                const std::vector<std::uintptr_t>& frames,
                std::optional<std::chrono::system_clock::time_point> when) {
    Json event = Json::object();
    event["event_id"] = std::string(event_id);
    event["timestamp"] = timestamp_text(when.value_or(std::chrono::system_clock::now()));
    event["platform"] = "native";
    event["level"] = std::string(level);
    event["release"] = std::string(release);
    event["environment"] = std::string(environment);
    event["sdk"] = sdk_info();
    utsname system{};
    Json os = {{"type", "os"}, {"name", "Linux"}};
    // If uname fails, the event goes out without kernel version and architecture instead of being
    // lost.
    if (::uname(&system) == 0) {
        os["kernel_version"] = system.release;
        event["contexts"] = Json{{"os", os}, {"device", Json{{"type", "device"}, {"arch", system.machine}}}};
    } else {
        event["contexts"] = Json{{"os", os}};
    }
    if (level == "fatal") {
        Json stack = Json::array();
        // Sentry wants the oldest frame first; a backtrace starts with the newest.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) stack.push_back(Json{{"instruction_addr", hex_address(*it)}});
        Json exception = {{"type", "panic"},
                          {"value", std::string(message)},
                          {"mechanism", Json{{"type", "panic"}, {"handled", false}}}};
        if (!stack.empty()) exception["stacktrace"] = Json{{"frames", stack}};
        event["exception"] = Json{{"values", Json::array({exception})}};
    } else {
        event["message"] = Json{{"formatted", std::string(message)}};
    }
    return event;
}

// An envelope is three lines: its header, the item header and the event. The length must be the
// byte count of the payload without its final newline, so the event is serialised once and that
// same string is both measured and sent.
std::string make_envelope(const Json& event, std::string_view dsn) {
    const std::string payload = event.dump();
    Json header = {{"event_id", event.value("event_id", std::string())},
                   {"dsn", std::string(dsn)},
                   {"sent_at", timestamp_text(std::chrono::system_clock::now())},
                   {"sdk", sdk_info()}};
    const Json item = {{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    return header.dump() + "\n" + item.dump() + "\n" + payload + "\n";
}

std::optional<std::filesystem::path> default_spool() {
    const auto cache = xdg::cache_home();
    if (!cache) return std::nullopt;
    return *cache / xdg::app_folder / "crash-reports";
}

// ---- Transport

std::optional<int> post_envelope(const Dsn& dsn, const std::string& envelope, std::chrono::milliseconds timeout) {
    // One deadline covers connecting, sending and reading together, so several slow steps cannot
    // add up to more than about the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [&] {
        // Never below 1, because Qt takes -1 as waiting without limit. Once time is up the waits
        // shrink to 1 ms and the clock tests in the loops end the call.
        return int(std::max<std::int64_t>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    std::unique_ptr<QTcpSocket> socket;
    const QString host = QString::fromStdString(dsn.host);
    if (dsn.scheme == "https") {
        if (!QSslSocket::supportsSsl()) return std::nullopt;
        // The waitFor calls below block and drive the socket themselves, so this works on the
        // worker thread, which runs no event loop.
        auto tls = std::make_unique<QSslSocket>();
        tls->connectToHostEncrypted(host, quint16(dsn.port));
        if (!tls->waitForEncrypted(left())) return std::nullopt;
        socket = std::move(tls);
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(host, quint16(dsn.port));
        if (!socket->waitForConnected(left())) return std::nullopt;
    }
    std::string request = "POST " + dsn.envelope_path() + " HTTP/1.1\r\n";
    request += "Host: " + dsn.host + ((dsn.port == 80 || dsn.port == 443) ? "" : ":" + std::to_string(dsn.port)) + "\r\n";
    request += "User-Agent: " + std::string(app_info::client_name) + "/" + std::string(app_info::version) + "\r\n";
    request += "Content-Type: application/x-sentry-envelope\r\n";
    request += "X-Sentry-Auth: " + dsn.auth_header() + "\r\n";
    request += "Content-Length: " + std::to_string(envelope.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += envelope;
    socket->write(request.data(), qint64(request.size()));
    // write() may only fill Qt's buffer; the request has left it when no bytes remain.
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(left()) || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
    QByteArray answer;
    // Only the status line matters, so reading stops at the first line break.
    while (!answer.contains("\r\n")) {
        if (!socket->waitForReadyRead(left()) || std::chrono::steady_clock::now() >= deadline) {
            // The wait also fails when the server closes the connection, so whatever has already
            // arrived is examined before giving up.
            answer += socket->readAll();
            if (!answer.contains("\r\n")) return std::nullopt;
            break;
        }
        answer += socket->readAll();
    }
    socket->abort();
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = answer.left(answer.indexOf("\r\n")).split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/")) return std::nullopt;
    bool ok = false;
    // "HTTP/1.1 429 Too Many Requests" gives 429; a second word that is not a number gives no
    // status, which accepted() treats as not taken.
    const int status = parts[1].toInt(&ok);
    return ok ? std::optional<int>(status) : std::nullopt;
}

// ---- The client

void start(Options options) {
    auto state = std::make_shared<State>();
    state->options = std::move(options);
    // Without a spool directory signal_hook_ready stays false, and a fatal signal prints its line
    // but leaves no record.
    if (!state->options.spool.empty()) {
        std::error_code error;
        std::filesystem::create_directories(state->options.spool, error);
        ::chmod(state->options.spool.c_str(), 0700);
        // The file name is fixed now because the handler can neither allocate nor generate an id.
        // The file itself is created only when a signal arrives.
        const std::string path = (state->options.spool / (new_event_id() + ".crash")).string();
        // A path too long for the buffer leaves the hook off rather than cutting the name short;
        // the extra byte copied is the terminating null.
        if (path.size() < sizeof crash_file) {
            std::memcpy(crash_file, path.c_str(), path.size() + 1);
            signal_hook_ready = true;
        }
    }
    {
        // Published only when the options are complete, since other threads may capture messages
        // from this moment.
        std::lock_guard guard(client_lock);
        client = state;
    }
    // The worker keeps its own reference to the state and is never joined, so the end of the
    // process does not wait for a slow send.
    std::thread(run_worker, state).detach();
    send_spool(state);
    install_signal_handlers();
}

// Returns true when nothing is queued or being sent, or no client runs, and false when the time
// ran out first.
bool flush(std::chrono::milliseconds timeout) {
    const auto state = current();
    if (!state) return true;
    std::unique_lock guard(state->lock);
    return state->changed.wait_for(guard, timeout, [&] { return state->queue.empty() && state->in_flight == 0; });
}

void stop(std::chrono::milliseconds timeout) {
    // Flushing comes first, while the client is still in place and its worker accepts items.
    // Messages captured after the pointer is taken below find no client and are dropped.
    flush(timeout);
    std::shared_ptr<State> state;
    {
        std::lock_guard guard(client_lock);
        state = std::move(client);
    }
    signal_hook_ready = false;
    if (!state) return;
    {
        std::lock_guard guard(state->lock);
        state->stopping = true;
        // Emptying the queue lets the worker return at its next check instead of sending the
        // remaining items.
        state->queue.clear();  // what is left stays in the spool, if it came from there
    }
    state->changed.notify_all();
}

bool running() { return current() != nullptr; }

void capture_message(std::string text) {
    if (const auto state = current()) enqueue(state, Item{std::move(text), {}, std::nullopt});
}

// Works on the calling thread, past the queue, because its callers end the process right
// afterwards. The budget limits the network part only.
void capture_fatal(std::string_view message, std::chrono::milliseconds budget) {
    const auto state = current();
    if (!state) return;
    void* raw[64];
    const int count = ::backtrace(raw, 64);
    std::vector<std::uintptr_t> frames;
    for (int i = 0; i < count; ++i) frames.push_back(reinterpret_cast<std::uintptr_t>(raw[i]));
    // The id names both the event and its file, so a copy sent by the next start carries the same
    // id.
    const std::string id = new_event_id();
    const Json event = make_event(id, "fatal", message, state->options.release, state->options.environment, frames);
    const std::string envelope = make_envelope(event, state->options.dsn.text);
    // On disk first: if the send below cannot finish, the next start sends it.
    std::optional<std::filesystem::path> file;
    if (!state->options.spool.empty()) {
        file = state->options.spool / (id + ".envelope");
        // write_file() gives a true value on failure; the file is then forgotten and the send
        // below is the only attempt.
        if (files::write_file(*file, envelope)) file.reset();
    }
    // The send is tried with or without a file. The file is removed only after an accepted answer;
    // otherwise send_spool() finds it at the next start.
    if (accepted(post_envelope(state->options.dsn, envelope, budget)) && file) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

// Separate from the signal handlers that start() installs, so uncaught exceptions end with status
// 101 even when no client runs.
void install_panic_hook() { std::set_terminate(on_terminate); }

}  // namespace report::crash
