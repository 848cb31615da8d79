// Installing and restarting: deb through a fake "pkexec" found first on PATH, the AppImage
// replacement through its staging file, and the restart with its start and quit recorded.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_update/install.h"
#include "i18n.h"

using app_update::Outcome;
namespace fs = std::filesystem;

namespace {

// Runs app_update::install and app_update::restart against temporary folders and recorded hooks,
// so no real package manager or program is started. The deb tests let install run a shell script
// found through PATH and then read back the log that script wrote. The AppImage tests pass the
// running image's path in APPIMAGE and judge the result by the files left on disk. The restart
// tests hand in a Recorder's hooks and check what was started and whether quit was called. PATH,
// APPIMAGE and the locale belong to the whole process, so each test sets what it needs before the
// call and the fixtures reset them afterwards.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line runs. The fake pkexec depends on this: a script still open for writing may not be
// executable.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Puts a fake pkexec first on PATH: it writes its arguments one per line and ends as told by
// FAKE_PKEXEC_END ("exit N" or "signal N").
class DebInstall : public testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        fs::create_directories(root / "bin");
        // "$@" in quotes keeps an argument with spaces on one log line. $FAKE_PKEXEC_END is left
        // unquoted so that the shell splits it: "exit 126" gives $1=exit and $2=126. In the signal
        // case the script kills itself, and the sleep keeps it from reaching the exit line before
        // the signal arrives.
        write_file(root / "bin" / "pkexec",
                   "#!/bin/sh\n"
                   "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$FAKE_PKEXEC_LOG\"\n"
                   "set -- $FAKE_PKEXEC_END\n"
                   "if [ \"$1\" = signal ]; then kill -\"$2\" $$; sleep 5; fi\n"
                   "exit \"$2\"\n");
        // A file made by ofstream has no execute bit, and the search through PATH needs one to run
        // the script.
        fs::permissions(root / "bin" / "pkexec", fs::perms(0755));
        // Building a std::string from a null getenv result is undefined, hence the fallback to an
        // empty text.
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The old PATH stays behind the fake folder because the script itself still needs tools
        // such as sleep.
        setenv("PATH", ((root / "bin").string() + ":" + saved_path).c_str(), 1);
        setenv("FAKE_PKEXEC_LOG", (root / "arguments").c_str(), 1);
    }
    void TearDown() override {
        // Later tests in this process must neither find the fake pkexec nor inherit the Russian
        // locale of one table row.
        setenv("PATH", saved_path.c_str(), 1);
        i18n::set_current_locale("en");
    }

    // Deletes the folder with the fixture; gtest builds a new fixture for each test, so no files
    // carry over.
    QTemporaryDir dir;
    fs::path root;
    std::string saved_path;
};

// One row of the deb table: the name becomes the test's suffix, and end is handed to the script
// through FAKE_PKEXEC_END.
struct DebCase {
    const char* name;
    const char* end;
    const char* locale;
    const char* error;  // empty: success; "{}" stands for the package path
};

// DebInstall already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DebOutcome : public DebInstall, public testing::WithParamInterface<DebCase> {};

TEST_P(DebOutcome, MapsTheExitOfPkexec) {
    const auto& c = GetParam();
    // Must be set before install, because the child process gets a copy of the environment when it
    // starts.
    setenv("FAKE_PKEXEC_END", c.end, 1);
    i18n::set_current_locale(c.locale);
    // Spaces and shell syntax in the path reach apt-get as one untouched argument.
    const std::string package = (root / "vuro 0.2.0; echo $(id) `x`.deb").string();
    const Outcome outcome = app_update::install("deb", package);
    // The log pins the exact command and the order of its arguments. A shell between install and
    // pkexec would have split the path at its spaces or run the id command.
    EXPECT_EQ(read_file(root / "arguments"), "apt-get\ninstall\n-y\n--reinstall\n" + package + "\n");
    std::string expected = c.error;
    // Puts the real path into the expected text, since the temporary folder differs from run to
    // run. Just the first "{}" is replaced, which is enough for the rows below.
    if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, package);
    if (expected.empty()) {
        EXPECT_TRUE(outcome) << outcome.error().message;
    } else {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().message, expected);
    }
}

// Statuses 126 and 127 both count as a cancelled installation, while another non-zero status such
// as 100 is reported as a failure of apt-get with its number. Death by a signal is worded apart
// from an exit status. The Russian row shows that the message follows the current locale.
INSTANTIATE_TEST_SUITE_P(Table, DebOutcome, testing::Values(
    DebCase{"installed", "exit 0", "en", ""},
    DebCase{"dismissed_password_dialog", "exit 126", "en", "The installation was cancelled."},
    DebCase{"refused_in_russian", "exit 127", "ru", "Установка отменена."},
    DebCase{"apt_get_failed", "exit 100", "en", "apt-get could not install {} (exit status: 100)"},
    DebCase{"killed", "signal 15", "en", "apt-get could not install {} (signal: 15)"}),
    [](const auto& info) { return std::string(info.param.name); });

