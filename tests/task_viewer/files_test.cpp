// What the viewer makes of an attachment (kind, labels, zoom steps, which picture form to show)
// and its file work: reading the head of a text file, the Downloads folder as xdg-user-dir
// finds it, free names for saved copies, decoding pictures and placing them on the stage.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "task/viewer/fetch.h"
#include "task/viewer/kind.h"
#include "task/viewer/picture.h"
#include "support/http_server.h"

using namespace task::viewer;
namespace fs = std::filesystem;

namespace {

// Builds an attachment in memory. The preview and artifact flags add a fixed preview address or an
// empty artifact record, so the tables vary whether these are present and not what they hold.
sdk::TaskAttachment attachment(std::string filename, std::string mime, sdk::AttachmentKind::Value kind,
                               bool preview = false, bool artifact = false, std::int64_t size = 10) {
    sdk::TaskAttachment a;
    a.id = "a";
    a.filename = std::move(filename);
    a.mime = std::move(mime);
    a.kind = sdk::AttachmentKind(kind);
    a.size = size;
    if (preview) a.preview_url = "https://example.invalid/p";
    if (artifact) a.artifact = sdk::TaskAttachmentArtifact{};
    return a;
}

// Creates the parent folders first, because an output stream does not make them. An existing file
// is overwritten, which lets a test write the same path again with new content.
void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes can be read
    // back on the next line.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string. Comparing the result with a non-empty text therefore
// also shows that the file exists.
std::string read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

// The name becomes part of the GoogleTest test name, so it has to be unique in the table and made
// of letters, digits and underscores.
struct KindCase {
    const char* name;
    sdk::TaskAttachment attachment;
    ViewKind kind;
};

class ViewKindTable : public testing::TestWithParam<KindCase> {};

TEST_P(ViewKindTable, ClassifiesByMimeThenPreviewThenName) {
    // Compared as numbers, which GoogleTest can print when they differ.
    EXPECT_EQ(int(view_kind(GetParam().attachment)), int(GetParam().kind));
}

using K = sdk::AttachmentKind;
// The rows pin down which sign wins. A picture MIME type beats a ".md" name, while the name
// decides when the type is a plain octet-stream. HEIC counts as a picture only with a preview, and
// an artifact with a preview still needs its record. Letter case is ignored in the name's
// extension but not in the MIME type: "Notes.MD" is Markdown, "Video/webm" is not a video.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewKindTable,
    testing::Values(
        KindCase{"upper_case_markdown_name", attachment("Notes.MD", "application/octet-stream", K::File), ViewKind::Markdown},
        KindCase{"picture_mime_before_name", attachment("notes.md", "image/png", K::File), ViewKind::Image},
        KindCase{"json_by_name", attachment("data.json", "application/octet-stream", K::File), ViewKind::Text},
        KindCase{"readme_by_text_mime", attachment("README", "text/plain", K::File), ViewKind::Text},
        KindCase{"readme_unknown_mime", attachment("README", "application/octet-stream", K::File), ViewKind::Other},
        KindCase{"svg_picture", attachment("drawing.svg", "image/svg+xml", K::File), ViewKind::Image},
        KindCase{"heic_with_preview", attachment("photo.heic", "image/heic", K::Image, true), ViewKind::Image},
        KindCase{"heic_without_preview", attachment("photo.heic", "image/heic", K::Image), ViewKind::Other},
        KindCase{"artifact_with_record", attachment("shot", "application/x-artifact", K::Artifact, true, true), ViewKind::Image},
        KindCase{"artifact_without_record", attachment("shot", "application/x-artifact", K::Artifact, true), ViewKind::Other},
        KindCase{"dot_env", attachment(".env", "application/octet-stream", K::File), ViewKind::Text},
        KindCase{"ends_in_dot", attachment("archive.", "application/octet-stream", K::File), ViewKind::Other},
        KindCase{"jpg_is_no_text", attachment("photo.JPG", "application/octet-stream", K::File), ViewKind::Other},
        KindCase{"video_mime", attachment("clip.bin", "video/webm", K::File), ViewKind::Video},
        KindCase{"mime_compared_whole", attachment("clip.bin", "Video/webm", K::File), ViewKind::Other},
        KindCase{"yaml_mime", attachment("conf", "application/x-yaml", K::File), ViewKind::Text},
        KindCase{"markdown_mime", attachment("notes", "text/markdown", K::File), ViewKind::Markdown}),
    [](const auto& info) { return std::string(info.param.name); });

