#pragma once

// Project membership: the members of a project and the members page's team listing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/models/people.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectMember {
    std::string id;       // the membership's id
    std::string user_id;
    std::string role;
    std::optional<UserBrief> user;
    std::optional<Instant> joined_at;
};

struct ProjectTeamListResultRole {
    std::int64_t id = 0;  // role ids are numbers
    std::string name;
    std::optional<std::string> color;
    std::optional<std::string> icon;
    std::optional<std::string> system_key;
};

struct ProjectTeamListResult {
    // One map per member: the person's UserBrief members plus "role" and "membership_id".
    std::vector<MapOrList<Json>> members;
    std::vector<ProjectTeamListResultRole> roles;
    bool can_manage = false;
    bool can_manage_roles = false;
};

// Read and written by sdk/models/project_team.cpp.
VURO_SDK_EXTERN_CODEC(ProjectMember)
VURO_SDK_EXTERN_CODEC(ProjectTeamListResultRole)
VURO_SDK_EXTERN_CODEC(ProjectTeamListResult)

}  // namespace sdk
