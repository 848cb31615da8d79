// The reader and writer of the records in project_settings.h, compiled once here.
#include "sdk/models/project_settings.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectApplicationsListResult)
VURO_SDK_CODEC(ProjectPreferencesGetResult)
VURO_SDK_CODEC(UpdateProjectPreferencesRequest)
VURO_SDK_CODEC(UpdateProjectImageRequest)

}  // namespace sdk
