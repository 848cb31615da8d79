// The cache's table over real downloads: answers from disk, joined downloads, failures kept
// until clear, downloads that run across a clear, originals forgotten on failure, trims after
// downloads, no folder at all, and downloads that stop with the cache.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "attachment_cache/mod.h"
#include "support/http_server.h"
#include "support/wait.h"

using attachment_cache::AttachmentCache;
using attachment_cache::AttachmentVariant;
using attachment_cache::Failed;
using attachment_cache::Loading;
using attachment_cache::Ready;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
namespace fs = std::filesystem;

namespace {

// Members are built in declaration order, so root can read the path of dir. The folders under dir
// are not made here, which lets a test check that root itself appears or stays away. The callbacks
// handed out by services() point back into this object, so each test declares it before the cache
// and the cache is destroyed first.
struct Fixture {
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString() + "/vuro/attachments"};
    std::vector<std::string> reports;
    std::uint32_t limit_gb = 15;
    HttpServer server;

    // The callbacks read limit_gb and the server's address when they are called, so a test may
    // change limit_gb after the cache is built and the next trim sees it. Without a folder,
    // s.folder keeps its default.
    AttachmentCache::Services services(bool with_folder = true) {
        AttachmentCache::Services s;
        if (with_folder) s.folder = root;
        s.token = [] { return std::optional<std::string>("tok"); };
        s.limit_gb = [this] { return limit_gb; };
        s.api_base = [this] { return server.origin_std() + "/api/v1"; };
        // Joins action and error into one line, so a test can check the prefix, as with "keep an
        // attachment: ", and leave the error text open.
        s.report = [this](std::string_view action, const std::string& error) {
            reports.push_back(std::string(action) + ": " + error);
        };
        return s;
    }

    // The original's address lies below api_base, the preview's on the same server but outside
    // /api/v1. The argument id has been moved from by the time the addresses are built, so they
    // read a.id.
    sdk::TaskAttachment attachment(std::string id = "7", std::string file_name = "report.pdf") {
        sdk::TaskAttachment a;
        a.id = std::move(id);
        a.filename = std::move(file_name);
        a.url = server.origin_std() + "/api/v1/attachments/" + a.id;
        a.preview_url = server.origin_std() + "/preview/" + a.id;
        return a;
    }
};

// Makes the parent folders first, because an ofstream does not create them. A size of 0 leaves an
// empty file.
void write_file(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Originals redirect to storage; everything else answers with its path.
Reply serve(const RecordedRequest& request) {
    // The prefix is 20 characters long and the cut is at 19, so the last slash stays:
    // "/api/v1/attachments/7" redirects to "/storage/7". One original therefore costs two
    // requests, the lookup and the fetch.
    if (request.path.startsWith("/api/v1/attachments/"))
        return Reply::empty(302).with_header("Location", "/storage" + request.path.mid(19));
    // The body names the path asked for, so the stored bytes show which address they came from,
    // for example "bytes of /storage/7".
    return Reply::text(200, "bytes of " + request.path);
}

// A file that cannot be opened reads as an empty string, so a comparison with the expected bytes
// fails instead of throwing.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// One answer sent in two halves: the headers and the first half at once, the rest when the test
// lets it go, so that a download is caught with its temporary file half written.
class HeldAnswer {
public:
    // The socket listens before the thread starts, so url() is good as soon as the constructor
    // returns, and a client that connects before accept() waits in the backlog.
    HeldAnswer(std::string first, std::string rest) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, which lets bind() choose a free one; getsockname() then writes the
        // chosen port back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The calls run from left to right and stop at the first failure. ADD_FAILURE marks the
        // test as failed but does not return, so the thread below is started all the same.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(address.sin_port);
        // The future is taken here, on the constructing thread, before release() can be called. A
        // promise hands out its future once, so the thread owns it from now on.
        thread_ = std::thread([this, first = std::move(first), rest = std::move(rest), go = go_.get_future()] {
            const int connection = ::accept(listener_, nullptr, nullptr);
            // Without a client, accept() fails once the destructor shuts the listener down, and
            // the thread ends here.
            if (connection < 0) return;
            std::string request;
            char buffer[4096];
            // The search covers everything read so far, so a blank line split over two reads is
            // still found. A closed or failed connection ends the loop too.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(connection, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, std::size_t(got));
            }
            // Content-Length counts both halves, so the client knows after the first one that the
            // body is incomplete and keeps waiting. With two halves of 300 KiB it announces 614400
            // bytes.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(first.size() + rest.size()) +
                                     "\r\nConnection: close\r\n\r\n" + first;
            (void)!::write(connection, head.data(), head.size());
            // Blocks until release(), and passes at once if that has already happened.
            go.wait();
            (void)!::write(connection, rest.data(), rest.size());
            ::close(connection);
        });
    }
    // The order matters: release() frees a thread waiting for the second half, shutdown() wakes
    // one still in accept(), and the join then cannot hang on either. The listener is closed after
    // the join, so its number cannot be reused while the thread may still pass it to accept().
    ~HeldAnswer() {
        release();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    // The path must begin with a slash, since it directly follows the port.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // A second set_value() on one promise throws. The exchange lets the first caller through
    // alone, so a test may release the answer and the destructor may do so again.
    void release() {
        if (!released_.exchange(true)) go_.set_value();
    }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::promise<void> go_;
    std::atomic<bool> released_{false};
    std::thread thread_;
};

}  // namespace

