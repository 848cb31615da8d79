/*
 * Declares the reading and changing of a project's preferences.
 */
#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/project_settings.h"
#include "sdk/result.h"

namespace sdk::project_preferences {

QCoro::Task<Result<ProjectPreferencesGetResult>> get(std::shared_ptr<ApiClient> client, std::string project);
// Gives the preferences as the service answers them after the change, in the same type as get.
QCoro::Task<Result<ProjectPreferencesGetResult>> update(std::shared_ptr<ApiClient> client, std::string project,
                                                        UpdateProjectPreferencesRequest request);

}  // namespace sdk::project_preferences
