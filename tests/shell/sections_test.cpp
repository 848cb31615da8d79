// The settings sections a project offers its user, by abilities and ownership.
#include <gtest/gtest.h>

#include "abilities.h"
#include "shell/sections.h"

namespace {

// Feeds a table of ability maps and ownership flags through allowed_sections and compares the
// project and development lists it returns. The lists are compared as vectors, so the order of the
// sections counts as well as their presence, and first() must match the head of the project list.
struct SectionsCase {
    const char* name;
    sdk::Json abilities;
    bool owner;
    std::vector<std::uint8_t> project;
    std::vector<std::uint8_t> development;
};

class AllowedSections : public testing::TestWithParam<SectionsCase> {};

TEST_P(AllowedSections, FollowTheAbilities) {
    const auto& c = GetParam();
    sdk::Project project;
    project.is_owner = c.owner;
    // A null entry leaves the project's abilities unset, which is a different case from an empty
    // map.
    if (!c.abilities.is_null()) {
        abilities::Abilities map;
        for (const auto& [key, value] : c.abilities.items()) map[key] = value;
        project.abilities = std::move(map);
    }
    const auto offered = shell::section::allowed_sections(project);
    EXPECT_EQ(offered.project, c.project);
    EXPECT_EQ(offered.development, c.development);
    // front() needs a non-empty list, so each row must expect at least one project section.
    EXPECT_EQ(offered.first(), c.project.front());
}

using V = std::vector<std::uint8_t>;
// Strings such as "all" and "own" grant like true, while "none" refuses like false. Without
// settings_view, 11 is offered alone even though both manage abilities are granted.
INSTANTIATE_TEST_SUITE_P(Table, AllowedSections, testing::Values(
    // Project 6, images 7, applications 8, notifications 9, display 10, repository 11,
    // servers 12, environment 13.
    SectionsCase{"no_map", nullptr, true, V{9, 10}, V{}},
    SectionsCase{"viewer", {{"settings_view", true}}, false, V{6, 7, 9, 10}, V{}},
    SectionsCase{"owner_sees_applications_before_images", {{"settings_view", "all"}}, true, V{6, 8, 7, 9, 10}, V{}},
    SectionsCase{"everything", {{"settings_view", true}, {"repository_ssh", "own"}, {"automations_manage", true},
                                {"settings_manage", true}}, false, V{6, 7, 9, 10}, V{11, 12, 13}},
    SectionsCase{"repository_alone_without_view", {{"repository_github", true}, {"automations_manage", true},
                                                   {"settings_manage", true}}, true, V{9, 10}, V{11}},
    SectionsCase{"refused_values", {{"settings_view", false}, {"repository_github", "none"}}, true, V{9, 10}, V{}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
