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
};

// The body of creating a project: what is not set is left out.
struct CreateProjectRequest {
    std::string slug;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::string> avatar;
    std::optional<std::string> background;
};

// The body of changing a project: exactly the keys the caller changes, never null.
struct ProjectUpdate {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::string> agent_instructions;
    std::optional<bool> public_link;
    std::optional<bool> disable_tests;
};

// Read and written by sdk/models/project.cpp.
VURO_SDK_EXTERN_CODEC(Project)
VURO_SDK_EXTERN_CODEC(CreateProjectRequest)
VURO_SDK_EXTERN_CODEC(ProjectUpdate)

}  // namespace sdk