// A system locale with a decimal comma (Qt takes the C locale from the environment) does
// not change the sizes shown.
TEST(ViewerLabels, SizesKeepThePointUnderADecimalCommaLocale) {
    // With a null argument setlocale only reports the current locale. The text is copied because
    // later calls may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    QTemporaryDir locales;
    bool set = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
    // Where the system lacks the locale, localedef compiles it into the temporary folder, and
    // LOCPATH makes the C library look there. If the tool cannot run or fails, the result is not 0
    // and the test is skipped below.
    if (!set && QProcess::execute("localedef", {"-i", "ru_RU", "-f", "UTF-8", locales.filePath("ru_RU.UTF-8")}) == 0) {
        ::setenv("LOCPATH", locales.path().toLocal8Bit().constData(), 1);
        // LOCPATH matters just while the locale is loaded. Once this call succeeds the locale
        // stays in force, so the variable can be removed at once.
        set = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
    }
    // A setlocale call that fails leaves the locale as it was, so there is nothing to restore
    // before skipping.
    if (!set) GTEST_SKIP() << "no locale with a decimal comma here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is really in force
    // 1'572'864 is 1.5 × 1'048'576. Formatting that followed the locale would give "1,5 MB" here.
    EXPECT_EQ(size_label(1'572'864), "1.5 MB");
    EXPECT_EQ(size_label(10'485'760), "10.0 MB");
    // The locale belongs to the whole process, so later tests would inherit the comma. The checks
    // above use EXPECT, which carries on after a failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(ViewerLabels, SizesAndZoomPercentages) {
    // Pairs on both sides of each change of unit. Kilobytes are cut down to a whole number, not
    // rounded: 1'048'575 bytes is just under 1024 KB and shows as "1023 KB". Megabytes carry one
    // decimal, even when it is zero.
    const std::pair<std::int64_t, const char*> sizes[] = {{0, "0 B"},         {1023, "1023 B"},
                                                          {1024, "1 KB"},     {1'048'575, "1023 KB"},
                                                          {1'048'576, "1.0 MB"}, {1'572'864, "1.5 MB"}};
    for (const auto& [size, text] : sizes) EXPECT_EQ(size_label(size), text) << size;
    EXPECT_EQ(zoom_label(1.0f), "100%");
    EXPECT_EQ(zoom_label(1.25f), "125%");
    // Two steps of 1.25 give 1.5625, or 156.25 percent, shown without the fraction.
    EXPECT_EQ(zoom_label(1.5625f), "156%");
    // What follows the last dot counts, in lower case. The next line holds the same for letters
    // outside ASCII, which a bytewise conversion would leave unchanged.
    EXPECT_EQ(extension_of("ARCHIVE.TAR.GZ"), "gz");
    EXPECT_EQ(extension_of("ФОТО.ÄБВ"), "äбв");
    EXPECT_EQ(extension_of("README"), "");
}

