/*
 * Checks how the desktop preferences are turned into JSON and back, and how prefs::Store keeps
 * them in a file. The format tests work on texts alone, while the store tests give each store a
 * path in their own temporary folder. A change updates the record in memory at once and saves it
 * in the background, so a test calls wait_for_saves before it looks at the file. Text that breaks
 * a rule is refused as a whole and the defaults are used.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "prefs.h"

namespace fs = std::filesystem;

namespace {

const char* const defaults_text = R"({
  "is_rail_expanded": true,
  "task_panel_width": 680.0,
  "opens_tasks_full": false,
  "theme": "system",
  "locale": null,
  "interface_scale": 100,
  "is_low_vision": false,
  "board_views": {},
  "has_seen_zen_hint": false,
  "cache_limit_gb": 15,
  "auto_original_mb": 5
})";

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Makes the parent folders first. The temporary stream closes at the end of the statement, so a
// store created next reads the full text.
void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class PrefsFile : public testing::Test {
protected:
    // Nothing is created here: each test decides whether a file, a folder or nothing waits at the
    // path.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vuro-prefs-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        file_ = dir_ / "vuro" / "desktop.json";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    fs::path file_;
};

}  // namespace

TEST(PrefsFormat, DefaultsAreWrittenExactly) {
    EXPECT_EQ(prefs::to_json_text(prefs::Prefs{}), defaults_text);
}

TEST(PrefsFormat, ChangedRecordRoundTripsAndKeepsShortFloats) {
    prefs::Prefs p;
    // The nearest float to 0.1 is about 0.100000001490116 when widened to double. The text has to
    // be the shortest one that gives the same float back, so 0.1 is expected.
    p.task_panel_width = 0.1f;
    p.locale = "ru";
    p.theme = "dark";
    p.board_views = {{"acme", "table"}, {"beta", "list"}};
    // The largest 32-bit unsigned value, which has to survive the trip through text.
    p.cache_limit_gb = 4294967295u;
    const std::string text = prefs::to_json_text(p);
    EXPECT_NE(text.find("\"task_panel_width\": 0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"board_views\": {\n    \"acme\": \"table\",\n    \"beta\": \"list\"\n  },"),
              std::string::npos)
        << text;
    const auto back = prefs::from_json_text(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, p);
}

// One text to parse. The expected record is described as changes to the defaults, and without a
// function it is the defaults themselves.
struct LoadCase {
    const char* name;
    const char* text;
    bool valid;  // false: the defaults
    std::function<void(prefs::Prefs&)> expected = [](prefs::Prefs&) {};
};

class PrefsParse : public testing::TestWithParam<LoadCase> {};

TEST_P(PrefsParse, GivesTheRecordOrNothing) {
    const auto& c = GetParam();
    const auto parsed = prefs::from_json_text(c.text);
    // Stops on a mismatch, so the dereference below is reached with a value present.
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (!parsed) return;
    // Starting from the defaults also checks that fields missing from the text keep them.
    prefs::Prefs expected;
    c.expected(expected);
    EXPECT_EQ(*parsed, expected) << prefs::to_json_text(*parsed);
}

// One bad field makes the whole text invalid, even if the rest could be read. Unknown keys are
// skipped whatever they hold, and an integer is accepted for the width, but whole-number fields
// refuse 100.5 and -5. The value 4294967296 is one more than 32 bits can hold. A repeated key is
// refused at the top and inside board_views alike. An unknown view name such as "whatever" is kept
// as text and gets its meaning in board_view.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefsParse,
    testing::Values(
        LoadCase{"only_theme", R"({"theme": "dark"})", true, [](prefs::Prefs& p) { p.theme = "dark"; }},
        LoadCase{"unknown_key_skipped", R"({"zoom": [1, {"a": 2}], "is_low_vision": true})", true,
                 [](prefs::Prefs& p) { p.is_low_vision = true; }},
        LoadCase{"null_locale", R"({"locale": null})", true},
        LoadCase{"integer_width", R"({"task_panel_width": 700})", true,
                 [](prefs::Prefs& p) { p.task_panel_width = 700.0f; }},
        LoadCase{"board_views", R"({"board_views": {"a": "list", "b": "whatever"}})", true,
                 [](prefs::Prefs& p) { p.board_views = {{"a", "list"}, {"b", "whatever"}}; }},
        LoadCase{"scale_as_string", R"({"interface_scale": "100"})", false},
        LoadCase{"negative_scale", R"({"interface_scale": -5})", false},
        LoadCase{"fractional_scale", R"({"interface_scale": 100.5})", false},
        LoadCase{"scale_beyond_u32", R"({"cache_limit_gb": 4294967296})", false},
        LoadCase{"key_twice", R"({"theme": "dark", "theme": "light"})", false},
        LoadCase{"nested_key_twice", R"({"board_views": {"a": "list", "a": "table"}})", false},
        LoadCase{"trailing_text", R"({"theme": "dark"} x)", false},
        LoadCase{"not_an_object", R"(["theme"])", false},
        LoadCase{"not_json", "theme = dark", false},
        LoadCase{"wrong_view_type", R"({"board_views": {"a": 1}})", false},
        LoadCase{"locale_number", R"({"locale": 7})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsBoardView, UnknownNamesAreKanban) {
    prefs::Prefs p;
    p.board_views = {{"a", "list"}, {"b", "table"}, {"c", "grid"}};
    EXPECT_EQ(p.board_view("a"), prefs::BoardViewMode::List);
    EXPECT_EQ(p.board_view("b"), prefs::BoardViewMode::Table);
    // A name that is not known and a board without an entry both give Kanban, so the lookup needs
    // no error case.
    EXPECT_EQ(p.board_view("c"), prefs::BoardViewMode::Kanban);
    EXPECT_EQ(p.board_view("missing"), prefs::BoardViewMode::Kanban);
}

TEST_F(PrefsFile, MissingFileGivesDefaultsAndIsWrittenOnlyAfterAChange) {
    prefs::Store store(file_);
    // Nothing is pending here, so this returns at once; waiting makes sure that merely creating
    // the store wrote no file.
    store.wait_for_saves();
    EXPECT_EQ(store.current(), prefs::Prefs{});
    EXPECT_FALSE(fs::exists(file_));

    store.change([](prefs::Prefs& p) { p.locale = "ru"; });
    store.wait_for_saves();
    const std::string text = read(file_);
    EXPECT_NE(text.find("\"locale\": \"ru\","), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}') << "no newline after the closing brace";
}

TEST_F(PrefsFile, InvalidFileIsKeptUntilTheUserChangesSomething) {
    // The repeated key makes this invalid, though many JSON readers would accept it and keep one
    // of the values.
    const std::string broken = R"({"theme": "dark", "theme": "light"})";
    write(file_, broken);
    // The file is read while the store is constructed, so capturing has to begin before that.
    testing::internal::CaptureStderr();
    prefs::Store store(file_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an invalid file is no failure to report";
    EXPECT_EQ(store.current(), prefs::Prefs{});
    EXPECT_EQ(read(file_), broken);

    // The first change replaces the broken file with a full record: the defaults plus this one
    // flag.
    store.change([](prefs::Prefs& p) { p.has_seen_zen_hint = true; });
    store.wait_for_saves();
    const auto saved = prefs::from_json_text(read(file_));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->has_seen_zen_hint);
}

TEST_F(PrefsFile, QuickChangesAllReachTheFileWithoutLeftovers) {
    prefs::Store store(file_);
    // Twenty changes follow each other without waiting, so saves may still be running when the
    // next change comes. The file must end with the last state, not with one from a slower save.
    for (int i = 0; i < 20; ++i) {
        store.change([i](prefs::Prefs& p) { p.board_views["b" + std::to_string(i)] = "list"; });
    }
    store.change([](prefs::Prefs& p) { p.theme = "light"; });
    store.wait_for_saves();
    const auto saved = prefs::from_json_text(read(file_));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->board_views.size(), 20u);
    EXPECT_EQ(saved->theme, "light");
    int entries = 0;
    // A save may use a helper file in the same folder. Once the saves are done, desktop.json has
    // to be the single entry left.
    for (const auto& item : fs::directory_iterator(file_.parent_path())) {
        EXPECT_EQ(item.path().filename(), "desktop.json") << "temporary file left behind";
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(PrefsFile, UnreadableFileIsReportedAndGivesDefaults) {
    // Reading a folder as a file fails with error 21, EISDIR on Linux. Unlike a missing or invalid
    // file, this is reported.
    fs::create_directories(file_);  // a folder where the file should be
    testing::internal::CaptureStderr();
    prefs::Store store(file_);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("read the desktop preferences: ", 0), 0u) << err;
    EXPECT_NE(err.find("(os error 21)"), std::string::npos) << err;
    EXPECT_EQ(store.current(), prefs::Prefs{});
}

TEST_F(PrefsFile, FolderThatCannotBeCreatedIsReportedOnEveryChange) {
    // A file takes the place of the parent folder, so creating the folder for desktop.json must
    // fail.
    write(dir_ / "vuro", "a file, not a folder");
    prefs::Store store(file_);
    // Capturing starts after the store exists, so a message from loading is not counted among the
    // reports.
    testing::internal::CaptureStderr();
    store.change([](prefs::Prefs& p) { p.theme = "dark"; });
    // Waiting after each change lets the first save finish before the second begins, so the count
    // of two does not depend on how quick changes are combined.
    store.wait_for_saves();
    store.change([](prefs::Prefs& p) { p.theme = "light"; });
    store.wait_for_saves();
    const std::string err = testing::internal::GetCapturedStderr();
    std::istringstream lines(err);
    std::string line;
    int reports = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("save the desktop preferences: ", 0), 0u) << line;
        ++reports;
    }
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(store.current().theme, "light") << "the record keeps the change";
}

TEST_F(PrefsFile, PathFollowsXdgConfigHomeOnlyWhenAbsolute) {
    // Copied into strings because the pointer from getenv may no longer be valid after setenv.
    const std::string saved_xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    // Tells an unset variable from an empty one, since both give an empty saved text.
    const bool had_xdg = std::getenv("XDG_CONFIG_HOME") != nullptr;
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(prefs::path(), fs::path("/cfg/vuro/desktop.json"));
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    // A relative value is ignored as if unset, so the path does not depend on the working
    // directory.
    EXPECT_EQ(prefs::path(), fs::path("/home/someone/.config/vuro/desktop.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(prefs::path(), fs::path("/home/someone/.config/vuro/desktop.json"));
    ::setenv("HOME", saved_home.c_str(), 1);
    // If it was unset before, the unsetenv above has already put that state back.
    if (had_xdg) ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
}
