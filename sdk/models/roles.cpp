// The reader and writer of the records in roles.h, compiled once here.
#include "sdk/models/roles.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectRole> = record("ProjectRole",
    required("id", &ProjectRole::id),
    required("name", &ProjectRole::name),
    optional("color", &ProjectRole::color),
    optional("icon", &ProjectRole::icon),
    required("is_default", &ProjectRole::is_default),
    optional("system_key", &ProjectRole::system_key),
    optional("members_count", &ProjectRole::members_count),
    required("abilities", &ProjectRole::abilities));

// One element of the permissions list in the next table. Its three members are plain values, so
// the table has no optional entry.
template <>
constexpr auto record_table<ProjectRolesListResultPermission> = record("ProjectRolesListResultPermission",
    required("key", &ProjectRolesListResultPermission::key),
    required("group", &ProjectRolesListResultPermission::group),
    required("scoped", &ProjectRolesListResultPermission::scoped));

// The roles and permissions are lists of records with tables of their own above. The icons stay
// plain strings instead of SaveProjectRoleRequestIcon, so a name outside the 17 known there is
// held like the others.
template <>
constexpr auto record_table<ProjectRolesListResult> = record("ProjectRolesListResult",
    required("roles", &ProjectRolesListResult::roles),
    required("permissions", &ProjectRolesListResult::permissions),
    required("icons", &ProjectRolesListResult::icons),
    required("can_manage", &ProjectRolesListResult::can_manage));

// Three entries, tasks_title, tasks_description and tasks_dates, are an AbilityScope; the other
// twenty are bools. All 23 are required, so the set travels whole: a bool the caller leaves
// untouched is written as false, and changing one ability means filling in the rest from the
// current role first. A new ability needs both a member in roles.h and an entry here.
template <>
constexpr auto record_table<SaveProjectRoleRequestAbilities> = record("SaveProjectRoleRequestAbilities",
    required("tasks_create", &SaveProjectRoleRequestAbilities::tasks_create),
    required("tasks_title", &SaveProjectRoleRequestAbilities::tasks_title),
    required("tasks_description", &SaveProjectRoleRequestAbilities::tasks_description),
    required("tasks_dates", &SaveProjectRoleRequestAbilities::tasks_dates),
    required("tasks_priority", &SaveProjectRoleRequestAbilities::tasks_priority),
    required("tasks_move", &SaveProjectRoleRequestAbilities::tasks_move),
    required("tasks_assign", &SaveProjectRoleRequestAbilities::tasks_assign),
    required("tasks_attributes", &SaveProjectRoleRequestAbilities::tasks_attributes),
    required("tasks_parent", &SaveProjectRoleRequestAbilities::tasks_parent),
    required("tasks_delete", &SaveProjectRoleRequestAbilities::tasks_delete),
    required("comments_create", &SaveProjectRoleRequestAbilities::comments_create),
    required("comments_delete_any", &SaveProjectRoleRequestAbilities::comments_delete_any),
    required("columns_manage", &SaveProjectRoleRequestAbilities::columns_manage),
    required("attributes_manage", &SaveProjectRoleRequestAbilities::attributes_manage),
    required("members_manage", &SaveProjectRoleRequestAbilities::members_manage),
    required("settings_view", &SaveProjectRoleRequestAbilities::settings_view),
    required("settings_manage", &SaveProjectRoleRequestAbilities::settings_manage),
    required("history_view", &SaveProjectRoleRequestAbilities::history_view),
    required("history_revert", &SaveProjectRoleRequestAbilities::history_revert),
    required("automations_manage", &SaveProjectRoleRequestAbilities::automations_manage),
    required("automations_run", &SaveProjectRoleRequestAbilities::automations_run),
    required("repository_github", &SaveProjectRoleRequestAbilities::repository_github),
    required("repository_ssh", &SaveProjectRoleRequestAbilities::repository_ssh));

// Only the name is required. The abilities may be left out as a block, but once present they
// follow the table above with its 23 required entries. Since is_default is an optional bool,
// leaving it out is different from sending false. The icon is an enumeration here, which is why
// its type has a value codec below, while ProjectRole reads its icon as plain text.
template <>
constexpr auto record_table<SaveProjectRoleRequest> = record("SaveProjectRoleRequest",
    required("name", &SaveProjectRoleRequest::name),
    optional("color", &SaveProjectRoleRequest::color),
    optional("icon", &SaveProjectRoleRequest::icon),
    optional("is_default", &SaveProjectRoleRequest::is_default),
    optional("abilities", &SaveProjectRoleRequest::abilities));

// The readers and writers.

VURO_SDK_CODEC(ProjectRole)
VURO_SDK_CODEC(ProjectRolesListResultPermission)
VURO_SDK_CODEC(ProjectRolesListResult)
VURO_SDK_CODEC(SaveProjectRoleRequestAbilities)
VURO_SDK_CODEC(SaveProjectRoleRequest)
VURO_SDK_VALUE_CODEC(SaveProjectRoleRequestIcon)

}  // namespace sdk