TEST(ViewerZoom, StaysBetweenOneAndEight) {
    // Already at the lower bound, a step out changes nothing. The comparison is exact because the
    // bound itself is returned, not a product near it.
    EXPECT_EQ(zoomed(1.0f, zoom_out_factor), 1.0f);
    float zoom = 1.0f;
    // Seven steps of 1.25 multiply to about 4.768, still below the upper bound, so this checks the
    // plain product.
    for (int i = 0; i < 7; ++i) zoom = zoomed(zoom, zoom_in_factor);
    EXPECT_NEAR(zoom, 4.768, 0.001);
    // Steps eight and nine reach about 5.96 and 7.45. The tenth would give 9.31 and is held at 8.
    for (int i = 7; i < 10; ++i) zoom = zoomed(zoom, zoom_in_factor);
    EXPECT_EQ(zoom, 8.0f);
    // A step out starts from the held value: 8 × 0.8 is 6.4. Had the zoom remembered the 9.31, the
    // same step would lead back to about 7.45.
    EXPECT_NEAR(zoomed(8.0f, zoom_out_factor), 6.4f, 1e-5);
}

// The zoom and the asked flag are two separate ways past the size limit, so the table varies them
// one at a time.
struct OriginalCase {
    const char* name;
    sdk::TaskAttachment attachment;
    std::uint32_t limit_mb;
    float zoom;
    bool asked;
    bool original;
};

class OriginalTable : public testing::TestWithParam<OriginalCase> {};

TEST_P(OriginalTable, UsesTheOriginalOnlyForDrawablePicturesWithinTheLimitOrAskedFor) {
    const auto& c = GetParam();
    EXPECT_EQ(uses_original(c.attachment, c.limit_mb, c.zoom, c.asked), c.original);
}

// The limit counts in units of 1'048'576 bytes and includes its end: 5 allows 5'242'880 bytes, and
// one byte more is refused. Zooming in or asking lifts that refusal. A limit of 0 lets through
// just an empty file, and a negative size does not count as being within the limit. HEIC and
// artifacts stay refused even when small, zoomed and asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, OriginalTable,
    testing::Values(
        OriginalCase{"at_the_limit", attachment("p.png", "image/png", K::Image, true, false, 5'242'880), 5, 1.0f, false, true},
        OriginalCase{"one_byte_over", attachment("p.png", "image/png", K::Image, true, false, 5'242'881), 5, 1.0f, false, false},
        OriginalCase{"over_but_zoomed", attachment("p.png", "image/png", K::Image, true, false, 5'242'881), 5, 1.15f, false, true},
        OriginalCase{"over_but_asked", attachment("p.png", "image/png", K::Image, true, false, 5'242'881), 5, 1.0f, true, true},
        OriginalCase{"limit_zero_empty", attachment("p.png", "image/png", K::Image, true, false, 0), 0, 1.0f, false, true},
        OriginalCase{"limit_zero_one_byte", attachment("p.png", "image/png", K::Image, true, false, 1), 0, 1.0f, false, false},
        OriginalCase{"negative_size", attachment("p.png", "image/png", K::Image, true, false, -1), 5, 1.0f, false, false},
        OriginalCase{"heic_never", attachment("p.heic", "image/heic", K::Image, true, false, 1), 5, 4.0f, true, false},
        OriginalCase{"artifact_never", attachment("p.png", "image/png", K::Artifact, true, true, 1), 5, 4.0f, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerReadText, KeepsTwoMebibytesAndMarksLongerFilesCut) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // A file of exactly the limit must not be marked as cut, so reading up to the limit is not
    // enough to decide: it takes the one extra byte of the next file to tell them apart.
    write_bytes(folder / "exact.txt", std::string(shown_text_limit, 'a'));
    write_bytes(folder / "over.txt", std::string(shown_text_limit + 1, 'b'));
    write_bytes(folder / "empty.txt", "");
    // "é" of Latin-1, a valid "ü", a lead byte without its continuation, a stray continuation.
    write_bytes(folder / "latin1.txt", "caf\xE9 \xC3\xBC \xE2\x82 x\x80");

    auto exact = read_text(folder / "exact.txt");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->text.size(), shown_text_limit);
    EXPECT_FALSE(exact->cut);

    auto over = read_text(folder / "over.txt");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->text, std::string(shown_text_limit, 'b'));
    EXPECT_TRUE(over->cut);

    // An empty file is a success with empty text, distinct from a failed read.
    auto empty = read_text(folder / "empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "");
    EXPECT_FALSE(empty->cut);

    auto latin = read_text(folder / "latin1.txt");
    ASSERT_TRUE(latin);
    // Reading goes on past bad bytes. The lone E9 becomes one replacement character, the
    // unfinished pair E2 82 also becomes one and not two, and so does the stray 80, while the
    // valid "ü" is kept.
    EXPECT_EQ(latin->text, "caf\uFFFD \u00FC \uFFFD x\uFFFD");

}