// Attachment 7 has four bytes on disk and is answered within the call, which also leaves a Ready
// entry. Attachment 8 has an empty file, which counts as missing: the call returns nothing, the
// entry is Loading, and the path is there once the download has ended.
TEST(AttachmentCache, AFileOnDiskIsServedWithoutARequestAndAnEmptyOneIsFetchedAgain) {
    Fixture f;
    f.server.set_handler(serve);
    AttachmentCache cache(f.services());
    write_file(f.root / "7" / "preview", 4);
    write_file(f.root / "8" / "preview", 0);
    EXPECT_EQ(cache.path(f.attachment("7"), AttachmentVariant::Preview), (f.root / "7" / "preview").string());
    EXPECT_EQ(cache.entry("7", AttachmentVariant::Preview), attachment_cache::CacheEntry(Ready{f.root / "7" / "preview"}));

    // Counting starts after attachment 7 was answered, so the single change awaited below belongs
    // to the download for 8.
    QSignalSpy changed(&cache, &AttachmentCache::changed);
    EXPECT_FALSE(cache.path(f.attachment("8"), AttachmentVariant::Preview));
    EXPECT_EQ(cache.entry("8", AttachmentVariant::Preview), attachment_cache::CacheEntry(Loading{}));
    ASSERT_TRUE(test_support::wait_until([&] { return changed.count() == 1; }));
    EXPECT_EQ(cache.path(f.attachment("8"), AttachmentVariant::Preview), (f.root / "8" / "preview").string());
    // The one request is for attachment 8; the answers for 7 sent none.
    EXPECT_EQ(f.server.request_count(), 1);
}

// ensure_original() on a stored file renews its modification time and returns its path. It adds no
// entry to the table, unlike path() in the test above, which leaves a Ready one.
TEST(AttachmentCache, AnOriginalOnDiskIsTouchedOnEveryRequestAndLeavesTheTableAlone) {
    Fixture f;
    AttachmentCache cache(f.services());
    const fs::path original = f.root / "7" / "original-report.pdf";
    write_file(original, 9);
    // Access and modification time, in that order, both set to 1000 seconds after the epoch, so a
    // renewed time cannot be mistaken for the old one.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, original.c_str(), old, 0), 0);
    auto result = test_support::await_value(cache.ensure_original(f.attachment()));
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(*result, original.string());
    // The margin of a minute leaves room for a slow run and is still decades away from the time
    // set above.
    EXPECT_GT(fs::last_write_time(original), fs::file_time_type::clock::now() - std::chrono::minutes(1));
    EXPECT_FALSE(cache.entry("7", AttachmentVariant::Original));
    EXPECT_EQ(f.server.request_count(), 0);
}

