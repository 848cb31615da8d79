// The cache folder's files: name cleaning and capping, the layout, touching, listing, trimming,
// measuring and removal, on a real temporary folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "attachment_cache/store.h"

namespace store = attachment_cache::store;
using attachment_cache::AttachmentVariant;
namespace fs = std::filesystem;

namespace {

// The parent folders are made as needed. The size is the number of bytes written, which the
// trimming and measuring tests add up.
void write_file(const fs::path& path, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Sets access and modification time alike. A failed ASSERT in here leaves this helper but not the
// calling test, which goes on with the file's real time.
void set_mtime(const fs::path& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Returns the access time or the modification time. If stat() fails, the check is marked as failed
// and the zeroed struct gives a time of zero.
struct timespec stat_time(const fs::path& path, bool access) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return access ? info.st_atim : info.st_mtim;
}

// Decoding replaces malformed bytes with U+FFFD, so text with a character cut in half does not
// come back unchanged from the round trip.
bool valid_utf8(const std::string& text) {
    return QString::fromUtf8(text).toUtf8() == QByteArray::fromStdString(text);
}

}  // namespace

// Separators, colons and NUL bytes each become one underscore. Dots survive as long as something
// else is in the name, so "../../etc/passwd" becomes ".._.._etc_passwd"; an empty or dots-only
// name becomes "file".
TEST(Store, CleanNameReplacesSeparatorsAndNamesDotOnlyInputFile) {
    const struct {
        // A std::string with an explicit length, because a plain literal would end at the NUL: all
        // eight bytes of that case have to reach clean_name().
        std::string input;
        std::string expected;
    } cases[] = {
        {"a/b:c\\d", "a_b_c_d"},
        {std::string("nul\0here", 8), "nul_here"},
        {"", "file"},
        {".", "file"},
        {"..", "file"},
        {"...", "file"},
        {".bashrc", ".bashrc"},
        {"archive.tar.gz", "archive.tar.gz"},
        {"фото 1.png", "фото 1.png"},
        {"../../etc/passwd", ".._.._etc_passwd"},
    };
    for (const auto& c : cases) EXPECT_EQ(store::clean_name(c.input), c.expected) << c.input;
}

// An overlong name is shortened in front of its extension, and never in the middle of a UTF-8
// character.
TEST(Store, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension) {
    const struct {
        std::string input;
        std::string extension;
    } cases[] = {
        {std::string(300, 'a') + ".pdf", ".pdf"},
        {[] {
             // The letter takes two bytes in UTF-8, so this name has 400 bytes before its
             // extension and a cut at an odd place would split a letter.
             std::string s;
             for (int i = 0; i < 200; ++i) s += "я";
             return s + ".txt";
         }(),
         ".txt"},
        {std::string(300, 'b'), ""},
        {"a." + std::string(300, 'c'), ""},  // an "extension" as long as the name is not kept whole
    };
    for (const auto& c : cases) {
        const std::string cleaned = store::clean_name(c.input);
        EXPECT_LE(cleaned.size(), store::max_name_bytes) << c.input;
        // The result may fall one byte short of the limit: when a single byte is left and the next
        // character needs two, that character is dropped.
        EXPECT_GE(cleaned.size(), store::max_name_bytes - 1) << c.input;
        EXPECT_TRUE(valid_utf8(cleaned)) << cleaned;
        if (!c.extension.empty()) {
            EXPECT_TRUE(cleaned.ends_with(c.extension)) << cleaned;
        }
    }
    // A long run of dots gives "file" too; it is not just cut to a shorter run of dots.
    EXPECT_EQ(store::clean_name(std::string(300, '.')), "file");
}

// The id and the file name are both cleaned before they join the path, so "..", separators or an
// empty id cannot lead out of the folder or drop a level. Nothing is created, so the folder need
// not exist.
TEST(Store, VariantPathsStayInsideTheAttachmentsFolder) {
    const fs::path folder = "/c/vuro/attachments";
    const struct {
        std::string id;
        AttachmentVariant variant;
        std::string file_name;
        fs::path expected;
    } cases[] = {
        {"a/b:c\\d", AttachmentVariant::Preview, "x.png", folder / "a_b_c_d" / "preview"},
        {"..", AttachmentVariant::Screen, "x.png", folder / "file" / "screen"},
        {"", AttachmentVariant::Screen, "x.png", folder / "file" / "screen"},
        {"7", AttachmentVariant::Original, "...", folder / "7" / "original-file"},
        {"7", AttachmentVariant::Original, "report.pdf", folder / "7" / "original-report.pdf"},
        {"7", AttachmentVariant::Original, "../../.bashrc", folder / "7" / "original-.._.._.bashrc"},
    };
    for (const auto& c : cases) {
        const auto path = store::variant_path(folder, c.id, c.variant, c.file_name);
        ASSERT_TRUE(path) << c.id;
        EXPECT_EQ(*path, c.expected);
    }
    // A long original name still leaves room for the temporary file's ".part".
    const auto long_one = store::variant_path(folder, "7", AttachmentVariant::Original, std::string(400, 'n') + ".mp4");
    ASSERT_TRUE(long_one);
    // The prefix "original-" and the suffix ".part" add 14 bytes to the name, so the cleaned name
    // must be cut shorter than the limit by itself allows.
    EXPECT_LE(store::partial_path(*long_one).filename().string().size(), store::max_name_bytes);
    EXPECT_TRUE(long_one->filename().string().ends_with(".mp4"));
}

// The suffix is added to the whole name and does not replace an extension. Otherwise
// "original-x.part" would be its own temporary file.
TEST(Store, TheTemporaryNameAppendsPart) {
    EXPECT_EQ(store::partial_path("/c/7/preview"), fs::path("/c/7/preview.part"));
    EXPECT_EQ(store::partial_path("/c/7/original-x.part"), fs::path("/c/7/original-x.part.part"));
    EXPECT_EQ(store::partial_path("/c/7/original-a.tar.gz"), fs::path("/c/7/original-a.tar.gz.part"));
}

// For a file with content touch() returns its path and renews its time; a missing or empty file
// gives nothing. Callers can thus use one call to test for a stored file and mark it as used.
TEST(Store, TouchRenewsTheModificationTimeOnlyOfNonEmptyFiles) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    write_file(root / "full", 3);
    write_file(root / "empty", 0);
    set_mtime(root / "full", 1'000'000);
    EXPECT_FALSE(store::touch(root / "missing"));
    EXPECT_FALSE(store::touch(root / "empty"));
    ASSERT_EQ(store::touch(root / "full"), root / "full");
    EXPECT_GT(stat_time(root / "full", false).tv_sec, 1'000'000);
    EXPECT_EQ(stat_time(root / "full", true).tv_sec, 1'000'000);  // access time left alone
}

