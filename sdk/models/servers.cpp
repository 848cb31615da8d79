// The reader and writer of the records in servers.h, compiled once here.
#include "sdk/models/servers.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(SshServer)
VURO_SDK_CODEC(SaveServerRequest)

}  // namespace sdk
