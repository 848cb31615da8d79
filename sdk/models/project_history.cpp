// The reader and writer of the records in project_history.h, compiled once here.
#include "sdk/models/project_history.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectHistoryGetResultCommit)
VURO_SDK_CODEC(ProjectHistoryGetResultColumn)
VURO_SDK_CODEC(ProjectHistoryGetResult)
VURO_SDK_VALUE_CODEC(ProjectHistoryGetType)
VURO_SDK_VALUE_CODEC(ProjectHistoryGetPeriod)

}  // namespace sdk
