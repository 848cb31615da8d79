#pragma once

// Deep links and the single-instance socket.
//
// A deep link names a place in the program: a board, a task or an invitation. Links arrive as
// the first command-line argument, from the desktop (URLs of the "vuro" scheme), and from later
// launches over the instance socket. All of them reach the root view through the link channel.
//
//   auto [sender, receiver] = deep_link::make_link_channel();
//   deep_link::start_listener(sender);                  // first instance: serve later launches
//   receiver.set_notify(root, [&] { while (auto link = receiver.try_receive()) open(*link); });

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QObject;

namespace deep_link {

struct Board {
    std::string project;
    bool operator==(const Board&) const = default;
};
struct Task {
    std::string project;
    std::string task;
    bool operator==(const Task&) const = default;
};
struct Invite {
    std::string token;
    bool operator==(const Invite&) const = default;
};

// One parsed link: DeepLink::Board, DeepLink::Task or DeepLink::Invite. Fields are path
// segments exactly as they stood in the text (no percent-decoding).
struct DeepLink {
    using Board = deep_link::Board;
    using Task = deep_link::Task;
    using Invite = deep_link::Invite;
    std::variant<Board, Task, Invite> value;
    bool operator==(const DeepLink&) const = default;
};

// The link in a text, or nothing: "vuro:" links (with an optional url= or path= query key),
// http(s) addresses of any host, "/p/…" paths and bare "p/…" paths. Routes: invite/<token>,
// p/<slug>, p/<slug>/board, p/<slug>/tasks/<task>. Text that is not valid UTF-8, and "." or
// ".." segments (which would leave the route once put into a URL), give no link.
std::optional<DeepLink> parse(std::string_view text);

// ---- The link channel: unbounded, never blocks, many senders, one receiver.

class LinkChannel;

class LinkSender {
public:
    // Sending into a channel whose receiver is gone drops the link.
    void send(DeepLink link) const;

private:
    friend std::pair<LinkSender, class LinkReceiver> make_link_channel();
    std::shared_ptr<LinkChannel> channel_;
};

class LinkReceiver {
public:
    LinkReceiver(LinkReceiver&&) noexcept = default;
    LinkReceiver& operator=(LinkReceiver&&) noexcept = default;
    ~LinkReceiver();

    // The oldest link not yet taken.
    std::optional<DeepLink> try_receive();
    // `notify` runs on `context`'s thread (queued) after each send; while a notify is pending
    // further sends do not queue another. Links already waiting trigger one notify at once.
    void set_notify(QObject* context, std::function<void()> notify);

private:
    friend std::pair<LinkSender, LinkReceiver> make_link_channel();
    LinkReceiver() = default;
    std::shared_ptr<LinkChannel> channel_;
};

std::pair<LinkSender, LinkReceiver> make_link_channel();

// ---- The instance socket.

// "vuro-desktop.sock" in XDG_RUNTIME_DIR when it is an absolute path; otherwise in a folder
// "vuro-<uid>" of mode 0700 owned by the user under the temporary directory (TMPDIR, else /tmp).
// Nothing when that folder cannot be made private.
std::optional<std::filesystem::path> socket_path();

// A connected stream socket to `path` with a 1-second send time-out, or -1.
int connect_socket(const std::filesystem::path& path);

// The client side of a second launch: writes the text and a line feed. True when a running
// instance took every byte.
bool forward_to_running_instance(std::string_view text);
bool forward_to_running_instance(std::string_view text, const std::filesystem::path& path);

// Binds the listening socket (replacing a stale socket file, never a live instance's) and
// serves it from a detached thread. A bind failure is reported as "listen for links from
// other launches"; the program then runs without a listener. Returns whether it listens.
bool start_listener(LinkSender sender);
bool start_listener(LinkSender sender, const std::filesystem::path& path);

// The body of the listener thread: serves one connection at a time, forever.
[[noreturn]] void listen(int listening_fd, LinkSender sender);

// Serves one accepted connection: only the same user; at most 64 KiB; each non-empty line of
// valid UTF-8 text that parses as a link is sent, in order.
void serve_connection(int fd, const LinkSender& sender);

// The most that one connection may send.
inline constexpr std::size_t max_connection_bytes = 64 * 1024;

// The platform callback for URLs that the desktop opens with this program.
void on_open_urls(const LinkSender& sender, const std::vector<std::string>& urls);

// Whether the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace deep_link
