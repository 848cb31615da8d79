#pragma once

// A project's pictures: kind "avatar" or "background". Both calls answer with the changed project
// (member "project"). Uploading the file first is src/settings/account_steps.h.

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "sdk/result.h"

namespace sdk::project_images {

// Makes the upload `upload_id` the project's picture of that kind.
QCoro::Task<Result<Project>> set(std::shared_ptr<ApiClient> client, std::string project, std::string kind,
                                 std::string upload_id);
QCoro::Task<Result<Project>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string kind);

}  // namespace sdk::project_images