// Eighteen bytes against a limit of 10. The oldest file, b, goes first and leaves 12, still too
// much; then a goes and leaves 6. The result is the 12 bytes freed.
TEST(Store, TrimRemovesTheLeastRecentlyUsedUntilTheLimit) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    write_file(root / "a" / "preview", 6);
    write_file(root / "b" / "preview", 6);
    write_file(root / "c" / "preview", 6);
    // The order of age is b, a, c, so removing in the order of names would be caught by the
    // missing first step being visible in no other way than these times.
    set_mtime(root / "b" / "preview", 1000);
    set_mtime(root / "a" / "preview", 2000);
    set_mtime(root / "c" / "preview", 3000);
    EXPECT_EQ(store::trim(root, 10), 12u);
    EXPECT_TRUE(fs::exists(root / "c" / "preview"));
    EXPECT_FALSE(fs::exists(root / "a"));  // emptied folders go too
    EXPECT_FALSE(fs::exists(root / "b"));
    EXPECT_EQ(store::measure(root), 6u);
}

TEST(Store, TrimWithEqualTimesRemovesInListingOrder) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    for (const char* name : {"a", "b", "c"}) {
        write_file(root / name / "screen", 6);
        set_mtime(root / name / "screen", 5000);
    }
    // A folder's reading order is up to the file system, so the expected order is taken from the
    // listing itself and not from the names.
    const auto listed = store::list_files(root);
    ASSERT_EQ(listed.size(), 3u);
    // Eighteen bytes with a limit of 12: removing one file leaves exactly 12, which is within the
    // limit, so the trim stops there.
    EXPECT_EQ(store::trim(root, 12), 6u);
    EXPECT_FALSE(fs::exists(listed[0].path));
    EXPECT_TRUE(fs::exists(listed[1].path));
    EXPECT_TRUE(fs::exists(listed[2].path));
}

