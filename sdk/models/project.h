#pragma once

// A project as the API sends it: the list of the user's projects, a single project, and the
// answers of the calls that change one all carry this record. Only ever read, never written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/models/columns.h"
#include "sdk/models/tasks.h"
#include "sdk/record_table.h"

namespace sdk {

struct Project {
    std::string id;
    std::string slug;  // routes and API paths name a project by it
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::string> avatar_url;
    std::optional<std::string> background_url;
    bool public_link = false;  // anyone with the link may view the board
    bool is_member = false;
    bool is_owner = false;
    bool can_manage = false;
    bool can_delete = false;
    // The signed-in user's abilities here: true/false or a scope text ("all", "own", "none").
    std::optional<MapOrList<Json>> abilities;
    std::optional<bool> show_task_descriptions;
    std::optional<bool> has_automations;
    std::optional<bool> pull_requests_synced;
    std::optional<std::string> agent_instructions;
    bool disable_tests = false;
    std::optional<std::vector<Column>> columns;
    std::optional<std::vector<TaskType>> task_types;
    std::optional<std::int64_t> tasks_count;
    std::optional<std::int64_t> members_count;
    std::optional<Instant> created_at;
    std::optional<Instant> updated_at;

    static constexpr auto json_record = record("Project",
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
};

// The body of creating a project: what is not set is left out.
struct CreateProjectRequest {
    std::string slug;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::string> avatar;
    std::optional<std::string> background;

    static constexpr auto json_record = record("CreateProjectRequest",
        required("slug", &CreateProjectRequest::slug),
        required("name", &CreateProjectRequest::name),
        optional("description", &CreateProjectRequest::description),
        optional("color", &CreateProjectRequest::color),
        optional("avatar", &CreateProjectRequest::avatar),
        optional("background", &CreateProjectRequest::background));
};

// The body of changing a project: exactly the keys the caller changes, never null.
struct ProjectUpdate {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::string> agent_instructions;
    std::optional<bool> public_link;
    std::optional<bool> disable_tests;

    static constexpr auto json_record = record("ProjectUpdate",
        optional("name", &ProjectUpdate::name),
        optional("description", &ProjectUpdate::description),
        optional("color", &ProjectUpdate::color),
        optional("agent_instructions", &ProjectUpdate::agent_instructions),
        optional("public_link", &ProjectUpdate::public_link),
        optional("disable_tests", &ProjectUpdate::disable_tests));
};

// Read and written by sdk/models/project.cpp.
VURO_SDK_EXTERN_CODEC(Project)
VURO_SDK_EXTERN_CODEC(CreateProjectRequest)
VURO_SDK_EXTERN_CODEC(ProjectUpdate)

}  // namespace sdk