// PATH now names a folder that was never created, so the fake script exists but cannot be found.
// The error is about starting pkexec, not about apt-get or the package.
TEST_F(DebInstall, MissingPkexecCannotRun) {
    setenv("PATH", (root / "empty").c_str(), 1);
    const Outcome outcome = app_update::install("deb", "/x.deb");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "run pkexec");
}

// Success here means that install had no step to do. For exe_x64 the installer is started by
// restart instead, as the PowerShell test below shows.
TEST(OtherKinds, UnknownKindsHaveNothingToInstall) {
    EXPECT_TRUE(app_update::install("exe_x64", "/nowhere"));
    EXPECT_TRUE(app_update::install("something", "/nowhere"));
}

// Keeps the running image's folder (Apps) apart from the download folder (updates), so a test can
// tell which of the two install has changed.
class AppImageInstall : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        fs::create_directories(root / "Apps");
        fs::create_directories(root / "updates");
        package = root / "updates" / "vuro-0.2.0.AppImage";
        write_file(package, "new image");
    }
    // APPIMAGE would otherwise still point into a deleted folder when the next test runs.
    void TearDown() override { unsetenv("APPIMAGE"); }

    QTemporaryDir dir;
    fs::path root;
    fs::path package;
};

TEST_F(AppImageInstall, ReplacesTheImageThroughItsStagingFile) {
    const fs::path image = root / "Apps" / "Vuro.AppImage";
    write_file(image, "old image");
    // The old image is not executable and neither is the package, so the 0755 checked below can
    // only have been set by install.
    fs::permissions(image, fs::perms(0644));
    // A staging file left by an interrupted attempt must be overwritten, not stop the
    // installation.
    write_file(root / "Apps" / "Vuro.next", "left from an earlier try");
    setenv("APPIMAGE", image.c_str(), 1);
    ASSERT_TRUE(app_update::install("appimage", package.string()));
    EXPECT_EQ(read_file(image), "new image");
    // The mask leaves the nine read, write and execute bits for the comparison.
    EXPECT_EQ(fs::status(image).permissions() & fs::perms::all, fs::perms(0755));
    // The staging file is gone because it took the image's place.
    EXPECT_FALSE(fs::exists(root / "Apps" / "Vuro.next"));
    EXPECT_EQ(read_file(package), "new image");  // the package stays in the updates folder
}

// With no extension to replace, ".next" is appended: "vuro" is staged as "vuro.next".
TEST_F(AppImageInstall, NameWithoutExtensionStagesWithNext) {
    const fs::path image = root / "Apps" / "vuro";
    write_file(image, "old image");
    setenv("APPIMAGE", image.c_str(), 1);
    // A directory in the staging file's place shows which name was used.
    fs::create_directories(root / "Apps" / "vuro.next" / "inside");
    // The copy cannot overwrite a folder, so install fails just when it picks this name; under
    // another name it would succeed and the next line would fail.
    const Outcome outcome = app_update::install("appimage", package.string());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "copy the new image next to " + image.string());
    EXPECT_EQ(read_file(image), "old image");
}

TEST_F(AppImageInstall, FailuresLeaveTheRunningImageAlone) {
    unsetenv("APPIMAGE");
    Outcome unset = app_update::install("appimage", package.string());
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error().message, "APPIMAGE is not set");

    // The folder "gone" is never created, so there is nowhere to put the staging file.
    const fs::path missing_folder = root / "gone" / "Vuro.AppImage";
    setenv("APPIMAGE", missing_folder.c_str(), 1);
    Outcome no_folder = app_update::install("appimage", package.string());
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().message, "copy the new image next to " + missing_folder.string());

    // A read-only folder (root may write anyway, so only checked for other users).
    if (::geteuid() != 0) {
        const fs::path locked = root / "locked";
        fs::create_directories(locked);
        write_file(locked / "Vuro.AppImage", "old image");
        // Creating a file needs write permission on its folder, so the copy already fails and the
        // old image is not reached.
        fs::permissions(locked, fs::perms(0555));
        setenv("APPIMAGE", (locked / "Vuro.AppImage").c_str(), 1);
        Outcome read_only = app_update::install("appimage", package.string());
        // Comes before the assertions: a failing ASSERT returns at once, and the temporary folder
        // could not be emptied while this one is read-only.
        fs::permissions(locked, fs::perms(0755));
        ASSERT_FALSE(read_only);
        EXPECT_EQ(read_only.error().message, "copy the new image next to " + (locked / "Vuro.AppImage").string());
        EXPECT_EQ(read_file(locked / "Vuro.AppImage"), "old image");
    }

    // The image path is a folder that cannot be replaced by a file: the staging file stays.
    const fs::path folder_image = root / "Apps" / "Folder.AppImage";
    // The copy to Folder.next works here and the replacement is what fails, hence "replace" in the
    // message instead of "copy".
    fs::create_directories(folder_image / "content");
    setenv("APPIMAGE", folder_image.c_str(), 1);
    Outcome not_replaced = app_update::install("appimage", package.string());
    ASSERT_FALSE(not_replaced);
    EXPECT_EQ(not_replaced.error().message, "replace " + folder_image.string());
    EXPECT_TRUE(fs::is_directory(folder_image / "content"));
    EXPECT_EQ(read_file(root / "Apps" / "Folder.next"), "new image");
}