// Reads of a folder that fail are skipped, in the cache folder and in an attachment's folder
// alike; a folder whose reads keep failing ends; a linked attachment folder is not listed.
TEST(Store, AFailedReadOfAFolderEntryIsSkippedAndTheListingGoesOn) {
    using Kind = store::FolderRead::Kind;
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString() + "/cache";
    write_file(root / "a" / "preview", 1);
    write_file(root / "a" / "screen", 2);
    // An attachment folder that is a link is never followed out of the cache.
    write_file(root.parent_path() / "outside" / "preview", 16);
    fs::create_directory_symlink(root.parent_path() / "outside", root / "d");
    write_file(root / "b" / "preview", 4);
    write_file(root / "c" / "preview", 8);
    // Builds a reader that gives the listed reads one by one and then End for as long as it is
    // asked.
    const auto scripted = [](std::vector<store::FolderRead> reads) {
        // Held by a shared pointer, so copies of the reader continue at the same place instead of
        // starting over.
        auto left = std::make_shared<std::vector<store::FolderRead>>(std::move(reads));
        return store::FolderReader([left] {
            if (left->empty()) return store::FolderRead{Kind::End, {}};
            auto read = left->front();
            left->erase(left->begin());
            return read;
        });
    };
    const store::FolderRead failed{Kind::Failed, {}};
    const auto open = [&](const fs::path& folder) -> std::optional<store::FolderReader> {
        // Names a and b between failed reads, two of them in a row. The folders c and d are not
        // named, so their files must not appear in the sum.
        if (folder == root) return scripted({failed, {Kind::Name, "a"}, failed, failed, {Kind::Name, "b"}});
        if (folder == root / "a") return scripted({{Kind::Name, "preview"}, failed, {Kind::Name, "screen"}});
        // Folder b has no script and is read from disk.
        return store::open_folder(folder);
    };
    std::uint64_t total = 0;
    for (const auto& file : store::list_files(root, open)) total += file.size;
    // 1 + 2 from a and 4 from b. The sizes are powers of two, so a wrong sum tells which files
    // were missed or added.
    EXPECT_EQ(total, 7u);

    const auto failing = [&](const fs::path& folder) -> std::optional<store::FolderReader> {
        // This reader fails forever and never reports an end, so the listing has to give up by
        // itself instead of looping.
        if (folder == root) return store::FolderReader([&] { return failed; });
        return store::open_folder(folder);
    };
    EXPECT_TRUE(store::list_files(root, failing).empty());
    // Read from disk, all three real folders count: 1 + 2 + 4 + 8. The 16 bytes behind the link d
    // are left out.
    EXPECT_EQ(store::measure(root), 15u);
}

// Files count when they lie directly in an attachment's folder. One beside those folders, one a
// level deeper and a symbolic link are neither measured nor removed, even with a limit of zero.
TEST(Store, TrimLeavesFilesOutsideAttachmentFoldersAndRunningDownloads) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    write_file(root / "stray", 100);
    write_file(root / "a" / "deeper" / "file", 100);
    write_file(root / "a" / "preview", 5);
    write_file(root / "b" / "original-x.pdf.part", 7);
    fs::create_symlink(root / "stray", root / "a" / "link");
    // Five bytes of preview and seven of the temporary file, which counts like the others.
    EXPECT_EQ(store::measure(root), 12u);
    {
        // The mark lasts as long as this object. Within the block the trim passes over the marked
        // file and frees just the five bytes of the preview.
        const store::InUseMark downloading(root / "b" / "original-x.pdf.part");
        EXPECT_EQ(store::trim(root, 0), 5u);
        EXPECT_TRUE(fs::exists(root / "b" / "original-x.pdf.part"));
    }
    // With the mark gone, the temporary file is removed like any other, so leftovers of ended
    // downloads do not stay forever.
    EXPECT_EQ(store::trim(root, 0), 7u);
    EXPECT_TRUE(fs::exists(root / "stray"));
    EXPECT_TRUE(fs::exists(root / "a" / "deeper" / "file"));
    // The stray and the deeper file are still on disk, but neither belongs to the measured files.
    EXPECT_EQ(store::measure(root), 0u);
    EXPECT_EQ(store::measure(root / "missing"), 0u);
}