// Four calls for one original, two through path() and two through ensure_original(), must share
// one download, and both waiting callers must get the same path.
TEST(AttachmentCache, RequestsForARunningDownloadJoinIt) {
    Fixture f;
    f.server.set_handler([](const RecordedRequest& request) {
        Reply reply = serve(request);
        // Holding back the storage answer keeps the download running while all four calls are
        // made. The lookup is answered without delay.
        if (request.path.startsWith("/storage")) reply.after(std::chrono::milliseconds(300));
        return reply;
    });
    AttachmentCache cache(f.services());
    const auto attachment = f.attachment();
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Original));
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Original));
    // These join the download that the first path() call began; path() itself does not hand out a
    // result to wait for.
    auto first = cache.ensure_original(attachment);
    auto second = cache.ensure_original(attachment);
    const auto path = test_support::await_value(std::move(first));
    const auto again = test_support::await_value(std::move(second));
    ASSERT_TRUE(path) << path.error().to_string();
    ASSERT_TRUE(again);
    EXPECT_EQ(*path, (f.root / "7" / "original-report.pdf").string());
    EXPECT_EQ(*again, *path);
    EXPECT_EQ(f.server.request_count(), 2);  // one lookup, one fetch
    // With the download done, path() answers directly from what was stored.
    EXPECT_EQ(cache.path(attachment, AttachmentVariant::Original), *path);
}

// A failed picture leaves a Failed entry and one report. Asking again sends nothing until clear()
// empties the table, after which the same attachment is downloaded normally.
TEST(AttachmentCache, AFailedPictureStaysFailedUntilClear) {
    Fixture f;
    f.server.set_handler([](const RecordedRequest&) { return Reply::text(404, "gone"); });
    AttachmentCache cache(f.services());
    QSignalSpy changed(&cache, &AttachmentCache::changed);
    const auto attachment = f.attachment();
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Preview));
    ASSERT_TRUE(test_support::wait_until([&] { return changed.count() == 1; }));
    EXPECT_EQ(cache.entry("7", AttachmentVariant::Preview), attachment_cache::CacheEntry(Failed{}));
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_TRUE(f.reports[0].starts_with("keep an attachment: ")) << f.reports[0];
    // The Failed entry answers this call: no path, and the request count stays at one.
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Preview));
    EXPECT_EQ(f.server.request_count(), 1);
    EXPECT_FALSE(fs::exists(f.root));  // no folder for a bad answer

    f.server.set_handler(serve);
    // The folder was never made, yet clear() succeeds; a missing folder counts as cleared.
    ASSERT_TRUE(test_support::await_value(cache.clear()));
    EXPECT_EQ(changed.count(), 2);  // the folder is gone: ask again
    EXPECT_EQ(test_support::await_value(cache.measure()), 0u);
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Preview));
    // The third change is the new download's end, after the failure and the clear.
    ASSERT_TRUE(test_support::wait_until([&] { return changed.count() == 3; }));
    EXPECT_TRUE(cache.path(attachment, AttachmentVariant::Preview));
    EXPECT_EQ(f.server.request_count(), 2);
}

// A download caught half written by a clear: the clear removes the folder with its temporary
// file, and the download still ends with its whole file in the folder made afresh and its result
// in the emptied table.
TEST(AttachmentCache, ADownloadRunningAcrossAClearLandsInANewFolderAndIsRecorded) {
    Fixture f;
    // The halves use different letters, so a file with one half missing, repeated or swapped
    // cannot equal first + rest.
    const std::string first(300 * 1024, 'a');
    const std::string rest(300 * 1024, 'b');
    // Declared before the cache, so the cache is destroyed first. If an assertion ends the test
    // early, the destructor still lets the thread finish.
    HeldAnswer answer(first, rest);
    AttachmentCache cache(f.services());
    QSignalSpy changed(&cache, &AttachmentCache::changed);
    // A stored file of another attachment: the clear must remove it, and nothing may bring it back
    // with the new folder.
    write_file(f.root / "8" / "preview", 3);
    auto attachment = f.attachment();
    // The preview comes from the held answer, not from the fixture's server.
    attachment.preview_url = answer.url("/preview/7");
    const fs::path preview = f.root / "7" / "preview";
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Preview));
    // The temporary file shows that the download has begun writing, so the clear below really
    // meets it halfway.
    ASSERT_TRUE(test_support::wait_until([&] { return fs::exists(f.root / "7" / "preview.part"); }));

    ASSERT_TRUE(test_support::await_value(cache.clear()));
    EXPECT_FALSE(fs::exists(f.root));
    // The clear empties the table even of a download that is still running; its entry returns when
    // it ends.
    EXPECT_FALSE(cache.entry("7", AttachmentVariant::Preview));
    ASSERT_EQ(changed.count(), 1);

    answer.release();
    // The clear gave the first change, the finished download gives the second.
    ASSERT_TRUE(test_support::wait_until([&] { return changed.count() == 2; }));
    EXPECT_EQ(cache.entry("7", AttachmentVariant::Preview), attachment_cache::CacheEntry(Ready{preview}));
    EXPECT_EQ(cache.path(attachment, AttachmentVariant::Preview), preview.string());
    EXPECT_EQ(read_file(preview.string()), first + rest);
    EXPECT_FALSE(fs::exists(f.root / "7" / "preview.part"));
    EXPECT_FALSE(fs::exists(f.root / "8"));
    // The message after << is evaluated when the check fails, and then reports is not empty, so
    // front() has an element to return.
    EXPECT_TRUE(f.reports.empty()) << f.reports.front();
}

