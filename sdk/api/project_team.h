/*
 * Declares the one asynchronous call that reads a project's team, returning either the decoded
 * list or an error.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/project_team.h"
#include "sdk/result.h"

namespace sdk::project_team {

QCoro::Task<Result<ProjectTeamListResult>> list(std::shared_ptr<ApiClient> client, std::string project);

}  // namespace sdk::project_team
