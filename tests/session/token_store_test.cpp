// Token storage against the real Secret Service of the test session (scripts/test-env.sh), a
// keyring that fails on purpose, and a child process that has no session bus at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "token_store.h"

namespace {

namespace fs = std::filesystem;

struct Reports {
    std::vector<std::string> lines;
    // The returned function holds a pointer to this object, so the Reports must stay in place and
    // outlive each storage that was given the reporter.
    session::FailureReporter reporter() {
        return [this](std::string_view action, std::string_view error) {
            lines.push_back(std::string(action) + ": " + std::string(error));
        };
    }
    bool mention(std::string_view text) const {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// A file that cannot be opened gives an empty string, so tests that care whether the file exists
// check that separately.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spill(const fs::path& path, std::string_view text, mode_t mode = 0600) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before the mode changes. The chmod is needed because the umask shapes the mode of a new file
    // and an existing file keeps its old one.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// Returns type and permission bits together, so callers mask with 0777 or use S_ISREG. lstat
// describes a symbolic link itself rather than its target, which the link test depends on. A path
// that cannot be examined gives 0, which matches neither check.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

// `secret-tool search --all service <id>`: one map of lines per item found.
std::vector<std::map<std::string, std::string>> secret_tool_items(const std::string& service) {
    QProcess tool;
    tool.start("secret-tool", {"search", "--all", "service", QString::fromStdString(service)});
    tool.waitForFinished(10000);
    std::vector<std::map<std::string, std::string>> items;
    // Both streams are read as one text, standard output first. A line is filed under the item
    // header most recently seen, so headers have to come before the lines that belong to them.
    std::istringstream lines(tool.readAllStandardOutput().toStdString() +
                             tool.readAllStandardError().toStdString());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[")) {
            items.emplace_back();
            continue;
        }
        // Splits at the first " = ", so a value that contains the same characters stays whole:
        // "attribute.service = x" gives the key "attribute.service" and the value "x". Lines
        // before the first header have no item to join and are dropped.
        const auto eq = line.find(" = ");
        if (eq == std::string::npos || items.empty()) continue;
        items.back()[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return items;
}

// Items outlive the process in the Secret Service, so a fixed id could meet those of another run.
// The process id and a random number keep runs, tests and the child process apart.
std::string unique_service() {
    return "dev.vuro.Desktop.test." + std::to_string(::getpid()) + "." +
           std::to_string(QRandomGenerator::global()->generate());
}

// A keyring that cannot be reached, as with a locked collection or a refusing service.
class BrokenKeyring final : public session::Keyring {
public:
    // Failed means the keyring gave no answer, which storage must treat differently from an answer
    // that nothing is stored: after a failure it must not move the file token.
    secret_store::Lookup lookup() override {
        return {secret_store::Lookup::Kind::Failed, {}, "the collection is locked"};
    }
    // The returned text is the error; an empty optional would mean success. The attempt is counted
    // although it fails, so a test can tell a refused store from one never tried.
    std::optional<std::string> store(std::string_view) override {
        ++stores;
        return "the collection is locked";
    }
    std::optional<std::string> clear() override { return "the collection is locked"; }
    int stores = 0;
};

// Both fixtures search the report lines for exactly this text when a test ends, so a test guards
// against leaks only if it uses this token.
constexpr std::string_view token = "tok_4f9a1c2e";

// Storage over the real Secret Service under a service id of its own, and a private folder.
class RealKeyring : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        service = unique_service();
        keyring = std::make_shared<session::SecretServiceKeyring>(service);
        // The folder "vuro" is not created here; spill or the storage has to make it.
        file = fs::path(dir.path().toStdString()) / "vuro" / "token";
    }
    // The item lives in the Secret Service, not in the temporary folder, so it has to be cleared
    // by hand.
    void TearDown() override {
        (void)keyring->clear();
        // Whatever happened, the token never reached a report line.
        for (const auto& line : reports.lines) { EXPECT_EQ(line.find(token), std::string::npos) << line; }
    }
    // Builds a new storage on each call, so successive steps behave like separate program starts:
    // a token can only come back from the keyring or the file, not from memory.
    session::TokenStorage storage() { return session::TokenStorage(keyring, file, reports.reporter()); }

    QTemporaryDir dir;
    std::string service;
    std::shared_ptr<session::SecretServiceKeyring> keyring;
    fs::path file;
    Reports reports;
};

TEST_F(RealKeyring, KeepStoresTheItemWithExactlyItsFourAttributes) {
    spill(file, "stale-token");  // left from an earlier fallback
    storage().keep_token(token);

    const auto items = secret_tool_items(service);
    // Stops the test here on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(items.size(), 1u);
    const auto& item = items.front();
    std::map<std::string, std::string> attributes;
    for (const auto& [key, value] : item) {
        // "attribute." is 10 characters long, so "attribute.username" becomes "username". Other
        // lines, such as the secret, are left out of the comparison.
        if (key.starts_with("attribute.")) attributes[key.substr(10)] = value;
    }
    const std::map<std::string, std::string> expected{{"service", service},
                                                      {"username", "api_token"},
                                                      {"target", "default"},
                                                      {"application", "vuro-desktop"}};
    // Compares whole maps, so an extra attribute fails as surely as a missing or changed one.
    EXPECT_EQ(attributes, expected);
    // No schema of our own: gnome-keyring shows its generic item type for items stored without one.
    if (item.contains("schema")) {
        EXPECT_EQ(item.at("schema"), "org.freedesktop.Secret.Generic");
    }
    EXPECT_EQ(item.at("secret"), token);
    EXPECT_FALSE(fs::exists(file)) << "the keyring took the token, so the file goes";
    EXPECT_TRUE(reports.lines.empty());

    // Keeping again replaces the one item instead of adding a second.
    storage().keep_token("tok_second");
    ASSERT_EQ(secret_tool_items(service).size(), 1u);
    EXPECT_EQ(storage().read_token(), "tok_second");
}

TEST_F(RealKeyring, KeyringTokenWinsAndTheStaleFileIsRemoved) {
    // store returns an error or nothing, so false here means the item was stored. The blanks
    // around the token are there to show that reading trims a keyring secret too.
    ASSERT_FALSE(keyring->store("  tok_from_keyring\n"));
    spill(file, "tok_stale");
    EXPECT_EQ(storage().read_token(), "tok_from_keyring");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(reports.lines.empty());
}

TEST_F(RealKeyring, TokenOnlyInTheFileMovesIntoTheKeyring) {
    spill(file, std::string(token) + "\n");
    // Reading does the move itself: it finds no item, takes the token from the file, stores it and
    // deletes the file. The line end is trimmed first, as the stored secret below has none.
    EXPECT_EQ(storage().read_token(), token);
    EXPECT_FALSE(fs::exists(file));
    const auto items = secret_tool_items(service);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().at("secret"), token);
    // The next start finds it in the keyring alone.
    EXPECT_EQ(storage().read_token(), token);
    EXPECT_TRUE(reports.lines.empty());
}

TEST_F(RealKeyring, BlankKeyringSecretCountsAsMissing) {
    ASSERT_FALSE(keyring->store(" \t\n"));
    // No file exists yet, so a blank secret leaves nothing to return. Once the file appears, its
    // token is returned and also replaces the blank item.
    EXPECT_EQ(storage().read_token(), std::nullopt);
    spill(file, "tok_file");
    EXPECT_EQ(storage().read_token(), "tok_file");
    EXPECT_EQ(secret_tool_items(service).front().at("secret"), "tok_file");
}

TEST_F(RealKeyring, ForgetRemovesBothPlacesAndNothingStoredIsNoFailure) {
    storage().forget_token();  // nothing stored anywhere
    EXPECT_TRUE(reports.lines.empty());

    ASSERT_FALSE(keyring->store(token));
    spill(file, token);
    // Both places must be emptied: a token left in the file would be moved back into the keyring
    // by the next read.
    storage().forget_token();
    EXPECT_TRUE(secret_tool_items(service).empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(storage().read_token(), std::nullopt);
    EXPECT_TRUE(reports.lines.empty());
}

TEST_F(RealKeyring, WithoutATokenFileKeepStoresNothingAndReadUsesTheKeyringOnly) {
    session::TokenStorage no_file(keyring, std::nullopt, reports.reporter());
    // Without a file path, keep_token does not even try the keyring, although it works. Reading
    // has no such condition, as the last step shows.
    no_file.keep_token(token);
    EXPECT_TRUE(secret_tool_items(service).empty());
    ASSERT_FALSE(keyring->store("tok_keyring"));
    EXPECT_EQ(no_file.read_token(), "tok_keyring");
}

class FailingKeyring : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Neither "cfg" nor "vuro" exists at the start, so keeping a token has to create two
        // levels of folders.
        file = fs::path(dir.path().toStdString()) / "cfg" / "vuro" / "token";
    }
    void TearDown() override {
        for (const auto& line : reports.lines) { EXPECT_EQ(line.find(token), std::string::npos) << line; }
    }
    session::TokenStorage storage() { return session::TokenStorage(keyring, file, reports.reporter()); }