// Requests made while a clear runs: a file still on disk is about to go, so it is downloaded
// afresh; downloads begun before the clear keep their results, the original's caller gets its
// path in the new folder. Which of the removal and the answers comes first does not matter.
TEST(AttachmentCache, RequestsDuringAClearDownloadAfreshAndEarlierDownloadsKeepTheirResults) {
    Fixture f;
    f.server.set_handler([](const RecordedRequest& request) {
        Reply reply = serve(request);
        // The delay keeps both downloads of attachment 7 open when the clear starts. The lookup
        // and the picture for 9 are answered at once.
        if (request.path == "/preview/7" || request.path == "/storage/7") reply.after(std::chrono::milliseconds(200));
        return reply;
    });
    AttachmentCache cache(f.services());
    write_file(f.root / "9" / "preview", 4);
    const auto attachment = f.attachment();
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Preview));
    auto original = cache.ensure_original(attachment);
    ASSERT_TRUE(f.server.wait_for_requests(3));  // the picture, the original's lookup and fetch

    // Not awaited yet, so the next two calls fall into the running clear.
    auto clearing = cache.clear();
    // The file for 9 may still be on disk at this point, but returning its path would hand out a
    // file about to be removed.
    EXPECT_FALSE(cache.path(f.attachment("9"), AttachmentVariant::Preview));
    EXPECT_FALSE(cache.path(attachment, AttachmentVariant::Preview));  // joins the running one
    ASSERT_TRUE(test_support::await_value(std::move(clearing)));
    // The fourth request is the new fetch of picture 9. The call for 7 adds none, because it
    // joined the running download.
    ASSERT_TRUE(f.server.wait_for_requests(4));
    EXPECT_EQ(f.server.count("GET", "/preview/9"), 1);

    // Each poll stores its answer here, so the path that ended the wait is still at hand for
    // reading the file.
    std::optional<std::string> fresh;
    ASSERT_TRUE(test_support::wait_until(
        [&] { return (fresh = cache.path(f.attachment("9"), AttachmentVariant::Preview)).has_value(); }));
    EXPECT_EQ(read_file(*fresh), "bytes of /preview/9");
    std::optional<std::string> picture;
    ASSERT_TRUE(test_support::wait_until(
        [&] { return (picture = cache.path(attachment, AttachmentVariant::Preview)).has_value(); }));
    EXPECT_EQ(*picture, (f.root / "7" / "preview").string());
    EXPECT_EQ(read_file(*picture), "bytes of /preview/7");

    const auto kept = test_support::await_value(std::move(original));
    ASSERT_TRUE(kept) << kept.error().to_string();
    EXPECT_EQ(*kept, (f.root / "7" / "original-report.pdf").string());
    EXPECT_EQ(read_file(*kept), "bytes of /storage/7");
    // Three requests from before the clear and one from during it: neither the clear nor the
    // polling started a download again.
    EXPECT_EQ(f.server.request_count(), 4);
    EXPECT_TRUE(f.reports.empty());
}

