/*
 * Exercises the installation of an application menu entry by deep_link: the exact text of the
 * .desktop file, the icon beside it, the quoting of the Exec line, the choice of the data
 * directory and the reporting of failures. The fixture points XDG_DATA_HOME at a temporary folder
 * named after the running test, so write_desktop_entry puts its files there and entry() and icon()
 * say where to look. Two tests run desktop-file-validate through the shell, so that tool has to be
 * installed. The locale and the environment belong to the whole process, so the fixture sets them
 * at the start and resets them at the end.
 */
#include <gtest/gtest.h>


#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop_entry.h"
#include "i18n.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a text
// mismatch and not as an exception.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Sets environment variables for one test and puts them back afterwards.
class Env {
public:
    void set(const char* name, const char* value) {
        // The first call for a name records its old value. A test may set XDG_DATA_HOME several
        // times, and without this check the destructor would put back one of the test's own
        // values.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // An empty optional means the variable did not exist, so the destructor unsets it
            // again instead of leaving it set to an empty text.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A null value removes the variable, while "" leaves it set but empty. The data directory
        // test needs both.
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Env() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class DesktopEntry : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side out of each
        // other's folder.
        dir_ = fs::temp_directory_path() /
               ("vuro-entry-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left. The folder is not made again here, so a
        // successful write shows that write_desktop_entry creates the missing folders itself.
        fs::remove_all(dir_);
        env_.set("XDG_DATA_HOME", dir_.c_str());
        i18n::set_current_locale("en");
    }
    void TearDown() override {
        i18n::set_current_locale("en");
        fs::remove_all(dir_);
    }
    fs::path entry() const { return dir_ / "applications/vuro.desktop"; }
    fs::path icon() const { return dir_ / "icons/hicolor/512x512/apps/vuro.png"; }
    fs::path dir_;
    // Restores the variables when the fixture object is destroyed, which comes after TearDown.
    Env env_;
};

}  // namespace

TEST_F(DesktopEntry, WritesTheIconAndTheEntryOnceAndTheyValidate) {
    // No value means success; on failure the result holds the reason as text.
    ASSERT_EQ(deep_link::write_desktop_entry("/opt/Vuro.AppImage"), std::nullopt);
    // The whole file is compared, so the order of the keys and the final newline count too. The
    // path is quoted in Exec, where %u stands for the link being opened.
    EXPECT_EQ(read(entry()), "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vuro\n"
                             "Comment=Tasks for people and AI agents\n"
                             "Exec=\"/opt/Vuro.AppImage\" %u\n"
                             "TryExec=/opt/Vuro.AppImage\n"
                             "Icon=" + icon().string() + "\n"
                             "Categories=Office;\n"
                             "Terminal=false\n"
                             "StartupWMClass=vuro\n"
                             "MimeType=x-scheme-handler/vuro;\n");
    // Decodes the written file, so a truncated or empty icon gives a null image and fails the size
    // check.
    const QImage picture(QString::fromStdString(icon().string()));
    EXPECT_EQ(picture.size(), QSize(512, 512));
    EXPECT_TRUE(picture.hasAlphaChannel());

    // The single quotes keep the path one shell argument, provided that the temporary path holds
    // no single quote itself.
    const std::string command = "desktop-file-validate '" + entry().string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);

    // A second start with the same path and language leaves both files alone: their times,
    // set far back here, stay (a rewrite would give them the present time).
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(entry(), long_ago);
    fs::last_write_time(icon(), long_ago);
    const auto entry_time = fs::last_write_time(entry());  // as the file system keeps it
    const auto icon_time = fs::last_write_time(icon());
    // Confirms that the file system accepted the old time. Otherwise the equalities below could
    // hold even after a rewrite.
    ASSERT_LT(entry_time, fs::file_time_type::clock::now() - std::chrono::hours(24));
    ASSERT_EQ(deep_link::write_desktop_entry("/opt/Vuro.AppImage"), std::nullopt);
    EXPECT_EQ(fs::last_write_time(entry()), entry_time);
    EXPECT_EQ(fs::last_write_time(icon()), icon_time);

    // Another language changes the comment, on one line.
    i18n::set_current_locale("ru");
    ASSERT_EQ(deep_link::write_desktop_entry("/opt/Vuro.AppImage"), std::nullopt);
    EXPECT_NE(read(entry()).find("Comment=Задачи для людей и AI-агентов\n"), std::string::npos);
}

