/*
 * Checks how link texts become DeepLink values and how a second launch passes its text to the
 * instance already running. The parser is covered by a table; the channel and the Unix socket are
 * tested with real objects. On the socket path, forward_to_running_instance writes to a listener,
 * which parses the lines and sends the links into a channel whose receiver the test polls. The
 * socket tests share a fixture that gives each one a fresh directory, and the last test checks
 * where the socket is placed.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "deep_link.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using deep_link::DeepLink;

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct ParseCase {
    const char* name;
    std::string text;
    std::optional<DeepLink> expected;
};

DeepLink board(std::string p) { return DeepLink{DeepLink::Board{std::move(p)}}; }
DeepLink task(std::string p, std::string t) { return DeepLink{DeepLink::Task{std::move(p), std::move(t)}}; }
DeepLink invite(std::string t) { return DeepLink{DeepLink::Invite{std::move(t)}}; }

class DeepLinkParse : public testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(DeepLinkParse, FollowsTheGrammar) {
    const auto& c = GetParam();
    EXPECT_EQ(deep_link::parse(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeepLinkParse,
    testing::Values(
        ParseCase{"scheme_task", "vuro://p/acme/tasks/42", task("acme", "42")},
        ParseCase{"scheme_no_slashes", "vuro:p/acme", board("acme")},
        ParseCase{"scheme_three_slashes", "vuro:///p/acme/", board("acme")},
        ParseCase{"query_path", "vuro://open?path=/p/acme/board", board("acme")},
        ParseCase{"query_url", "vuro://open?url=/p/acme/board", board("acme")},
        ParseCase{"query_first_key_wins", "vuro://open?x&foo=1&path=/invite/t&url=/p/b", invite("t")},
        ParseCase{"query_other_key", "vuro://open?foo=1", std::nullopt},
        ParseCase{"query_whole_address", "vuro://open?url=https://x.example/p/acme", std::nullopt},
        ParseCase{"query_not_decoded", "vuro://x?path=%2Fp%2Facme", std::nullopt},
        ParseCase{"https_invite", "https://any.host/invite/abc?x=1#top", invite("abc")},
        ParseCase{"http_board", "http://h:8080/p/acme/board", board("acme")},
        ParseCase{"https_nothing_after_host", "https://any.host", std::nullopt},
        ParseCase{"white_space_and_empty_segments", "  /p/acme//tasks/7/ ", task("acme", "7")},
        ParseCase{"unicode_white_space", "\u3000\u00a0/p/acme\u2029", board("acme")},
        ParseCase{"bare_path", "p/acme/board", board("acme")},
        ParseCase{"scheme_in_capitals", "VURO://p/acme", std::nullopt},
        ParseCase{"capital_route", "/P/acme", std::nullopt},
        ParseCase{"percent_kept", "/p/a%20b", board("a%20b")},
        ParseCase{"cyrillic_slug", "/p/проект/tasks/1", task("проект", "1")},
        ParseCase{"too_many_segments", "/p/acme/tasks/1/x", std::nullopt},
        ParseCase{"wrong_word", "/p/acme/list", std::nullopt},
        ParseCase{"empty", "", std::nullopt},
        ParseCase{"only_space", "   ", std::nullopt},
        ParseCase{"dot_dot_slug", "/p/../board", std::nullopt},
        ParseCase{"dot_task", "/p/acme/tasks/.", std::nullopt},
        ParseCase{"invalid_utf8", std::string("/p/a\xff"), std::nullopt},
        ParseCase{"overlong_utf8", std::string("/p/\xc0\xaf"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkChannel, DeliversInOrderAndDropsAfterTheReceiverIsGone) {
    auto [sender, receiver] = deep_link::make_link_channel();
    deep_link::on_open_urls(sender, {"vuro://p/a", "not a link at all", "/invite/t"});
    EXPECT_EQ(receiver.try_receive(), board("a"));
    EXPECT_EQ(receiver.try_receive(), invite("t"));
    // The text that is no link leaves nothing behind, not even an empty entry between its
    // neighbours.
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
    {
        // Moving the receiver into a local ends its life at the closing brace, while the sender
        // lives on.
        auto gone = std::move(receiver);
    }
    sender.send(board("late"));  // must not crash or block
}

namespace {

// The process id and test name in the path keep tests that run at the same time from sharing a
// socket.
class InstanceSocket : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vuro-sock-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "vuro-desktop.sock";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Polls until count links have arrived or the time is up, then returns what it has, so a
    // timeout shows as a list that is too short. It stops at count and does not look for further
    // links.
    static std::vector<DeepLink> collect(deep_link::LinkReceiver& receiver, std::size_t count,
                                         std::chrono::milliseconds timeout = 3s) {
        std::vector<DeepLink> links;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (links.size() < count && std::chrono::steady_clock::now() < end) {
            if (auto link = receiver.try_receive()) links.push_back(*link);
            else std::this_thread::sleep_for(5ms);
        }
        return links;
    }

    // Writes raw bytes, bypassing forward_to_running_instance, so that tests can send streams a
    // normal launch would not. The pause keeps the connection open after the last byte, which
    // delays the end of the stream for the listener.
    void send_raw(std::string_view bytes, std::chrono::milliseconds pause_before_close = 0ms) {
        const int fd = deep_link::connect_socket(path_);
        ASSERT_GE(fd, 0);
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the whole test program. A send may also take only part of the
            // bytes, hence the loop.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // the listener may close early on an oversized stream
            sent += std::size_t(n);
        }
        std::this_thread::sleep_for(pause_before_close);
        ::close(fd);
    }

    fs::path dir_;
    fs::path path_;
};

}  // namespace

TEST_F(InstanceSocket, SecondLaunchHandsItsTextToTheListener) {
    auto [sender, receiver] = deep_link::make_link_channel();
    EXPECT_FALSE(deep_link::forward_to_running_instance("/p/acme", path_)) << "nobody listens yet";
    ASSERT_TRUE(deep_link::start_listener(sender, path_));
    struct stat info {};
    ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(deep_link::forward_to_running_instance("vuro://p/acme/tasks/9", path_));
    EXPECT_EQ(collect(receiver, 1), std::vector<DeepLink>{task("acme", "9")});
}

TEST_F(InstanceSocket, ServesLinesInOrderAndDropsBadConnections) {
    auto [sender, receiver] = deep_link::make_link_channel();
    ASSERT_TRUE(deep_link::start_listener(sender, path_));
    // Gives two links, a and b: the blank lines and the text that is no link are skipped one by
    // one, and the carriage return before the last newline is trimmed.
    send_raw("/p/a\n\n  \nnot-a-link\n/p/b\r\n");
    send_raw(std::string("/p/bad\n/p/\xff\xfe\n"));                      // not UTF-8: all dropped
    // The newlines alone fill the cap and the last line goes 7 bytes over it. The link in it must
    // not arrive.
    send_raw(std::string(deep_link::max_connection_bytes, '\n') + "/p/big\n");  // over the cap
    // The line itself is complete, yet it is dropped, so a connection's links must not be passed
    // on before the connection has ended properly.
    send_raw("/p/late\n", 1300ms);                                         // silent too long
    // The last line needs no newline; the end of the stream closes it.
    send_raw("/invite/last");
    // Links arrive in order, so one leaked from a dropped connection would take the place of
    // "last" and fail the comparison. The longer limit leaves room for the silent connection.
    EXPECT_EQ(collect(receiver, 3, 6s), (std::vector<DeepLink>{board("a"), board("b"), invite("last")}));
}

TEST_F(InstanceSocket, StaleSocketIsReplacedButALiveOneIsKept) {
    {
        // A socket file left by an instance that ended: bound, then closed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        // bind creates the socket file and closing the descriptor does not remove it. That leaves
        // a path that exists but refuses connections.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // The file exists but nobody answers, which must count as no running instance.
    EXPECT_FALSE(deep_link::forward_to_running_instance("/p/x", path_));
    auto [first_sender, first] = deep_link::make_link_channel();
    ASSERT_TRUE(deep_link::start_listener(first_sender, path_));

    auto [second_sender, second] = deep_link::make_link_channel();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(deep_link::start_listener(second_sender, path_));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix, so the reason after the colon may vary.
    EXPECT_EQ(err.rfind("listen for links from other launches: ", 0), 0u) << err;

    // The refused second listener must not have removed or replaced the socket on its way out.
    EXPECT_TRUE(deep_link::forward_to_running_instance("/p/still-first", path_));
    EXPECT_EQ(collect(first, 1), std::vector<DeepLink>{board("still-first")});
}

TEST_F(InstanceSocket, OnlyTheSameUserIsServed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    // A listening socket that anyone may reach, served by hand with serve_connection.
    ::chmod(dir_.c_str(), 0777);
    // Directory and socket are opened to everyone below, so file permissions cannot keep the other
    // user out and the decision falls to serve_connection.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(path_.c_str(), 0777);
    // Listening starts before the fork, so a child's connection waits in the queue even if it
    // comes ahead of accept.
    ASSERT_EQ(::listen(listener, 4), 0);
    auto [sender, receiver] = deep_link::make_link_channel();
    // The other user goes first. If its link were served, it would be the first one received and
    // the check for "same" would fail.
    for (const uid_t uid : {uid_t(65534), ::geteuid()}) {
        // The child reports through its exit code: 0 for forwarded, 4 for not forwarded, 3 when it
        // could not change user. It leaves by _exit so that the parent's exit handlers and
        // buffered output do not run twice.
        const pid_t child = ::fork();
        if (child == 0) {
            if (uid != ::geteuid() && ::setuid(uid) != 0) ::_exit(3);
            ::_exit(deep_link::forward_to_running_instance(uid == 0 ? "/p/same" : "/p/other", path_) ? 0 : 4);
        }
        const int fd = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        deep_link::serve_connection(fd, sender);
        ::close(fd);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The other user may see its connection closed before its write ends: only the
        // same user's launch must succeed.
        if (uid == ::geteuid()) { EXPECT_EQ(WEXITSTATUS(status), 0); }
        else { EXPECT_NE(WEXITSTATUS(status), 3) << "the child could not become another user"; }
    }
    ::close(listener);
    EXPECT_EQ(receiver.try_receive(), board("same"));
    EXPECT_EQ(receiver.try_receive(), std::nullopt) << "the other user's link was served";
}

TEST_F(InstanceSocket, PathIsPrivateWithoutARuntimeDirectory) {
    const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string runtime = saved_runtime ? saved_runtime : "";
    const char* saved_tmp = std::getenv("TMPDIR");
    const std::string tmp = saved_tmp ? saved_tmp : "";

    ::setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    EXPECT_EQ(deep_link::socket_path(), fs::path("/run/user/77/vuro-desktop.sock"));

    ::setenv("TMPDIR", dir_.c_str(), 1);
    const fs::path own = dir_ / ("vuro-" + std::to_string(::geteuid()));
    // Made in advance with the wider mode 0755, so the test shows that socket_path() tightens an
    // existing directory to 0700.
    fs::create_directories(own);
    ::chmod(own.c_str(), 0755);
    // An empty variable must count the same as one that is not set.
    for (const bool unset : {false, true}) {
        if (unset) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", "", 1);
        EXPECT_EQ(deep_link::socket_path(), own / "vuro-desktop.sock");
        struct stat info {};
        ASSERT_EQ(::lstat(own.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // A symbolic link in its place is not trusted.
    fs::remove_all(own);
    // The link leads to a real directory of the same user, and still no path is returned: the
    // entry itself has to be a directory.
    fs::create_directory_symlink(dir_, own);
    EXPECT_EQ(deep_link::socket_path(), std::nullopt);

    // No else branch is needed here: the last pass of the loop has already unset the variable.
    if (saved_runtime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (saved_tmp) ::setenv("TMPDIR", tmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
}
