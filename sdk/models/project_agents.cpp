// The reader and writer of the records in project_agents.h, compiled once here.
#include "sdk/models/project_agents.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectAgentsListResult)
VURO_SDK_CODEC(ProjectAgentsOptionsResultToolchain)
VURO_SDK_CODEC(ProjectAgentsOptionsResult)
VURO_SDK_CODEC(AgentToolchain)
VURO_SDK_CODEC(SaveAgentRequest)
VURO_SDK_VALUE_CODEC(AgentEffort)
VURO_SDK_VALUE_CODEC(AgentBuiltinTool)

}  // namespace sdk
