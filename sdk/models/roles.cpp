// The reader and writer of the records in roles.h, compiled once here.
#include "sdk/models/roles.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectRole)
VURO_SDK_CODEC(ProjectRolesListResultPermission)
VURO_SDK_CODEC(ProjectRolesListResult)
VURO_SDK_CODEC(SaveProjectRoleRequestAbilities)
VURO_SDK_CODEC(SaveProjectRoleRequest)
VURO_SDK_VALUE_CODEC(SaveProjectRoleRequestIcon)

}  // namespace sdk
