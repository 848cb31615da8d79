// The shared platform helpers: the base folders' one rule, and whole-file reads and atomic writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <optional>
#include <string>

#include "files.h"
#include "xdg.h"

namespace fs = std::filesystem;

namespace {

// Sets (or unsets, with nullptr) environment variables for one test and puts them back.
class Environment {
public:
    // An entry holding nullopt was unset before the test, so it is unset again rather than set to
    // an empty string.
    ~Environment() {
        for (const auto& [name, value] : saved_) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    void set(const char* name, const char* value) {
        // Just the first call for a name records its old value. A second call would otherwise save
        // the test's own value, and the destructor would put that back.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // Copied into a string at once, because the pointer from getenv may not outlive the
            // setenv below.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

struct FolderCase {
    const char* name;
    const char* variable;  // nullptr: unset
    const char* home;      // nullptr: unset
    // The expected config_home() written out by hand; nullopt means no folder at all.
    std::optional<std::string> config;
};

class BaseFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(BaseFolders, FollowOneRule) {
    const auto& c = GetParam();
    Environment env;
    env.set("HOME", c.home);
    // All four variables get the same value, so one table row drives every folder function.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        env.set(variable, c.variable);
    }
    // Works out the rule again for each folder: an absolute variable wins, else the default under
    // an absolute HOME, else nothing. With "x/base", "/home/u" and ".cache" it wants
    // "/home/u/.cache".
    const auto expect = [&](const std::optional<fs::path>& found, const char* default_under_home) {
        std::optional<std::string> wanted;
        if (c.variable && c.variable[0] == '/') wanted = c.variable;
        else if (c.home && c.home[0] == '/') wanted = (fs::path(c.home) / default_under_home).string();
        EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, wanted) << default_under_home;
    };
    expect(xdg::config_home(), ".config");
    expect(xdg::data_home(), ".local/share");
    expect(xdg::cache_home(), ".cache");
    const auto runtime = xdg::runtime_dir();
    // The runtime folder has no fallback under HOME: it exists exactly when its variable is
    // absolute.
    EXPECT_EQ(runtime.has_value(), c.variable && c.variable[0] == '/');
    // Compared with the table's literal, so this check does not depend on the rule as the lambda
    // above restates it.
    EXPECT_EQ(xdg::config_home() ? std::optional<std::string>(xdg::config_home()->string()) : std::nullopt, c.config);
}

INSTANTIATE_TEST_SUITE_P(Table, BaseFolders, testing::Values(
    FolderCase{"absolute_variable", "/x/base", "/home/u", "/x/base"},
    FolderCase{"relative_variable_is_ignored", "x/base", "/home/u", "/home/u/.config"},
    FolderCase{"dot_relative_variable_is_ignored", "./base", "/home/u", "/home/u/.config"},
    FolderCase{"empty_variable_is_ignored", "", "/home/u", "/home/u/.config"},
    FolderCase{"unset_variable", nullptr, "/home/u", "/home/u/.config"},
    FolderCase{"absolute_variable_without_home", "/x/base", nullptr, "/x/base"},
    FolderCase{"relative_home_gives_nothing", nullptr, "home/u", std::nullopt},
    FolderCase{"nothing_at_all", nullptr, nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class Files : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder. The
        // folder is only cleared here, not made, so a test that needs it beforehand creates it.
        dir_ = fs::temp_directory_path() / ("vuro-files-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override {
        // Removing entries needs write permission on the folder, so the owner gets it back first.
        // Errors go to ignored_, as when a test never made the folder.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored_);
        fs::remove_all(dir_, ignored_);
    }
    static mode_t mode_of(const fs::path& file) {
        // lstat describes a link itself, not its target. The zeroed struct makes a failed call
        // read as mode 0.
        struct stat info {};
        ::lstat(file.c_str(), &info);
        return info.st_mode & 0777;
    }
    // Counts direct entries, dot files included, so a leftover temporary raises the number.
    int entries() const { return int(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

    fs::path dir_;
    std::error_code ignored_;
};

TEST_F(Files, WriteMakesFoldersAndReplacesWholly) {
    const fs::path file = dir_ / "a" / "b" / "settings.json";
    // A false result means no error, here even though neither dir_ nor its subfolders exist yet.
    ASSERT_FALSE(files::write_file(file, "first"));
    EXPECT_EQ(files::read_all(file).value(), "first");
    // The sizes go from 5 bytes to 100000 and then to 0, so a write that kept the old tail would
    // show up in the last read.
    ASSERT_FALSE(files::write_file(file, std::string(100000, 'x')));
    EXPECT_EQ(files::read_all(file).value(), std::string(100000, 'x'));
    ASSERT_FALSE(files::write_file(file, ""));
    EXPECT_EQ(files::read_all(file).value(), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022, for example, this expects 0644.
    EXPECT_EQ(mode_of(file), 0666 & ~mask);
    // The file already exists with its wider mode, so this shows that the requested mode wins over
    // the old one.
    ASSERT_FALSE(files::write_file(file, "secret", {.mode = 0600}));
    EXPECT_EQ(mode_of(file), 0600u);
}

TEST_F(Files, WriteReplacesASymbolicLinkInsteadOfFollowingIt) {
    fs::create_directories(dir_);
    const fs::path elsewhere = dir_ / "elsewhere";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // link is made.
    std::ofstream(elsewhere) << "keep me";
    const fs::path file = dir_ / "token";
    fs::create_symlink(elsewhere, file);
    ASSERT_FALSE(files::write_file(file, "tok", {.mode = 0600}));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(files::read_all(file).value(), "tok");
    EXPECT_EQ(files::read_all(elsewhere).value(), "keep me");
}

TEST_F(Files, FailuresLeaveTheOldFileAndNoTemporary) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold back root";
    fs::create_directories(dir_);
    const fs::path file = dir_ / "prefs.json";
    ASSERT_FALSE(files::write_file(file, "old"));
    // Without write permission the folder can still be listed and its files opened, but no entry
    // can be created or renamed in it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(files::write_file(file, "new"), std::errc::permission_denied);
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(files::read_all(file).value(), "old");
    EXPECT_EQ(entries(), 1);
}

// The rename itself fails (a folder stands where the file goes): also under root, which the
// permission case above cannot hold back. The temporary is removed and the folder kept.
TEST_F(Files, AFailedRenameLeavesNoTemporary) {
    // The inner folder makes "prefs.json" a non-empty directory, which a rename cannot replace
    // with a file.
    fs::create_directories(dir_ / "prefs.json" / "inside");
    EXPECT_EQ(files::write_file(dir_ / "prefs.json", "new"), std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.json" / "inside"));
    EXPECT_EQ(entries(), 1);
}

TEST_F(Files, ReadGivesTheOsError) {
    // SetUp removed dir_ and nothing has made it yet, so even the parent of this path is missing.
    EXPECT_EQ(files::read_all(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
    fs::create_directories(dir_);
    EXPECT_EQ(files::read_all(dir_).error(), std::errc::is_a_directory);
    // A folder where the file's folder should be: the write fails with the folder's error.
    std::ofstream(dir_ / "plain") << "x";
    EXPECT_TRUE(files::write_file(dir_ / "plain" / "inner", "x"));
}

}  // namespace
