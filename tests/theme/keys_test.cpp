// Every colour key that a QML file names with a literal (Theme.colors.key, Theme.colors["key"])
// exists in both themes of the kit's theme set, so a mistyped key fails here, by name, before
// any view shows it.

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "kit/theme.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Reads the QML sources as text, collects each colour key written as a literal together with its
// file, and looks the pairs up in the light and the dark theme. A second test compares the colour
// count of the running theme with that of the light theme. Keys put together at run time are not
// literals, so the scan does not see them.
std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ThemeKeys, EveryColourKeyTheViewsNameExistsInBothThemes) {
    const fs::path root = test_support::source_dir().toStdString();
    // Group 1 takes a dotted key and group 2 a quoted one: Theme.colors.ring gives ring,
    // Theme.colors["muted.foreground"] gives muted.foreground with its dot.
    const std::regex use(R"re(Theme\s*\.\s*colors\s*(?:\.\s*([A-Za-z_][A-Za-z0-9_]*)|\[\s*"([^"]+)"\s*\]))re");
    std::set<std::pair<std::string, std::string>> uses;  // key, file
    for (const char* top : {"src", "kit"}) {
        for (const auto& item : fs::recursive_directory_iterator(root / top)) {
            if (!item.is_regular_file() || item.path().extension() != ".qml") continue;
            const std::string text = read(item.path());
            // The iterator points into text, so the string must be a named variable that outlives
            // the loop.
            for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it)
                uses.emplace((*it)[1].matched ? (*it)[1].str() : (*it)[2].str(),
                             fs::relative(item.path(), root).string());
        }
    }
    // If the pattern stopped matching, the set would be empty and the lookups below would pass
    // with nothing checked.
    ASSERT_GT(uses.size(), 20u) << "no colour keys found under " << root;
    const auto& theme = kit::Theme::instance();
    for (const char* name : {"Vuro Light", "Vuro Dark"}) {
        const kit::ThemeColors* colors = theme.find(name);
        ASSERT_NE(colors, nullptr) << name;
        for (const auto& [key, file] : uses)
            EXPECT_TRUE(colors->colors.count(key)) << "unknown colour key \"" << key << "\" in " << file << " (" << name << ")";
    }
}

TEST(ThemeKeys, TheKitStartsWithItsOwnThemeSet) {
    const auto& theme = kit::Theme::instance();
    EXPECT_TRUE(theme.has_color(QStringLiteral("background")));
    EXPECT_EQ(theme.colors().size(), qsizetype(theme.find("Vuro Light")->colors.size() + 1))
        << "every key of either theme, the dark theme's extra key among them";
}
