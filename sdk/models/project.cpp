// The reader and writer of the records in project.h, compiled once here.
#include "sdk/models/project.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(Project)
VURO_SDK_CODEC(CreateProjectRequest)
VURO_SDK_CODEC(ProjectUpdate)

}  // namespace sdk
