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
#include "sdk/models/project_team.h"
#include "sdk/result.h"

namespace sdk::project_members {

QCoro::Task<Result<std::vector<ProjectMember>>> list(std::shared_ptr<ApiClient> client, std::string project);
// The call of list (call.h).
api::Call list_call(std::string_view project);
// Removes a membership (the "membership_id" of a member of the team listing).
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string member);

}  // namespace sdk::project_members
