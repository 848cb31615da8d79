#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "sdk/api_client.h"
#include "sdk/models/realtime.h"
#include "sdk/result.h"

namespace sdk::realtime {

// GET /realtime: the key and base URL of the realtime server (the whole reply is the record).
QCoro::Task<Result<RealtimeGetResult>> get(std::shared_ptr<ApiClient> client);

}  // namespace sdk::realtime