// Records what the restart started and whether it quit.
struct Recorder {
    // Both start hooks append here, so the size tells how many programs were started by either
    // route.
    std::vector<std::pair<QString, QStringList>> started;
    std::vector<std::pair<QString, QString>> environment;
    int quits = 0;
    // Set to false to make both start hooks report failure; the attempt is still recorded.
    bool start_works = true;

    // The hooks capture this Recorder by pointer, so it must outlive them and stay where it is.
    app_update::RestartHooks hooks() {
        app_update::RestartHooks hooks;
        hooks.start_detached = [this](const QString& program, const QStringList& arguments) {
            started.emplace_back(program, arguments);
            return start_works;
        };
        hooks.start_detached_with = [this](const QString& program, const QStringList& arguments,
                                           const std::vector<std::pair<QString, QString>>& extra) {
            started.emplace_back(program, arguments);
            environment = extra;
            return start_works;
        };
        hooks.quit = [this] { ++quits; };
        // A fixed path keeps the expected values independent of where the test binary lives.
        hooks.executable = [] { return std::optional<QString>("/usr/bin/vuro"); };
        return hooks;
    }
};

// The started path is the one in APPIMAGE, neither the downloaded package nor the executable
// hook's /usr/bin/vuro.
TEST(Restart, AppImageStartsTheImageNotTheExtractedProgram) {
    Recorder recorder;
    setenv("APPIMAGE", "/home/me/Apps/Vuro.AppImage", 1);
    ASSERT_TRUE(app_update::restart("appimage", "/cache/vuro-0.2.0.AppImage", recorder.hooks()));
    ASSERT_EQ(recorder.started.size(), 1u);
    EXPECT_EQ(recorder.started[0].first, "/home/me/Apps/Vuro.AppImage");
    EXPECT_TRUE(recorder.started[0].second.isEmpty());
    EXPECT_EQ(recorder.quits, 1);

    // Without the variable, restart fails before it uses a hook: nothing is started and the
    // program keeps running.
    unsetenv("APPIMAGE");
    Recorder unset;
    const Outcome outcome = app_update::restart("appimage", "/cache/x", unset.hooks());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "APPIMAGE is not set");
    EXPECT_TRUE(unset.started.empty());
    EXPECT_EQ(unset.quits, 0);
}

// The package path plays no part in the expected start, because the installed program is simply
// run again from its own path.
TEST(Restart, DebStartsTheRunningExecutableAndQuits) {
    Recorder recorder;
    ASSERT_TRUE(app_update::restart("deb", "/cache/vuro-0.2.0.deb", recorder.hooks()));
    ASSERT_EQ(recorder.started.size(), 1u);
    EXPECT_EQ(recorder.started[0].first, "/usr/bin/vuro");
    EXPECT_EQ(recorder.quits, 1);

    // A program that cannot be started again does not quit.
    Recorder failing;
    failing.start_works = false;
    const Outcome outcome = app_update::restart("deb", "/cache/vuro-0.2.0.deb", failing.hooks());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "start /usr/bin/vuro");
    EXPECT_EQ(failing.quits, 0);
}

TEST(Restart, WindowsInstallerGetsItsPathsThroughTheEnvironment) {
    Recorder recorder;
    ASSERT_TRUE(app_update::restart("exe_x64", "C:/cache/vuro-0.2.0.exe", recorder.hooks()));
    ASSERT_EQ(recorder.started.size(), 1u);
    EXPECT_EQ(recorder.started[0].first, "powershell");
    const QStringList arguments = recorder.started[0].second;
    // Asserted first because arguments[5], the script text, is read below.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.mid(0, 5), (QStringList{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command"}));
    // The paths are never part of the script text.
    EXPECT_FALSE(arguments[5].contains("vuro-0.2.0.exe"));
    ASSERT_EQ(recorder.environment.size(), 3u);
    EXPECT_EQ(recorder.environment[0].first, "VURO_UPDATE_PID");
    // The process number is passed as decimal text, since environment values are strings.
    EXPECT_EQ(recorder.environment[0].second, QString::number(::getpid()));
    EXPECT_EQ(recorder.environment[1], std::make_pair(QString("VURO_UPDATE_INSTALLER"), QString("C:/cache/vuro-0.2.0.exe")));
    EXPECT_EQ(recorder.environment[2], std::make_pair(QString("VURO_UPDATE_APP"), QString("/usr/bin/vuro")));
    EXPECT_EQ(recorder.quits, 1);

    // The quit must depend on a successful start here too; otherwise the user would be left with
    // neither the program nor the installer.
    Recorder failing;
    failing.start_works = false;
    const Outcome outcome = app_update::restart("exe_x64", "C:/x.exe", failing.hooks());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "start the installer");
    EXPECT_EQ(failing.quits, 0);
}

}  // namespace