// The system's own reason, not whatever errno held before.
TEST(ViewerReadText, AFailureSaysWhatTheSystemSaid) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // The two cases fail at different steps. The missing file fails to open, whereas a folder can
    // be opened for reading on Linux and fails at the first read, hence the different verb in the
    // message.
    const struct {
        fs::path path;
        std::string text;
    } cases[] = {
        {folder / "missing.txt", "open " + (folder / "missing.txt").string() + ": No such file or directory"},
        {folder, "read " + folder.string() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        // Cleared so that a value left by an earlier call cannot supply the expected reason by
        // chance.
        errno = 0;
        auto read = read_text(c.path);
        // A fatal check, because the error may be asked for only when the read has failed.
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.error().with_cause(), c.text);
    }
}

TEST(ViewerReadText, AMultiByteCharacterCutByTheLimitBecomesOneReplacement) {
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "cut.txt";
    // The two bytes of "Ж" straddle the limit: D0 is the last byte kept and 96 the first one
    // dropped.
    write_bytes(file, std::string(shown_text_limit - 1, 'a') + "\xD0\x96" + "tail");
    auto read = read_text(file);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->cut);
    // The half character turns into U+FFFD, which takes three bytes in UTF-8. The shown text is
    // therefore two bytes longer than the limit, which bounds the bytes read and not the result.
    EXPECT_EQ(read->text, std::string(shown_text_limit - 1, 'a') + "\uFFFD");
}

