// The reader and writer of the records in project_team.h, compiled once here.
#include "sdk/models/project_team.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectMember)
VURO_SDK_CODEC(ProjectTeamListResultRole)
VURO_SDK_CODEC(ProjectTeamListResult)

}  // namespace sdk
