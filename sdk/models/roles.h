#pragma once

// A project's roles and the abilities a role grants.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/enums.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectRole {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> color;
    std::optional<std::string> icon;
    bool is_default = false;
    std::optional<std::string> system_key;
    std::optional<std::int64_t> members_count;
    MapOrList<Json> abilities;  // ability key to true/false or a scope text
};

struct ProjectRolesListResultPermission {
    std::string key;
    std::string group;
    bool scoped = false;
};

struct ProjectRolesListResult {
    std::vector<ProjectRole> roles;
    std::vector<ProjectRolesListResultPermission> permissions;
    std::vector<std::string> icons;
    bool can_manage = false;
};

// "null" is the four-letter icon name, not the absence of an icon.
struct SaveProjectRoleRequestIcon : StringEnum<SaveProjectRoleRequestIcon> {
    enum Value : std::uint16_t {
        Shield, User, Users, Eye, Star, Crown, Code, Bug, Pen, Palette, Briefcase, Rocket, Wrench, Book,
        Sparkles, Bot, Null, Unrecognized
    };
    static constexpr std::array<std::string_view, 17> wire_names{
        "shield", "user", "users", "eye", "star", "crown", "code", "bug", "pen", "palette", "briefcase",
        "rocket", "wrench", "book", "sparkles", "bot", "null"};
    using StringEnum::StringEnum;
};

// The 23 abilities of a role, in the order the service lists them.
struct SaveProjectRoleRequestAbilities {
    bool tasks_create = false;
    AbilityScope tasks_title;
    AbilityScope tasks_description;
    AbilityScope tasks_dates;
    bool tasks_priority = false;
    bool tasks_move = false;
    bool tasks_assign = false;
    bool tasks_attributes = false;
    bool tasks_parent = false;
    bool tasks_delete = false;
    bool comments_create = false;
    bool comments_delete_any = false;
    bool columns_manage = false;
    bool attributes_manage = false;
    bool members_manage = false;
    bool settings_view = false;
    bool settings_manage = false;
    bool history_view = false;
    bool history_revert = false;
    bool automations_manage = false;
    bool automations_run = false;
    bool repository_github = false;
    bool repository_ssh = false;
};

// The body of creating and changing a role; the role pages build it as JSON and read it in.
struct SaveProjectRoleRequest {
    std::string name;
    std::optional<std::string> color;
    std::optional<SaveProjectRoleRequestIcon> icon;
    std::optional<bool> is_default;
    std::optional<SaveProjectRoleRequestAbilities> abilities;
};

// Read and written by sdk/models/roles.cpp.
VURO_SDK_EXTERN_CODEC(ProjectRole)
VURO_SDK_EXTERN_CODEC(ProjectRolesListResultPermission)
VURO_SDK_EXTERN_CODEC(ProjectRolesListResult)
VURO_SDK_EXTERN_CODEC(SaveProjectRoleRequestAbilities)
VURO_SDK_EXTERN_CODEC(SaveProjectRoleRequest)
VURO_SDK_EXTERN_VALUE_CODEC(SaveProjectRoleRequestIcon)

}  // namespace sdk
