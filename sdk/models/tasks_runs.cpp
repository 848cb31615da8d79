// The reader and writer of the records in tasks.h for agent runs and automation runs, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(AgentRunUsage)
VURO_SDK_CODEC(AgentRun)
VURO_SDK_CODEC(AgentRunsListResult)
VURO_SDK_CODEC(AutomationRunStep)
VURO_SDK_CODEC(AutomationRunTask)
VURO_SDK_CODEC(AutomationRun)
VURO_SDK_CODEC(TasksAutomationRunsResult)
VURO_SDK_VALUE_CODEC(AgentRunStatus)
VURO_SDK_VALUE_CODEC(AutomationRunStatus)
VURO_SDK_VALUE_CODEC(AutomationRunTrigger)
VURO_SDK_VALUE_CODEC(AutomationStepType)
VURO_SDK_VALUE_CODEC(AutomationStepStatus)

}  // namespace sdk