    QTemporaryDir dir;
    fs::path file;
    // Held by its own type rather than as a Keyring, so that tests can read the stores counter.
    std::shared_ptr<BrokenKeyring> keyring = std::make_shared<BrokenKeyring>();
    Reports reports;
};

// With the keyring unreachable the file may be the only copy, so it must survive the read. The
// single report and a store count of 0 show that no move was attempted after the failed lookup.
TEST_F(FailingKeyring, ReadReportsAndReturnsTheFileTokenWithoutMovingIt) {
    spill(file, "  tok_file \n");
    EXPECT_EQ(storage().read_token(), "tok_file");
    EXPECT_EQ(reports.lines, std::vector<std::string>{"read the token: the collection is locked"});
    EXPECT_EQ(keyring->stores, 0);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(FailingKeyring, KeepWritesAPrivateFileCreatingItsFolders) {
    storage().keep_token(token);
    // A refused store is reported even though the file then takes the token, and the successful
    // fallback adds no line of its own.
    EXPECT_EQ(reports.lines, std::vector<std::string>{"keep the token: the collection is locked"});
    EXPECT_EQ(slurp(file), token);
    EXPECT_EQ(mode_of(file) & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(mode_of(file)));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(FailingKeyring, KeepTightensALooserExistingFile) {
    // The old text is longer than the 12 characters of the token, so overwriting without
    // truncating would leave a tail behind. The mode 0644 shows that the permissions of the old
    // file are not carried over.
    spill(file, "an older and much longer token text", 0644);
    storage().keep_token(token);
    EXPECT_EQ(slurp(file), token);
    EXPECT_EQ(mode_of(file) & 0777, 0600u);
}

TEST_F(FailingKeyring, KeepNeverWritesThroughASymbolicLink) {
    const fs::path elsewhere = fs::path(dir.path().toStdString()) / "elsewhere";
    spill(elsewhere, "untouched", 0644);
    fs::create_directories(file.parent_path());
    // Opening the token path for writing in the ordinary way would follow this link and overwrite
    // "elsewhere".
    fs::create_symlink(elsewhere, file);

    storage().keep_token(token);
    EXPECT_EQ(slurp(elsewhere), "untouched");
    // Shows that the link itself was replaced by a regular file. The content check alone could
    // not, because slurp follows links.
    EXPECT_TRUE(S_ISREG(mode_of(file)));
    EXPECT_EQ(mode_of(file) & 0777, 0600u);
    EXPECT_EQ(slurp(file), token);
}

TEST_F(FailingKeyring, KeepReportsAFileThatCannotBeWritten) {
    // The folder "vuro" is a plain file, so nothing can be created inside it.
    spill(file.parent_path(), "not a folder");
    storage().keep_token(token);
    // The order of the lines matters: the keyring is tried first and the file second. Error 20 is
    // ENOTDIR on Linux, raised because a parent in the path is a plain file.
    EXPECT_EQ(reports.lines,
              (std::vector<std::string>{"keep the token: the collection is locked",
                                        "keep the token in a file: Not a directory (os error 20)"}));
}

// The two removals are independent: a failing keyring is reported but must not keep the token file
// alive.
TEST_F(FailingKeyring, ForgetReportsAndStillDeletesTheFile) {
    spill(file, token);
    storage().forget_token();
    EXPECT_EQ(reports.lines, std::vector<std::string>{"forget the token: the collection is locked"});
    EXPECT_FALSE(fs::exists(file));
}

// An empty optional in token means that the bytes hold no usable token, as distinct from an empty
// one.
struct TrimCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> token;
};

class Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Trim, KeepsTheTokenBetweenUnicodeWhitespace) {
    EXPECT_EQ(session::trimmed_token(GetParam().bytes), GetParam().token);
}

