// The reader and writer of the records in activity.h, compiled once here.
#include "sdk/models/activity.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ActivityEventProject)
VURO_SDK_CODEC(ActivityEventRevertedBy)
VURO_SDK_CODEC(ActivityEvent)
VURO_SDK_CODEC(ActivityListResult)
VURO_SDK_CODEC(RevertRequest)
VURO_SDK_CODEC(ActivityBatchesRevertResultSkipped)
VURO_SDK_CODEC(ActivityBatchesRevertResult)
VURO_SDK_VALUE_CODEC(ActivityActor)

}  // namespace sdk