// Our reading of user-dirs.dirs against the desktop's own tool.
TEST(ViewerDownloadsFolder, AgreesWithXdgUserDir) {
    const QString tool = QStringLiteral("xdg-user-dir");
    QTemporaryDir home;
    QTemporaryDir config;
    const fs::path home_path = home.path().toStdString();
    const fs::path config_path = config.path().toStdString();
    // Each entry is the whole content of user-dirs.dirs. They cover a missing file, a missing
    // download line, a comment, a non-ASCII name, an absolute path with a space, a repeated key
    // and a value that is just the home folder. The expected answers are not written here, as the
    // tool supplies them.
    const char* files[] = {
        nullptr,  // no file at all
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
        "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
        "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n",
        "XDG_DOWNLOAD_DIR=\"/srv/shared downloads\"\n",
        "XDG_DOWNLOAD_DIR=\"$HOME/first\"\nXDG_DOWNLOAD_DIR=\"$HOME/second\"\n",
        "XDG_DOWNLOAD_DIR=\"$HOME/\"\n",
    };
    for (const char* text : files) {
        // Removed in each round so that the null entry really runs without a file. Removing a file
        // that is not there is no error.
        fs::remove(config_path / "user-dirs.dirs");
        if (text) write_bytes(config_path / "user-dirs.dirs", text);
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        // Both variables are set for the child process alone. Our own function gets the same two
        // folders as arguments, so this process's environment stays untouched.
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        process.setProcessEnvironment(env);
        process.start(tool, {QStringLiteral("DOWNLOAD")});
        // Also false when the tool is not installed, in which case the test fails here.
        ASSERT_TRUE(process.waitForFinished(10000)) << "xdg-user-dir did not run";
        // The tool ends its answer with a line break, which trimming removes. Both sides go
        // through cleanPath so that a trailing slash, as from "$HOME/", makes no difference.
        const QString expected = QDir::cleanPath(QString::fromUtf8(process.readAllStandardOutput()).trimmed());
        const auto ours = downloads_folder(config_path, home_path);
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(QDir::cleanPath(QString::fromStdString(ours->string())), expected) << (text ? text : "(no file)");
    }
    // Without a home folder: an absolute folder of the file still counts, one under $HOME does not.
    write_bytes(config_path / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/shared downloads\"\n");
    EXPECT_EQ(downloads_folder(config_path, std::nullopt), fs::path("/srv/shared downloads"));
    write_bytes(config_path / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    EXPECT_FALSE(downloads_folder(config_path, std::nullopt).has_value());
    // With neither a configuration folder nor a home folder there is nothing to fall back on, so
    // the answer is empty.
    EXPECT_FALSE(downloads_folder(std::nullopt, std::nullopt).has_value());
}

TEST(ViewerSaveCopy, TakesTheNextFreeNameAndNeverReplacesAFile) {
    QTemporaryDir dir;
    const fs::path source_folder = fs::path(dir.path().toStdString()) / "cache";
    write_bytes(source_folder / "original", "the bytes");
    ::chmod((source_folder / "original").c_str(), 0640);

    // A Downloads folder keeps a dot name as it is; the home folder itself shows it with "_"
    // before it, so that a download is never a shell's startup file. The dot stays in the stem.
    struct Case {
        DotNames dots;
        const char* name;
        const char* saved;
    };
    // The order of the rows matters, since each saved copy stays in the folder and takes its name:
    // the same "report.pdf" gives (1), (2) and (3). The number goes before the last extension, so
    // "archive.tar.gz" becomes "archive.tar (1).gz". A name whose only dot is the leading one has
    // no extension and gets the number at its end. Slashes and colons turn into "_", and ".."
    // becomes "file".
    const Case cases[] = {
        {DotNames::Keep, "report.pdf", "report (1).pdf"},
        {DotNames::Keep, "report.pdf", "report (2).pdf"},
        {DotNames::Keep, "report.pdf", "report (3).pdf"},
        {DotNames::Keep, "archive.tar.gz", "archive.tar (1).gz"},
        {DotNames::Keep, ".bash_login", ".bash_login"},
        {DotNames::Keep, ".bashrc", ".bashrc (1)"},
        {DotNames::Keep, ".bashrc", ".bashrc (2)"},
        {DotNames::Keep, ".env.local", ".env.local"},
        {DotNames::Keep, ".env.local", ".env (1).local"},
        {DotNames::Keep, "a/b:c", "a_b_c"},
        {DotNames::Keep, "..", "file"},
        {DotNames::Shown, "report.pdf", "report (1).pdf"},
        {DotNames::Shown, ".bash_login", "_.bash_login"},
        {DotNames::Shown, ".bashrc", "_.bashrc (1)"},
        {DotNames::Shown, ".env.local", "_.env.local"},
        {DotNames::Shown, ".env.local", "_.env (1).local"},
        {DotNames::Shown, "..", "file"},
    };
    for (const DotNames dots : {DotNames::Keep, DotNames::Shown}) {
        // Each mode has its own folder, so the numbering starts afresh and the saves of one round
        // cannot take names in the other.
        const fs::path folder = fs::path(dir.path().toStdString()) / (dots == DotNames::Keep ? "downloads" : "home");
        // "_.bashrc" is taken as well, because in the Shown mode the free name is sought after the
        // underscore is added. This is why that row expects "_.bashrc (1)".
        for (const char* taken : {"report.pdf", "archive.tar.gz", ".bashrc", "_.bashrc"}) write_bytes(folder / taken, "kept");
        for (const auto& c : cases) {
            if (c.dots != dots) continue;
            auto copy = save_copy(source_folder / "original", folder, c.name, dots);
            ASSERT_TRUE(copy) << copy.error().text;
            // Checked on the returned path, which must name the file really written and not the
            // name asked for.
            EXPECT_EQ(fs::path(*copy).filename().string(), c.saved) << c.name;
            EXPECT_EQ(read_bytes(*copy), "the bytes");
            // The copy carries the source's mode 0640: read and write for the owner, read for the
            // group, nothing for others.
            EXPECT_EQ(fs::status(*copy).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        // The files that were there first must still hold their own bytes after all the saves of
        // the round.
        for (const char* taken : {"report.pdf", "archive.tar.gz", ".bashrc", "_.bashrc"})
            EXPECT_EQ(read_bytes(folder / taken), "kept") << taken;
        if (dots == DotNames::Shown) {
            // These names were free in the folder, so their absence shows that the copy went
            // straight to the underscored name.
            EXPECT_FALSE(fs::exists(folder / ".bash_login"));
            EXPECT_FALSE(fs::exists(folder / ".env.local"));
        }
    }
}

// Which folder counts as the home folder itself: however it is spelt, or reached by a link.
TEST(ViewerSaveCopy, DotNamesAreShownOnlyInTheHomeFolderItself) {
    QTemporaryDir dir;
    const fs::path home = fs::path(dir.path().toStdString()) / "home";
    // The subfolder has to exist for the path through "Downloads/.." to lead back to the home
    // folder on disk.
    fs::create_directories(home / "Downloads");
    fs::create_directory_symlink(home, fs::path(dir.path().toStdString()) / "link");
    EXPECT_EQ(dot_names_for(home, home), DotNames::Shown);
    EXPECT_EQ(dot_names_for(home.string() + "/", home), DotNames::Shown);
    EXPECT_EQ(dot_names_for(home / "Downloads" / "..", home), DotNames::Shown);
    EXPECT_EQ(dot_names_for(fs::path(dir.path().toStdString()) / "link", home), DotNames::Shown);
    // A folder inside the home folder is not the home folder itself, so dot names stay as they are
    // there.
    EXPECT_EQ(dot_names_for(home / "Downloads", home), DotNames::Keep);
    EXPECT_EQ(dot_names_for("/srv/shared downloads", home), DotNames::Keep);
    // Without a known home folder no folder can match it, so names are kept.
    EXPECT_EQ(dot_names_for(home, std::nullopt), DotNames::Keep);
}

// The save as the viewer runs it: into the configured Downloads folder under the file's own
// name, into the home folder (no Downloads folder set) with a dot name shown.
TEST(ViewerSaveCopy, SavingToDownloadsShowsDotNamesOnlyInTheHomeFolder) {
    QTemporaryDir dir;
    const fs::path home = fs::path(dir.path().toStdString()) / "home";
    const fs::path config = fs::path(dir.path().toStdString()) / "config";
    write_bytes(dir.path().toStdString() + "/source", "the bytes");
    fs::create_directories(config);
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    // The save under test takes just a source and a name, so its folders have to come from the
    // environment. Here the variables of this very process are changed and must be put back.
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    // The save delivers its result asynchronously, and this waits for it. The same call runs
    // twice, so the two results differ only through the configuration written in between.
    const auto save = [&] {
        return test_support::await_value(save_to_downloads(dir.path().toStdString() + "/source", ".bashrc"));
    };
    fs::create_directories(home);
    // No user-dirs.dirs exists yet, so the save falls back to the home folder.
    auto into_home = save();
    write_bytes(config / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    fs::create_directories(home / "Downloads");
    auto into_downloads = save();
    // Restored before the first ASSERT, since a failing ASSERT leaves the test at once and later
    // tests would then run with a home folder that has been deleted.
    qputenv("HOME", old_home);
    qputenv("XDG_CONFIG_HOME", old_config);
    ASSERT_TRUE(into_home) << into_home.error().text;
    EXPECT_EQ(fs::path(*into_home), home / "_.bashrc");
    EXPECT_FALSE(fs::exists(home / ".bashrc"));
    ASSERT_TRUE(into_downloads) << into_downloads.error().text;
    EXPECT_EQ(fs::path(*into_downloads), home / "Downloads" / ".bashrc");
    EXPECT_EQ(read_bytes(*into_downloads), "the bytes");
}

// A taken name as long as a name may be: the next one shortens the stem, on a character
// boundary, and keeps the extension.
TEST(ViewerSaveCopy, ALongTakenNameShortensItsStem) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    write_bytes(folder / "original", "the bytes");
    std::string stem;
    while (stem.size() + 2 <= 251) stem += "я";  // 250 bytes of two-byte characters
    // The single byte makes the stem 251 bytes long and sets the trap. With " (1)" and ".pdf"
    // added, 247 bytes remain for the stem, but 123 whole characters take 246, so a plain cut at
    // 247 would split the next one.
    stem += "x";
    const std::string extension_name = stem + ".pdf";  // 255 bytes
    const std::string plain_name(255, 'n');
    // Here the part after the dot fills 253 bytes and the stem is one letter. Shortening the stem
    // cannot make room for the number, so the long ending has to give way too.
    const std::string dotted_name = "a." + std::string(253, 'e');
    for (const std::string& name : {extension_name, plain_name, dotted_name}) {
        ASSERT_EQ(name.size(), 255u);
        write_bytes(folder / name, "kept");
        // The first copy finds the name itself taken and gets (1). The second finds (1) taken as
        // well and gets (2), which must fit the length limit again.
        for (int n = 1; n <= 2; ++n) {
            auto copy = save_copy(folder / "original", folder, name);
            ASSERT_TRUE(copy) << copy.error().text;
            const std::string saved = fs::path(*copy).filename().string();
            EXPECT_LE(saved.size(), 255u) << saved;
            // QString replaces invalid UTF-8 with U+FFFD, so a name cut inside a character would
            // come back different from this round trip.
            EXPECT_TRUE(QString::fromStdString(saved).toStdString() == saved) << "cut inside a character";
            EXPECT_NE(saved.find(" (" + std::to_string(n) + ")"), std::string::npos) << saved;
            // The other two names have no short extension to keep, so for them it is enough that
            // the number appears somewhere.
            if (name == extension_name) {
                EXPECT_TRUE(saved.ends_with(" (" + std::to_string(n) + ").pdf")) << saved;
            }
            EXPECT_EQ(read_bytes(*copy), "the bytes");
        }
        EXPECT_EQ(read_bytes(folder / name), "kept");
    }
}

TEST(ViewerSaveCopy, AFailedCopyNamesItsTargetAndLeavesNoFile) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    auto missing_source = save_copy(folder / "nothing", folder, "x.txt");
    ASSERT_FALSE(missing_source);
    // The missing file is the source, yet the message begins with the target path, the place where
    // the user expected the copy.
    EXPECT_TRUE(missing_source.error().text.starts_with("copy into " + (folder / "x.txt").string()))
        << missing_source.error().text;
    // The target must not remain as an empty file, which would also take the name for the next
    // attempt.
    EXPECT_FALSE(fs::exists(folder / "x.txt"));

    write_bytes(folder / "source", "bytes");
    // The target folder is not created on the way: a save into an absent folder is an error.
    auto no_folder = save_copy(folder / "source", folder / "absent", "x.txt");
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.error().text.starts_with("copy into " + (folder / "absent" / "x.txt").string()))
        << no_folder.error().text;
}

TEST(ViewerPicture, DecodesToTheStageSizeAndWholeWithinTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.png");
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(path));
    // The picture is fitted with its proportions kept: 400 × 100 into 200 × 200 is halved to 200 ×
    // 50.
    EXPECT_EQ(decode_picture(path, QSize(200, 200)).size(), QSize(200, 50));
    // A stage larger than the picture does not enlarge it.
    EXPECT_EQ(decode_picture(path, QSize(1000, 1000)).size(), QSize(400, 100));
    // A default QSize is invalid and stands for no bound, so the picture is decoded whole.
    EXPECT_EQ(decode_picture(path, QSize()).size(), QSize(400, 100));
    // The stage-sized decode tells the whole size, so the stage needs no second look at the file.
    const auto sized = decode_picture_sized(path, QSize(200, 200));
    EXPECT_EQ(sized.image.size(), QSize(200, 50));
    EXPECT_EQ(sized.whole, QSize(400, 100));

    const QString broken = dir.filePath("broken.png");
    // The name says PNG but the content does not. Failure shows as a null image, and in the sized
    // form as an invalid whole size.
    write_bytes(broken.toStdString(), "not a picture");
    EXPECT_TRUE(decode_picture(broken, QSize(200, 200)).isNull());
    EXPECT_FALSE(decode_picture_sized(broken, QSize(200, 200)).whole.isValid());
}