// The file that cannot be removed is the older one, so the trim meets it first and has to carry on
// to reach b.
TEST(Store, AFileThatCannotBeRemovedStaysAndTheTrimGoesOn) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    write_file(root / "a" / "preview", 6);
    write_file(root / "b" / "preview", 6);
    set_mtime(root / "a" / "preview", 1000);
    set_mtime(root / "b" / "preview", 2000);
    // Root removes files from read-only folders: an immutable file holds against it too.
    const fs::path stuck = root / "a" / "preview";
    // The descriptor stays open until the end of the test, where the flags are put back; while the
    // file is immutable the temporary folder could not be deleted.
    int fd = ::open(stuck.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (immutable) {
        // Adds the one flag to those already set, so flags still holds the original state for
        // restoring.
        int with = flags | FS_IMMUTABLE_FL;
        immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &with) == 0;
    }
    // Removing a file needs write permission on its folder, so without root a read-only folder
    // serves the purpose. From here on, immutable means that one of the two ways worked.
    if (!immutable && ::geteuid() != 0) {
        ::chmod((root / "a").c_str(), 0555);
        immutable = true;
    }
    if (!immutable) {
        ::close(fd);
        GTEST_SKIP() << "this file system can make no file unremovable for root";
    }
    // Of twelve bytes, six are reported: the result counts what was really removed, not what was
    // tried.
    EXPECT_EQ(store::trim(root, 0), 6u);
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_FALSE(fs::exists(root / "b"));
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    ::chmod((root / "a").c_str(), 0755);
}

// The second call finds nothing to remove and still reports success, so clearing twice is no
// error.
TEST(Store, RemoveAllTakesAMissingFolderAsDone) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    write_file(root / "cache" / "a" / "preview", 1);
    EXPECT_TRUE(store::remove_all(root / "cache"));
    EXPECT_FALSE(fs::exists(root / "cache"));
    EXPECT_TRUE(store::remove_all(root / "cache"));
}

// An absolute XDG_CACHE_HOME wins. An unset or relative one falls back to .cache below HOME, and
// with neither variable there is no folder.
TEST(Store, TheFolderLiesInTheUsersCacheFolderWhenThereIsOne) {
    const struct {
        const char* cache_home;  // nullptr: unset
        const char* home;
        std::optional<fs::path> expected;
    } cases[] = {
        {"/x/cache", "/h", fs::path("/x/cache/vuro/attachments")},
        {nullptr, "/h", fs::path("/h/.cache/vuro/attachments")},
        {"relative", "/h", fs::path("/h/.cache/vuro/attachments")},
        {nullptr, nullptr, std::nullopt},
    };
    // Copies the value into a string, because the pointer from getenv() may become invalid once
    // the variable is changed.
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // No value removes the variable, which differs from setting it to an empty string.
    const auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    // Saved before the loop changes them, since the environment belongs to the whole process and
    // outlives this test.
    const auto cache_home = keep("XDG_CACHE_HOME");
    const auto home = keep("HOME");
    for (const auto& c : cases) {
        put("XDG_CACHE_HOME", c.cache_home ? std::optional<std::string>(c.cache_home) : std::nullopt);
        put("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
        // The check is an EXPECT, so a wrong result does not leave the test before the variables
        // are restored below.
        EXPECT_EQ(store::default_folder(), c.expected) << (c.cache_home ? c.cache_home : "(unset)");
    }
    put("XDG_CACHE_HOME", cache_home);
    put("HOME", home);
}
