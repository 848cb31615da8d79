// The reader and writer of the records in dashboard.h, compiled once here.
#include "sdk/models/dashboard.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(DashboardGetResultMyTasksCounts)
VURO_SDK_CODEC(DashboardGetResultMyTasksWeek)
VURO_SDK_CODEC(DashboardGetResultMyTasksProjectsValue)
VURO_SDK_CODEC(DashboardGetResultMyTasksItemColumn)
VURO_SDK_CODEC(DashboardGetResultMyTasksItem)
VURO_SDK_CODEC(DashboardGetResultMyTasks)
VURO_SDK_CODEC(DashboardGetResultAgentRunTask)
VURO_SDK_CODEC(DashboardGetResultAgentRun)
VURO_SDK_CODEC(DashboardGetResult)

}  // namespace sdk