// In contrast to a picture, a failed original leaves no Failed entry and no report. The error goes
// to the waiting caller, and the next call tries again without a clear.
TEST(AttachmentCache, AFailedOriginalIsForgottenAndGoesToTheCaller) {
    Fixture f;
    f.server.set_handler([](const RecordedRequest&) { return Reply::text(404, "gone"); });
    AttachmentCache cache(f.services());
    auto result = test_support::await_value(cache.ensure_original(f.attachment()));
    ASSERT_FALSE(result);
    EXPECT_FALSE(cache.entry("7", AttachmentVariant::Original));
    EXPECT_TRUE(f.reports.empty());
    f.server.set_handler(serve);
    auto retried = test_support::await_value(cache.ensure_original(f.attachment()));
    EXPECT_TRUE(retried) << retried.error().to_string();
}

// Without a folder, calls that need one fail with "no cache folder", while measure() and
// trim_now() answer zero. path() leaves no entry behind, neither Loading nor Failed, and no call
// reaches the server.
TEST(AttachmentCache, WithoutAFolderNothingIsKept) {
    Fixture f;
    AttachmentCache cache(f.services(false));
    EXPECT_FALSE(cache.path(f.attachment(), AttachmentVariant::Preview));
    EXPECT_FALSE(cache.entry("7", AttachmentVariant::Preview));
    auto original = test_support::await_value(cache.ensure_original(f.attachment()));
    ASSERT_FALSE(original);
    EXPECT_EQ(original.error().to_string(), "no cache folder");
    auto cleared = test_support::await_value(cache.clear());
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().to_string(), "no cache folder");
    EXPECT_EQ(test_support::await_value(cache.measure()), 0u);
    EXPECT_EQ(test_support::await_value(cache.trim_now()), 0u);
    EXPECT_EQ(f.server.request_count(), 0);
}

// First a limit of zero, which switches trimming off instead of emptying the folder, then a limit
// of one that the folder exceeds. The trim must drop the entry of the removed file and keep the
// other.
TEST(AttachmentCache, TrimDropsReadyEntriesWhoseFileWentAndALimitOfZeroKeepsAll) {
    Fixture f;
    AttachmentCache cache(f.services());
    write_file(f.root / "7" / "preview", 4);
    // Puts a Ready entry for 7 into the table, which the last check expects to outlive both trims.
    ASSERT_TRUE(cache.path(f.attachment("7"), AttachmentVariant::Preview));
    f.limit_gb = 0;
    EXPECT_EQ(test_support::await_value(cache.trim_now()), 0u);
    EXPECT_TRUE(fs::exists(f.root / "7" / "preview"));

    // A limit of one unit over a folder that holds more: the sparse file is 1 GiB and a byte.
    f.limit_gb = 1;
    const fs::path big = f.root / "8" / "original-big.bin";
    fs::create_directories(big.parent_path());
    std::ofstream(big, std::ios::binary).close();
    // Extending an empty file leaves a hole, so the test needs hardly any disk space although the
    // file's size reads 1073741825 bytes.
    fs::resize_file(big, (std::uint64_t(1) << 30) + 1);
    ASSERT_TRUE(cache.path(f.attachment("8", "big.bin"), AttachmentVariant::Original));
    // Set back after the request above, so the large file is the older of the two and goes first.
    // Removing it leaves four bytes, well within the limit, so the preview stays.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, big.c_str(), old, 0), 0);
    EXPECT_EQ(test_support::await_value(cache.trim_now()), (std::uint64_t(1) << 30) + 1);
    EXPECT_FALSE(cache.entry("8", AttachmentVariant::Original));
    EXPECT_TRUE(cache.entry("7", AttachmentVariant::Preview));
}

// Destroying the cache in the middle of a download must still complete the caller's pending
// result, with an error, and leave no file under the final name.
TEST(AttachmentCache, ADownloadStopsWithTheCache) {
    Fixture f;
    f.server.set_handler([](const RecordedRequest& request) {
        if (request.path.startsWith("/storage")) return Reply::hang();
        return serve(request);
    });
    // Held by pointer so that the test can destroy the cache while the pending result lives on.
    auto cache = std::make_unique<AttachmentCache>(f.services());
    auto pending = cache->ensure_original(f.attachment());
    // The second request is the fetch from storage, so the download is past its lookup and stuck
    // in the hanging answer.
    ASSERT_TRUE(f.server.wait_for_requests(2));
    cache.reset();
    // The wait has its own limit of ten seconds, so a result that is never completed fails the
    // test.
    auto result = test_support::await_value(std::move(pending), std::chrono::seconds(10));
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(f.root / "7" / "original-report.pdf"));
}