TEST_F(DesktopEntry, AwkwardPathsStayOneArgumentAndValidate) {
    const std::string path = "/home/a b/\"q\"/$HOME/`x`/back\\slash/100%/V.AppImage";
    ASSERT_EQ(deep_link::write_desktop_entry(path), std::nullopt);
    const std::string text = read(entry());
    // A backslash is added before each quote, dollar, backtick and backslash for the Exec quoting,
    // then each backslash is doubled for the string value. The one backslash in the path so
    // becomes two, then four, which this literal spells as eight. A percent sign is doubled
    // because it starts a field code.
    EXPECT_NE(text.find("Exec=\"/home/a b/\\\\\"q\\\\\"/\\\\$HOME/\\\\`x\\\\`/back\\\\\\\\slash/100%%/V.AppImage\" %u\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TryExec=" + path + "\n"), std::string::npos);
    const std::string command = "desktop-file-validate '" + entry().string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// One row of the quoting table; name becomes the suffix of the test's name.
struct QuoteCase {
    const char* name;
    std::string path;
    std::string quoted;
};

class QuoteExec : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteExec, EscapesForTheDesktopEntry) {
    EXPECT_EQ(deep_link::quote_exec(GetParam().path), GetParam().quoted);
}

// The expected texts include the surrounding quotes. For /a$b the dollar first becomes \$ and then
// \\$, so the file holds two backslashes. In the last row the byte FF is not valid UTF-8 and turns
// into EF BF BD, the encoding of the replacement character U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteExec,
    testing::Values(QuoteCase{"plain", "/a/b", "\"/a/b\""},
                    QuoteCase{"space", "/a b", "\"/a b\""},
                    QuoteCase{"backslash_becomes_four", "/a\\b", "\"/a\\\\\\\\b\""},
                    QuoteCase{"dollar_gets_two_backslashes", "/a$b", "\"/a\\\\$b\""},
                    QuoteCase{"quote", "/a\"b", "\"/a\\\\\"b\""},
                    QuoteCase{"backtick", "/a`b", "\"/a\\\\`b\""},
                    QuoteCase{"percent_doubled", "/100%u", "\"/100%%u\""},
                    QuoteCase{"not_utf8", "/a\xff", "\"/a\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopEntry, DataDirectoryRulesAndReportedFailure) {
    env_.set("HOME", "/home/someone");
    // An empty XDG_DATA_HOME counts as unset, so the path is built from HOME.
    env_.set("XDG_DATA_HOME", "");
    EXPECT_EQ(deep_link::data_dir(), fs::path("/home/someone/.local/share"));
    env_.set("HOME", nullptr);
    EXPECT_EQ(deep_link::data_dir(), std::nullopt);
    EXPECT_EQ(deep_link::write_desktop_entry("/x"), std::string("neither XDG_DATA_HOME nor HOME is set"));

    // install_appimage_entry takes its cue from APPIMAGE and returns nothing to check here, so its
    // failure is observed on stderr.
    env_.set("APPIMAGE", "/x");
    testing::internal::CaptureStderr();
    deep_link::install_appimage_entry();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Installing the AppImage desktop entry: neither XDG_DATA_HOME nor HOME is set\n");

    // A folder that cannot be made: the icon fails and the entry is not attempted.
    fs::create_directories(dir_);
    // A plain file named icons stops the folders below it from being created. The temporary stream
    // closes at the end of the statement, so the file is complete before the call.
    std::ofstream(dir_ / "icons") << "a file in the way";
    env_.set("XDG_DATA_HOME", dir_.c_str());
    testing::internal::CaptureStderr();
    deep_link::install_appimage_entry();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Installing the AppImage desktop entry: ", 0), 0u) << err;
    EXPECT_FALSE(fs::exists(entry()));

    env_.set("APPIMAGE", nullptr);
    // With the obstacle gone and XDG_DATA_HOME still valid, a write would succeed now. A missing
    // icons folder therefore shows that the unset APPIMAGE stopped it.
    fs::remove(dir_ / "icons");
    deep_link::install_appimage_entry();
    EXPECT_FALSE(fs::exists(dir_ / "icons")) << "nothing is written without APPIMAGE";
}
