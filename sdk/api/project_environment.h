#pragma once

// A project's environment: the file, the keys granted to each agent, and the agents' requests.

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/environment.h"
#include "sdk/result.h"

namespace sdk::project_environment {

QCoro::Task<Result<ProjectEnvironmentGetResult>> get(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<ProjectEnvironmentGetResult>> update(std::shared_ptr<ApiClient> client, std::string project,
                                                        UpdateEnvironmentRequest environment);
// Sends the whole list the agent is to hold; gives the list the service answers with.
QCoro::Task<Result<std::vector<std::string>>> update_agent_keys(std::shared_ptr<ApiClient> client,
                                                                std::string project, std::string agent,
                                                                std::vector<std::string> keys);
QCoro::Task<Result<void>> approve_request(std::shared_ptr<ApiClient> client, std::string project, std::string request);
QCoro::Task<Result<void>> decline_request(std::shared_ptr<ApiClient> client, std::string project, std::string request);

// The section's answer to a request: approve when `approve` is set, decline otherwise.
QCoro::Task<Result<void>> answer_request(std::shared_ptr<ApiClient> client, std::string project, std::string request,
                                         bool approve);

}  // namespace sdk::project_environment