// A level is cut row by row into tiles of the tile edge, the last column and row narrower, each
// holding its own part of the picture in the texture's format.
TEST(ViewerPicture, CutsALevelIntoTilesInTheTextureFormat) {
    QImage image(1100, 600, QImage::Format_RGB32);
    // The divisors keep the colours from wrapping round: 1099 / 5 is 219 and 599 / 3 is 199, both
    // below 256. Colours therefore repeat only within blocks of 5 × 3 pixels, and a tile taken
    // from another place would show.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x / 5 % 256, y / 3 % 256, 7));
    const PictureLevel level = cut_into_tiles(image, 512);
    EXPECT_EQ(level.size, QSize(1100, 600));
    ASSERT_EQ(level.columns, 3);
    ASSERT_EQ(level.rows, 2);
    ASSERT_EQ(level.tiles.size(), 6u);
    // 1100 is 512 + 512 + 76 and 600 is 512 + 88, listed row by row from the top left.
    const QSize sizes[] = {{512, 512}, {512, 512}, {76, 512}, {512, 88}, {512, 88}, {76, 88}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QImage& tile = level.tiles[std::size_t(i)];
        EXPECT_EQ(tile.size(), sizes[i]);
        EXPECT_EQ(tile.format(), QImage::Format_RGBA8888_Premultiplied);
        // The tile's place follows from its index: tile 5 is column 2 of row 1, so it starts at
        // (1024, 512).
        const QPoint origin((i % 3) * 512, (i / 3) * 512);
        // Opposite corners catch a shifted or short tile. The points are taken from the tile's own
        // size, so they also lie inside the narrow 76 × 88 one.
        for (const QPoint at : {QPoint(0, 0), QPoint(tile.width() - 1, tile.height() - 1), QPoint(tile.width() / 2, 3)})
            EXPECT_EQ(tile.pixel(at), image.pixel(origin + at)) << at.x() << "," << at.y();
    }
    // Exactly one tile's edge: no empty column.
    EXPECT_EQ(cut_into_tiles(image.copy(0, 0, 512, 512), 512).tiles.size(), 1u);
    // An empty picture gives a null level, not a level with one empty tile.
    EXPECT_TRUE(cut_into_tiles(QImage(), 512).isNull());
}

TEST(ViewerPicture, PlacesTheFittedPictureInTheZoomedAndPannedBox) {
    // A 2:1 picture on a 400 × 300 stage: 400 × 200, centred.
    EXPECT_EQ(picture_rect({400, 300}, {800, 400}, 1.0, {}), QRectF(0, 50, 400, 200));
    // At zoom 2 the box is 800 × 600 around the same centre; pan moves it.
    EXPECT_EQ(picture_rect({400, 300}, {800, 400}, 2.0, {}), QRectF(-200, -50, 800, 400));
    // Pan is added in stage pixels and is not multiplied by the zoom: -200 + 30 and -50 - 10, with
    // the size unchanged.
    EXPECT_EQ(picture_rect({400, 300}, {800, 400}, 2.0, {30, -10}), QRectF(-170, -60, 800, 400));
}
