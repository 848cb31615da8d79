// The reader and writer of the records in project_team.h, compiled once here.
#include "sdk/models/project_team.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectMember> = record("ProjectMember",
    required("id", &ProjectMember::id),
    required("user_id", &ProjectMember::user_id),
    required("role", &ProjectMember::role),
    optional("user", &ProjectMember::user),
    optional("joined_at", &ProjectMember::joined_at));

// Role ids are 64-bit integers, while ProjectMember carries its role as text, so the two cannot be
// matched by comparing them directly.
template <>
constexpr auto record_table<ProjectTeamListResultRole> = record("ProjectTeamListResultRole",
    required("id", &ProjectTeamListResultRole::id),
    required("name", &ProjectTeamListResultRole::name),
    optional("color", &ProjectTeamListResultRole::color),
    optional("icon", &ProjectTeamListResultRole::icon),
    optional("system_key", &ProjectTeamListResultRole::system_key));

// Members are free JSON maps, not ProjectMember records, so the table above plays no part in
// reading them and the keys inside, such as "role", are not checked here. Code that uses a member
// has to handle a missing key itself. The roles do go through the ProjectTeamListResultRole table.
template <>
constexpr auto record_table<ProjectTeamListResult> = record("ProjectTeamListResult",
    required("members", &ProjectTeamListResult::members),
    required("roles", &ProjectTeamListResult::roles),
    required("can_manage", &ProjectTeamListResult::can_manage),
    required("can_manage_roles", &ProjectTeamListResult::can_manage_roles));

// The readers and writers.

VURO_SDK_CODEC(ProjectMember)
VURO_SDK_CODEC(ProjectTeamListResultRole)
VURO_SDK_CODEC(ProjectTeamListResult)

}  // namespace sdk
