/*
 * Turns texts into links and carries them to one receiver, whichever thread they come from.
 * Parsing checks the encoding, trims, reduces the text to a path, splits it into segments and
 * matches these against fixed routes. A launch can write its text to a Unix socket; the running
 * instance's listener thread reads each connection to its end, parses it line by line and sends
 * the links found. Senders and receiver share one queue under a mutex, and a queued Qt call tells
 * the receiver's thread to drain it.
 */
#include "deep_link.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "report.h"
#include "xdg.h"

namespace deep_link {

namespace {

// Decodes one UTF-8 sequence at text[pos]; -1 when invalid. Sets `length`.
long decode(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(pos);
    std::size_t count;
    long code;
    long minimum;
    if (first < 0x80) {
        length = 1;
        return first;
    } else if ((first & 0xE0) == 0xC0) {
        count = 2, code = first & 0x1F, minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        count = 3, code = first & 0x0F, minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        count = 4, code = first & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is rejected without
    // reading past it.
    if (pos + count > text.size()) return -1;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return -1;
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    // `minimum` rejects overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs in
    // one byte. Surrogates and codes above 0x10FFFF are not valid UTF-8 either.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    length = count;
    return code;
}

bool is_white_space(long c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Trims Unicode White_Space from both ends of valid UTF-8 text.
std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = 0;
        const long c = decode(text, start, length);
        if (!is_white_space(c)) break;
        start += length;
    }
    // Walk forward remembering where the trailing run of white space begins.
    std::size_t end = start;
    std::size_t pos = start;
    // Relies on valid input: for an invalid sequence decode leaves length at 0 and pos would never
    // advance. parse checks the text before it trims.
    while (pos < text.size()) {
        std::size_t length = 0;
        const long c = decode(text, pos, length);
        pos += length;
        // Inner white space is kept, because the next other character moves `end` past it: " a b "
        // gives start 1, end 4 and the result "a b".
        if (!is_white_space(c)) end = pos;
    }
    return text.substr(start, end - start);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The path text of step 2 of the grammar; nothing when there is none.
std::optional<std::string> path_text(std::string_view text) {
    if (starts_with(text, "vuro:")) {
        std::string_view rest = text.substr(5);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        const std::size_t question = rest.find('?');
        if (question != std::string_view::npos) {
            std::string_view query = rest.substr(question + 1);
            for (;;) {
                const std::size_t amp = query.find('&');
                const std::string_view pair = query.substr(0, amp);
                const std::size_t eq = pair.find('=');
                if (eq != std::string_view::npos) {
                    const std::string_view key = pair.substr(0, eq);
                    if (key == "url" || key == "path") return std::string(pair.substr(eq + 1));
                }
                if (amp == std::string_view::npos) break;
                query.remove_prefix(amp + 1);
            }
        }
        return "/" + std::string(rest.substr(0, question));
    }
    if (starts_with(text, "http://") || starts_with(text, "https://")) {
        const std::size_t scheme_end = text.find("://") + 3;
        const std::size_t slash = text.find('/', scheme_end);
        if (slash == std::string_view::npos) return std::nullopt;
        return std::string(text.substr(slash));
    }
    if (starts_with(text, "/")) return std::string(text);
    return "/" + std::string(text);
}

// The number of segments must fit exactly, so "p/abc/tasks" is no link. parse drops empty segments
// beforehand, so the fields filled here are never empty.
std::optional<DeepLink> match(const std::vector<std::string_view>& s) {
    for (const auto segment : s) {
        if (segment == "." || segment == "..") return std::nullopt;
    }
    if (s.size() == 2 && s[0] == "invite") return DeepLink{Invite{std::string(s[1])}};
    if (s.size() == 2 && s[0] == "p") return DeepLink{Board{std::string(s[1])}};
    if (s.size() == 3 && s[0] == "p" && s[2] == "board") return DeepLink{Board{std::string(s[1])}};
    if (s.size() == 4 && s[0] == "p" && s[2] == "tasks") {
        return DeepLink{Task{std::string(s[1]), std::string(s[3])}};
    }
    return std::nullopt;
}

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string& text = path.native();
    // The size must stay below that of sun_path to leave room for the closing zero, which memset
    // provides. A zero byte inside the path would end the name early, so it is refused too.
    if (text.empty() || text.size() >= sizeof(address.sun_path) ||
        text.find('\0') != std::string::npos) {
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

void set_timeout(int fd, int option) {
    timeval one_second{1, 0};
    ::setsockopt(fd, SOL_SOCKET, option, &one_second, sizeof one_second);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        if (decode(text, pos, length) < 0) return false;
        pos += length;
    }
    return true;
}

std::optional<DeepLink> parse(std::string_view input) {
    if (!is_valid_utf8(input)) return std::nullopt;
    const std::string_view text = trim(input);
    if (text.empty()) return std::nullopt;
    auto path = path_text(text);
    if (!path) return std::nullopt;
    // The segments are views into `path`, which must stay unchanged until match has copied the
    // ones it keeps.
    std::string_view rest = *path;
    rest = rest.substr(0, rest.find('?'));
    rest = rest.substr(0, rest.find('#'));
    std::vector<std::string_view> segments;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // Skipping empty segments makes leading, doubled and trailing slashes harmless:
        // "//p//abc/" gives "p" and "abc", a board.
        if (!segment.empty()) segments.push_back(segment);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return match(segments);
}

// ---- Link channel

class LinkChannel {
public:
    std::mutex lock;
    std::deque<DeepLink> links;
    bool receiver_alive = true;
    QPointer<QObject> context;
    std::function<void()> notify;
    bool notify_pending = false;

    // Called with the lock held.
    void post_notify(const std::shared_ptr<LinkChannel>& self) {
        // `context` is a QPointer and turns null once its object is destroyed; links then stay in
        // the queue without a call.
        if (!notify || notify_pending || !context) return;
        notify_pending = true;
        // A weak pointer, so that a call still waiting in the event loop does not keep the channel
        // alive.
        std::weak_ptr<LinkChannel> weak = self;
        QMetaObject::invokeMethod(
            context.data(),
            [weak] {
                const auto channel = weak.lock();
                if (!channel) return;
                std::function<void()> run;
                {
                    std::lock_guard guard(channel->lock);
                    // Cleared before the callback runs: a link sent while the callback is draining
                    // the queue then posts a new call. Cleared afterwards, a link that arrived
                    // just after the last try_receive could lie there unannounced.
                    channel->notify_pending = false;
                    run = channel->notify;
                }
                // Runs without the lock, because the callback is expected to call try_receive,
                // which takes the same non-recursive mutex.
                if (run) run();
            },
            Qt::QueuedConnection);
    }
};

void LinkSender::send(DeepLink link) const {
    if (!channel_) return;
    std::lock_guard guard(channel_->lock);
    if (!channel_->receiver_alive) return;
    channel_->links.push_back(std::move(link));
    channel_->post_notify(channel_);
}

LinkReceiver::~LinkReceiver() {
    // A moved-from receiver has no channel. Otherwise the flag and the queue change under one
    // lock, so no link can slip in after the clearing, and a call already queued finds no callback
    // to run.
    if (!channel_) return;
    std::lock_guard guard(channel_->lock);
    channel_->receiver_alive = false;
    channel_->links.clear();
    channel_->notify = nullptr;
}

std::optional<DeepLink> LinkReceiver::try_receive() {
    std::lock_guard guard(channel_->lock);
    if (channel_->links.empty()) return std::nullopt;
    DeepLink link = std::move(channel_->links.front());
    channel_->links.pop_front();
    return link;
}

void LinkReceiver::set_notify(QObject* context, std::function<void()> notify) {
    std::lock_guard guard(channel_->lock);
    channel_->context = context;
    channel_->notify = std::move(notify);
    channel_->notify_pending = false;
    // Links sent before a callback was set posted no call, since post_notify returned early, so
    // they are announced here.
    if (!channel_->links.empty()) channel_->post_notify(channel_);
}

std::pair<LinkSender, LinkReceiver> make_link_channel() {
    auto channel = std::make_shared<LinkChannel>();
    LinkSender sender;
    sender.channel_ = channel;
    LinkReceiver receiver;
    receiver.channel_ = std::move(channel);
    return {std::move(sender), std::move(receiver)};
}

// ---- Instance socket

std::optional<std::filesystem::path> socket_path() {
    constexpr const char* name = "vuro-desktop.sock";
    if (const auto runtime = xdg::runtime_dir()) return *runtime / name;
    // Without a runtime directory, a private folder of our own under the temporary directory:
    // a shared /tmp must not let another user plant or read the socket.
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = tmp && tmp[0] != '\0' ? tmp : "/tmp";
    const std::filesystem::path dir = base / ("vuro-" + std::to_string(::geteuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat info {};
    // The folder may have existed already, so its kind and owner are checked. lstat does not
    // follow a symbolic link, which therefore fails the directory test.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    // A folder of the user's own with wider rights, such as 0755, is narrowed to 0700 rather than
    // refused.
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return std::nullopt;
    return dir / name;
}

int connect_socket(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!fill_address(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    timeval one_second{1, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &one_second, sizeof one_second) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool forward_to_running_instance(std::string_view text, const std::filesystem::path& path) {
    const int fd = connect_socket(path);
    if (fd < 0) return false;
    std::string line(text);
    line.push_back('\n');
    const char* data = line.data();
    std::size_t left = line.size();
    bool ok = true;
    while (left > 0) {
        // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the
        // process. One send may take only part of the line, hence the loop; a time-out also comes
        // back as -1 and gives false.
        const ssize_t n = ::send(fd, data, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= std::size_t(n);
    }
    ::close(fd);
    return ok;
}

bool forward_to_running_instance(std::string_view text) {
    const auto path = socket_path();
    return path && forward_to_running_instance(text, *path);
}

void serve_connection(int fd, const LinkSender& sender) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, and it is compared before any byte is read. The
    // descriptor stays the caller's to close on every return.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        return;
    }
    // Connections are served one after another, so without a time-out a silent client would hold
    // up all later ones.
    set_timeout(fd, SO_RCVTIMEO);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // a failed read or the time-out: the whole connection is dropped
        // The peer's close marks the end of the text, and nothing is parsed before it. A client
        // that keeps its end open runs into the time-out and its lines are dropped.
        if (n == 0) break;
        text.append(buffer, std::size_t(n));
        // Exactly 65536 bytes still pass; one more discards the whole connection, including lines
        // already complete.
        if (text.size() > max_connection_bytes) return;
    }
    // Checked over the whole text, so one bad byte drops every line of the connection.
    if (!is_valid_utf8(text)) return;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto link = parse(line)) sender.send(std::move(*link));
        // A last line without a line feed has been parsed by now; a text ending in one leaves
        // `rest` empty and ends the loop.
        if (newline == std::string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
}

void listen(int listening_fd, LinkSender sender) {
    for (;;) {
        const int fd = ::accept4(listening_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An error such as running out of descriptors can persist, and the pause keeps the
            // loop from spinning on it.
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        serve_connection(fd, sender);
        ::close(fd);
    }
}

bool start_listener(LinkSender sender, const std::filesystem::path& path) {
    constexpr std::string_view action = "listen for links from other launches";
    sockaddr_un address{};
    if (!fill_address(path, address)) {
        report::report_failure(action, "the socket path is too long: " + path.string());
        return false;
    }
    // A socket file that nobody answers on is left by an instance that ended; one that
    // answers belongs to a running instance and is kept.
    struct stat info {};
    // Only a socket is ever removed. Any other file at the path stays, and bind then fails and is
    // reported.
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe >= 0) {
            const bool answered =
                ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            // Saved at once, because close may change errno.
            const int connect_error = errno;
            ::close(probe);
            // Only a refused connection shows that nobody listens; after any other error the file
            // is kept.
            if (!answered && connect_error == ECONNREFUSED) ::unlink(path.c_str());
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        report::report_failure(action, report::last_os_error());
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        // Taken before close, which may overwrite the error.
        const auto error = report::last_os_error();
        ::close(fd);
        report::report_failure(action, error);
        return false;
    }
    // Only the user may connect; the peer check in serve_connection holds either way.
    ::chmod(path.c_str(), 0600);
    // The thread takes over the descriptor and its own sender, which keeps the channel alive;
    // listen never returns, so neither is given back.
    std::thread(listen, fd, std::move(sender)).detach();
    return true;
}

bool start_listener(LinkSender sender) {
    const auto path = socket_path();
    if (!path) {
        report::report_failure("listen for links from other launches",
                               "no private folder for the instance socket");
        return false;
    }
    return start_listener(std::move(sender), *path);
}

void on_open_urls(const LinkSender& sender, const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        // A URL that is no link is skipped, and the others are still sent in their order.
        if (auto link = parse(url)) sender.send(std::move(*link));
    }
}

}  // namespace deep_link
