// A saved copy whose close fails is no copy. The system's close is stood in for in this test
// program by one that closes the file and, for the one file named here, reports EIO as a
// network file system does when it could not write the data back.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "task/viewer/fetch.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> armed{false};
std::mutex failing_mutex;
std::string failing_path;  // the file whose close fails while armed
std::atomic<int> failed_closes{0};

std::string path_of(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// Fails the close of that file until disarmed.
struct FailingClose {
    explicit FailingClose(const fs::path& path) {
        std::lock_guard lock(failing_mutex);
        failing_path = path.string();
        armed = true;
    }
    ~FailingClose() { armed = false; }
};

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Every close of this program goes through here (Qt's file engine calls close(2) by name).
extern "C" __attribute__((visibility("default"))) int close(int fd) {
    bool fail = false;
    if (armed) {
        std::lock_guard lock(failing_mutex);
        fail = path_of(fd) == failing_path;
    }
    const long result = ::syscall(SYS_close, fd);
    if (fail && result == 0) {
        ++failed_closes;
        errno = EIO;
        return -1;
    }
    return int(result);
}

TEST(ViewerSaveCopy, ACopyWhoseCloseFailsIsReportedAndRemoved) {
    QTemporaryDir dir;
    const fs::path folder = fs::canonical(dir.path().toStdString());
    {
        std::ofstream out(folder / "source", std::ios::binary);
        out << "the bytes";
    }
    const int before = failed_closes;
    {
        FailingClose failing(folder / "notes.txt");
        auto copy = task::viewer::save_copy(folder / "source", folder, "notes.txt");
        ASSERT_FALSE(copy) << "a copy whose close failed was reported saved";
        EXPECT_EQ(copy.error().text, "copy into " + (folder / "notes.txt").string());
        ASSERT_TRUE(copy.error().cause.has_value());
        EXPECT_NE(copy.error().cause->find("Input/output error"), std::string::npos) << *copy.error().cause;
    }
    EXPECT_EQ(failed_closes - before, 1) << "the copy's own close failed, nothing else";
    EXPECT_FALSE(fs::exists(folder / "notes.txt")) << "the partial copy stays behind";

    // The next save, its close going well, takes the name that was freed.
    auto again = task::viewer::save_copy(folder / "source", folder, "notes.txt");
    ASSERT_TRUE(again) << again.error().with_cause();
    EXPECT_EQ(fs::path(*again), folder / "notes.txt");
    EXPECT_EQ(read_bytes(*again), "the bytes");
}
