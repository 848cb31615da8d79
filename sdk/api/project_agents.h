#pragma once

// A project's AI agents: the list, removal, the editor's options and the save.

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/models/project_agents.h"
#include "sdk/result.h"

namespace sdk::project_agents {

QCoro::Task<Result<ProjectAgentsListResult>> list(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string agent);
QCoro::Task<Result<ProjectAgentsOptionsResult>> options(std::shared_ptr<ApiClient> client, std::string project);
// The saved agent, member "agent", as its members by key.
QCoro::Task<Result<MapOrList<Json>>> update(std::shared_ptr<ApiClient> client, std::string project,
                                            std::string agent, SaveAgentRequest request);

}  // namespace sdk::project_agents
