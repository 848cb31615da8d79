/*
 * Declares the coroutines that link, change, unlink, merge and check the pull requests of a task,
 * and the one that lists those of a project. They take the client and all arguments by value: the
 * coroutine frame must own them, as a reference to a caller's temporary would dangle once the call
 * suspends. A failed request comes back in the Result.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::task_pull_requests {

using Client = std::shared_ptr<ApiClient>;

// Takes no pull_request argument, unlike the four calls below, as the link does not exist yet.
QCoro::Task<Result<TaskPullRequest>> link(Client client, std::string project, std::string task,
                                          LinkPullRequestRequest request);
QCoro::Task<Result<TaskPullRequest>> update(Client client, std::string project, std::string task,
                                            std::string pull_request, UpdatePullRequestRequest request);
QCoro::Task<Result<void>> unlink(Client client, std::string project, std::string task, std::string pull_request);
QCoro::Task<Result<TaskPullRequest>> merge(Client client, std::string project, std::string task,
                                           std::string pull_request, MergePullRequestRequest request);
// None when the service has no status for the pull request.
QCoro::Task<Result<std::optional<TaskPullRequestsStatusResult>>> status(Client client, std::string project,
                                                                        std::string task, std::string pull_request);

}  // namespace sdk::task_pull_requests

namespace sdk::project_pull_requests {

QCoro::Task<Result<std::vector<ProjectPullRequestsListResult>>> list(std::shared_ptr<ApiClient> client,
                                                                     std::string project);

}  // namespace sdk::project_pull_requests
