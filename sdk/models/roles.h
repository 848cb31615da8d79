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

    static constexpr auto json_record = record("ProjectRole",
        required("id", &ProjectRole::id),
        required("name", &ProjectRole::name),
        optional("color", &ProjectRole::color),
        optional("icon", &ProjectRole::icon),
        required("is_default", &ProjectRole::is_default),
        optional("system_key", &ProjectRole::system_key),
        optional("members_count", &ProjectRole::members_count),
        required("abilities", &ProjectRole::abilities));
};

struct ProjectRolesListResultPermission {
    std::string key;
    std::string group;
    bool scoped = false;

    static constexpr auto json_record = record("ProjectRolesListResultPermission",
        required("key", &ProjectRolesListResultPermission::key),
        required("group", &ProjectRolesListResultPermission::group),
        required("scoped", &ProjectRolesListResultPermission::scoped));
};

struct ProjectRolesListResult {
    std::vector<ProjectRole> roles;
    std::vector<ProjectRolesListResultPermission> permissions;
    std::vector<std::string> icons;
    bool can_manage = false;

    static constexpr auto json_record = record("ProjectRolesListResult",
        required("roles", &ProjectRolesListResult::roles),
        required("permissions", &ProjectRolesListResult::permissions),
        required("icons", &ProjectRolesListResult::icons),
        required("can_manage", &ProjectRolesListResult::can_manage));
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

    using A = SaveProjectRoleRequestAbilities;
    static constexpr auto json_record = record("SaveProjectRoleRequestAbilities",
        required("tasks_create", &A::tasks_create),
        required("tasks_title", &A::tasks_title),
        required("tasks_description", &A::tasks_description),
        required("tasks_dates", &A::tasks_dates),
        required("tasks_priority", &A::tasks_priority),
        required("tasks_move", &A::tasks_move),
        required("tasks_assign", &A::tasks_assign),
        required("tasks_attributes", &A::tasks_attributes),
        required("tasks_parent", &A::tasks_parent),
        required("tasks_delete", &A::tasks_delete),
        required("comments_create", &A::comments_create),
        required("comments_delete_any", &A::comments_delete_any),
        required("columns_manage", &A::columns_manage),
        required("attributes_manage", &A::attributes_manage),
        required("members_manage", &A::members_manage),
        required("settings_view", &A::settings_view),
        required("settings_manage", &A::settings_manage),
        required("history_view", &A::history_view),
        required("history_revert", &A::history_revert),
        required("automations_manage", &A::automations_manage),
        required("automations_run", &A::automations_run),
        required("repository_github", &A::repository_github),
        required("repository_ssh", &A::repository_ssh));
};

// The body of creating and changing a role; the role pages build it as JSON and read it in.
struct SaveProjectRoleRequest {
    std::string name;
    std::optional<std::string> color;
    std::optional<SaveProjectRoleRequestIcon> icon;
    std::optional<bool> is_default;
    std::optional<SaveProjectRoleRequestAbilities> abilities;

    static constexpr auto json_record = record("SaveProjectRoleRequest",
        required("name", &SaveProjectRoleRequest::name),
        optional("color", &SaveProjectRoleRequest::color),
        optional("icon", &SaveProjectRoleRequest::icon),
        optional("is_default", &SaveProjectRoleRequest::is_default),
        optional("abilities", &SaveProjectRoleRequest::abilities));
};

// Read and written by sdk/models/roles.cpp.
VURO_SDK_EXTERN_CODEC(ProjectRole)
VURO_SDK_EXTERN_CODEC(ProjectRolesListResultPermission)
VURO_SDK_EXTERN_CODEC(ProjectRolesListResult)
VURO_SDK_EXTERN_CODEC(SaveProjectRoleRequestAbilities)
VURO_SDK_EXTERN_CODEC(SaveProjectRoleRequest)
VURO_SDK_EXTERN_VALUE_CODEC(SaveProjectRoleRequestIcon)

}  // namespace sdk
