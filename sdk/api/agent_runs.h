#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::agent_runs {

using Client = std::shared_ptr<ApiClient>;

// The runs of a project, or of one of its tasks when `task` is given.
QCoro::Task<Result<AgentRunsListResult>> list(Client client, std::string project,
                                              std::optional<std::string> task = std::nullopt);
QCoro::Task<Result<AgentRun>> get(Client client, std::string project, std::string run);
QCoro::Task<Result<AgentRun>> stop(Client client, std::string project, std::string run);
// The ids of the agent wake events the restart started.
QCoro::Task<Result<std::vector<std::string>>> restart(Client client, std::string project, std::string run);
// The run controls: stop when `stopping`, otherwise restart; only success or the error is kept.
QCoro::Task<Result<void>> stop_or_restart(Client client, std::string project, std::string run, bool stopping);

}  // namespace sdk::agent_runs
