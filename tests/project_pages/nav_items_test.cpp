// The project's rail entries by the user's abilities.

#include <gtest/gtest.h>

#include <string>

#include "abilities.h"
#include "project_pages/nav_items.h"
#include "sdk/json.h"

namespace {

// Checks which entries nav_items() gives a project's rail, in which order and where they lead, for
// different abilities. The table flattens each result to one string through listed() and compares
// it with the expected text, so a missing, extra or misplaced entry fails a single check. That
// string tells only whether an entry has a route, so a separate test compares the routes
// themselves and two of the icons. Projects are built in memory, with their abilities parsed from
// JSON text.
struct NavCase {
    const char* name;
    const char* abilities;  // JSON object, or nullptr: not loaded
    std::optional<bool> has_automations;
    const char* entries;  // labels in order; the automations entry with its path
};

// An item with a route prints as its bare id, one without gets its web path in brackets: "board"
// against "automations(/p/atlas/automations)". An entry that gains or loses its route therefore
// changes the text too.
std::string listed(const std::vector<shell::NavItem>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ",";
        out += item.id;
        if (!item.route) out += "(" + item.web_path + ")";
    }
    return out;
}

class NavItems : public testing::TestWithParam<NavCase> {};

TEST_P(NavItems, FollowTheAbilities) {
    const auto& c = GetParam();
    sdk::Project project;
    project.slug = "atlas";
    project.has_automations = c.has_automations;
    // Skipped for nullptr, so the abilities stay unset, which is a different input from a parsed
    // object that grants nothing.
    if (c.abilities) project.abilities = sdk::Json::parse(c.abilities).get<abilities::Abilities>();
    EXPECT_EQ(listed(project_pages::nav_items(project)), c.entries);
}

// Managing gives the automations entry even when has_automations is false, and it leads to
// /automations. Running alone needs has_automations to be true, with nullopt counting as false,
// and leads to /automations/runs.
INSTANTIATE_TEST_SUITE_P(Table, NavItems, testing::Values(
    NavCase{"not_loaded", nullptr, true, "board,attributes,members,agents,settings"},
    NavCase{"nothing_granted", R"({"history_view":false,"settings_view":"none","automations_manage":null})", true,
            "board,attributes,members,agents,settings"},
    NavCase{"everything", R"({"automations_manage":true,"automations_run":true,"history_view":true,"settings_view":"all"})",
            false, "board,automations(/p/atlas/automations),history,attributes,members,agents,roles,settings"},
    NavCase{"manage_wins_over_runs", R"({"automations_manage":"own","automations_run":true})", true,
            "board,automations(/p/atlas/automations),attributes,members,agents,settings"},
    NavCase{"runs_without_automations", R"({"automations_run":true})", std::nullopt, "board,attributes,members,agents,settings"},
    NavCase{"runs_with_automations_false", R"({"automations_run":true})", false, "board,attributes,members,agents,settings"},
    NavCase{"runs_with_automations", R"({"automations_run":"own"})", true,
            "board,automations(/p/atlas/automations/runs),attributes,members,agents,settings"},
    NavCase{"automations_without_run", R"({"automations_run":"none"})", true, "board,attributes,members,agents,settings"},
    NavCase{"own_grants_history_and_roles", R"({"history_view":"own","settings_view":"own"})", std::nullopt,
            "board,history,attributes,members,agents,roles,settings"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavItems, RoutesCarryTheSlugAndTheirPage) {
    sdk::Project project;
    project.slug = "atlas";
    project.abilities = sdk::Json::parse(R"({"history_view":true,"settings_view":true})").get<abilities::Abilities>();
    const auto items = project_pages::nav_items(project);
    using shell::ProjectPageKind;
    using shell::ShellRoute;
    // No automations entry is expected, as these abilities do not name it.
    const std::vector<std::optional<ShellRoute>> want = {
        ShellRoute::project("atlas"),
        ShellRoute::project_page("atlas", ProjectPageKind::History),
        ShellRoute::project_page("atlas", ProjectPageKind::Attributes),
        ShellRoute::project_page("atlas", ProjectPageKind::Members),
        ShellRoute::project_page("atlas", ProjectPageKind::Agents),
        ShellRoute::project_page("atlas", ProjectPageKind::Roles),
        ShellRoute::project_settings("atlas"),
    };
    // An assertion rather than an expectation: it ends the test on a wrong size, before items is
    // read by index.
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(items[i].route, want[i]) << items[i].id;
    EXPECT_EQ(items[0].icon, "square-kanban");
    EXPECT_EQ(items[5].icon, "shield");
}

}  // namespace
