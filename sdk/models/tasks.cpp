// The reader and writer of the records in tasks.h, compiled once in sdk. This file holds the
// tasks, their types and dependencies; the files tasks_*.cpp beside it hold the other records
// of the header, a few kinds each, so that no one unit instantiates and optimises them all.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(TaskType)
VURO_SDK_CODEC(CreateTaskTypeRequest)
VURO_SDK_CODEC(UpdateTaskTypeRequest)
VURO_SDK_CODEC(TaskDependency)
VURO_SDK_CODEC(TaskDependenciesCreateBody)
VURO_SDK_CODEC(TaskParent)
VURO_SDK_CODEC(Task)
VURO_SDK_CODEC(TasksRelationsResult)
VURO_SDK_CODEC(BodyDoc)

}  // namespace sdk
