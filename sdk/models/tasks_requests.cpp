// The reader and writer of the records in tasks.h for the task requests (create, update, move, bulk, wake, reschedule), compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(CreateTaskRequest)
VURO_SDK_CODEC(UpdateTaskRequest)
VURO_SDK_CODEC(MoveTaskRequest)
VURO_SDK_CODEC(BulkTasksRequest)
VURO_SDK_CODEC(WakeAgentRequest)
VURO_SDK_CODEC(TasksRescheduleBody)
VURO_SDK_VALUE_CODEC(BulkTaskAction)

}  // namespace sdk
