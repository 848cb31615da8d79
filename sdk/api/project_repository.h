#pragma once

// The code repository of a project. Every answer but the delete's is the repository state itself
// (not wrapped in a member).

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/repository.h"
#include "sdk/result.h"

namespace sdk::project_repository {

QCoro::Task<Result<ProjectRepositoryGetResult>> get(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<ProjectRepositoryGetResult>> generate_key(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<ProjectRepositoryGetResult>> update_remote(std::shared_ptr<ApiClient> client, std::string project,
                                                              UpdateRepositoryRemoteRequest request);

// The section's removal: the delete, then (only when it succeeded) a fresh get of the state.
QCoro::Task<Result<ProjectRepositoryGetResult>> remove(std::shared_ptr<ApiClient> client, std::string project);

}  // namespace sdk::project_repository
