// The reader and writer of the records in realtime.h, compiled once here.
#include "sdk/models/realtime.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<RealtimeGetResult> = sdk::record("RealtimeGetResult",
                                                sdk::required("key", &RealtimeGetResult::key),
                                                sdk::optional("url", &RealtimeGetResult::url));

// The readers and writers.

VURO_SDK_CODEC(RealtimeGetResult)

}  // namespace sdk
