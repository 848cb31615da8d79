// The reader and writer of the records in project.h, compiled once here.
#include "sdk/models/project.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<Project> = record("Project",
    required("id", &Project::id),
    required("slug", &Project::slug),
    required("name", &Project::name),
    optional("description", &Project::description),
    optional("color", &Project::color),
    optional("avatar_url", &Project::avatar_url),
    optional("background_url", &Project::background_url),
    required("public_link", &Project::public_link),
    required("is_member", &Project::is_member),
    required("is_owner", &Project::is_owner),
    required("can_manage", &Project::can_manage),
    required("can_delete", &Project::can_delete),
    optional("abilities", &Project::abilities),
    optional("show_task_descriptions", &Project::show_task_descriptions),
    optional("has_automations", &Project::has_automations),
    optional("pull_requests_synced", &Project::pull_requests_synced),
    optional("agent_instructions", &Project::agent_instructions),
    required("disable_tests", &Project::disable_tests),
    optional("columns", &Project::columns),
    optional("task_types", &Project::task_types),
    optional("tasks_count", &Project::tasks_count),
    optional("members_count", &Project::members_count),
    optional("created_at", &Project::created_at),
    optional("updated_at", &Project::updated_at));

// The keys avatar and background differ from avatar_url and background_url in the Project table,
// so a project that was read cannot be sent back as it is. With just slug and name set, the body
// has those two keys.
template <>
constexpr auto record_table<CreateProjectRequest> = record("CreateProjectRequest",
    required("slug", &CreateProjectRequest::slug),
    required("name", &CreateProjectRequest::name),
    optional("description", &CreateProjectRequest::description),
    optional("color", &CreateProjectRequest::color),
    optional("avatar", &CreateProjectRequest::avatar),
    optional("background", &CreateProjectRequest::background));

// An entry is written when its optional holds a value, whatever that value is: public_link set to
// false is sent as false, and description set to "" is sent as an empty text, while an unset one
// leaves its key out. Code that tests the value instead of has_value() would lose such changes.
// There is no slug entry, so this body cannot change a project's slug.
template <>
constexpr auto record_table<ProjectUpdate> = record("ProjectUpdate",
    optional("name", &ProjectUpdate::name),
    optional("description", &ProjectUpdate::description),
    optional("color", &ProjectUpdate::color),
    optional("agent_instructions", &ProjectUpdate::agent_instructions),
    optional("public_link", &ProjectUpdate::public_link),
    optional("disable_tests", &ProjectUpdate::disable_tests));

// The readers and writers.

VURO_SDK_CODEC(Project)
VURO_SDK_CODEC(CreateProjectRequest)
VURO_SDK_CODEC(ProjectUpdate)

}  // namespace sdk