// The no-break space and the ideographic space take two and three bytes in UTF-8, so a test of
// single bytes for whitespace would miss them. Invalid UTF-8 rejects the whole input instead of
// returning the readable part "tok".
INSTANTIATE_TEST_SUITE_P(Table, Trim, testing::Values(
    TrimCase{"line_end", "tok\n", "tok"},
    TrimCase{"crlf_and_tabs", "\t tok\r\n", "tok"},
    TrimCase{"no_break_and_ideographic_space", "\u00a0tok\u3000", "tok"},
    TrimCase{"inner_space_kept", " a b ", "a b"},
    TrimCase{"blank", " \n\t", std::nullopt},
    TrimCase{"empty", "", std::nullopt},
    TrimCase{"invalid_utf8", "tok\xff", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvCase {
    const char* name;
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::optional<std::string> path;
};

class TokenFile : public testing::TestWithParam<EnvCase> {};

TEST_P(TokenFile, FollowsTheConfigurationDirectory) {
    const auto& c = GetParam();
    // Both values are copied before anything changes, as the pointers from getenv may not survive
    // setenv.
    const std::string old_xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // Only this call runs under the changed environment. It is restored before the checks, because
    // a failing ASSERT returns at once and would leave the altered HOME to later tests.
    const auto path = session::token_file();
    ::setenv("HOME", old_home.c_str(), 1);
    old_xdg.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
    ASSERT_EQ(path.has_value(), c.path.has_value());
    if (path) {
        EXPECT_EQ(path->string(), *c.path);
    }
}

// An absolute XDG_CONFIG_HOME wins and needs no HOME. The relative "cfg" is passed over, so the
// path is built from HOME and ".config", just as when the variable is unset.
INSTANTIATE_TEST_SUITE_P(Table, TokenFile, testing::Values(
    EnvCase{"xdg", "/x/cfg", "/home/u", "/x/cfg/vuro/token"},
    EnvCase{"relative_xdg_ignored", "cfg", "/home/u", "/home/u/.config/vuro/token"},
    EnvCase{"home_only", nullptr, "/home/u", "/home/u/.config/vuro/token"},
    EnvCase{"xdg_without_home", "/x/cfg", nullptr, "/x/cfg/vuro/token"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs in a child process whose session bus address leads nowhere: the real Secret Service
// client fails, and the storage falls back to the file.
TEST(NoSecretService, ChildFallsBackToThePrivateFile) {
    // The parent test below sets this variable, so an ordinary run of the suite skips here. Its
    // value is the parent's temporary folder, which the parent also removes.
    const char* folder = std::getenv("VURO_NO_BUS_CHILD");
    if (folder == nullptr) GTEST_SKIP() << "runs only inside NoSecretService.RealClientWithoutABus";
    const fs::path file = fs::path(folder) / "vuro" / "token";
    Reports reports;
    session::TokenStorage storage(std::make_shared<session::SecretServiceKeyring>(unique_service()),
                                  file, reports.reporter());
    storage.keep_token(token);
    // Exactly one line means that the keyring failed and the file write succeeded. Only the start
    // of the line is compared, since the rest is the real client's own error text.
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_TRUE(reports.lines[0].starts_with("keep the token: ")) << reports.lines[0];
    EXPECT_EQ(mode_of(file) & 0777, 0600u);
    EXPECT_EQ(slurp(file), token);

    EXPECT_EQ(storage.read_token(), token);
    // The second line comes from the read: the keyring is tried again and fails again, and the
    // file token is returned and left in place.
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_TRUE(reports.lines[1].starts_with("read the token: ")) << reports.lines[1];
    EXPECT_TRUE(fs::exists(file));
    for (const auto& line : reports.lines) { EXPECT_EQ(line.find(token), std::string::npos); }
}

TEST(NoSecretService, RealClientWithoutABus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    // Starts from the current environment, so the child keeps whatever else the test program needs
    // to run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VURO_NO_BUS_CHILD", dir.path());
    // The folder is new and nothing creates "no-bus" in it, so connecting to this address fails.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path() + "/no-bus");
    env.remove("DISPLAY");  // no autolaunch of a bus either
    child.setProcessEnvironment(env);
    // Joins standard error to standard output, so the failure messages below show everything the
    // child printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test program again, by the name it was started with. The filter selects the
    // child test alone, so this test does not start itself over and over.
    child.start(QString::fromLocal8Bit(::program_invocation_name),
                {"--gtest_filter=NoSecretService.ChildFallsBackToThePrivateFile"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the child test is skipped or the filter matches nothing.
    // GoogleTest does not count a skipped test as passed, so this line proves that the test really
    // ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
