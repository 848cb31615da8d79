// The reader and writer of the records in ai_connections.h, compiled once here.
#include "sdk/models/ai_connections.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(AiConnectionAgent)
VURO_SDK_CODEC(AiConnection)
VURO_SDK_CODEC(SettingsAiIndexResultProvider)
VURO_SDK_CODEC(SettingsAiIndexResult)
VURO_SDK_CODEC(CreateAiConnectionRequest)
VURO_SDK_VALUE_CODEC(AiProvider)
VURO_SDK_VALUE_CODEC(AiConnectionProviderLabel)
VURO_SDK_VALUE_CODEC(AiCredentialKind)
VURO_SDK_VALUE_CODEC(AiConnectionStatus)

}  // namespace sdk
