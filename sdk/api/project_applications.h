/*
 * Declares the listing and the revoking of a project's applications, both coroutines that keep the
 * client alive while they wait.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/project_settings.h"
#include "sdk/result.h"

namespace sdk::project_applications {

// The installed applications, member "installations".
QCoro::Task<Result<std::vector<ProjectApplicationsListResult>>> list(std::shared_ptr<ApiClient> client,
                                                                     std::string project);
// Deletes one installation by its id; the result tells only success or the error.
QCoro::Task<Result<void>> revoke(std::shared_ptr<ApiClient> client, std::string project, std::string installation);

}  // namespace sdk::project_applications
