#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api/call.h"
#include "sdk/api_client.h"
#include "sdk/models/people.h"
#include "sdk/map_or_list.h"
#include "sdk/result.h"

namespace sdk::project_presence {

// The agents present in each task, keyed by the task id.
using Presence = MapOrList<std::vector<UserBrief>>;

QCoro::Task<Result<Presence>> list(std::shared_ptr<ApiClient> client, std::string project);
// The call of list (call.h).
api::Call list_call(std::string_view project);

}  // namespace sdk::project_presence
