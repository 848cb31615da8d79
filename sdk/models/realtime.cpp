// The reader and writer of the records in realtime.h, compiled once here.
#include "sdk/models/realtime.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(RealtimeGetResult)

}  // namespace sdk
