// The reader and writer of the records in environment.h, compiled once here.
#include "sdk/models/environment.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectEnvironmentGetResultEnvironment)
VURO_SDK_CODEC(ProjectEnvironmentGetResultAgent)
VURO_SDK_CODEC(ProjectEnvironmentGetResultRequest)
VURO_SDK_CODEC(ProjectEnvironmentGetResult)
VURO_SDK_CODEC(UpdateEnvironmentRequest)
VURO_SDK_CODEC(AgentEnvKeys)

}  // namespace sdk
