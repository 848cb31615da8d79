#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api/call.h"
#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "sdk/result.h"

namespace sdk::projects {

// GET /projects: the signed-in user's projects (member "projects"). A GET: the client retries
// it on connection failures and on 429, 502, 503 and 504.
QCoro::Task<Result<std::vector<Project>>> list(std::shared_ptr<ApiClient> client);
QCoro::Task<Result<Project>> create(std::shared_ptr<ApiClient> client, CreateProjectRequest request);
QCoro::Task<Result<Project>> get(std::shared_ptr<ApiClient> client, std::string project);
// The call of get (call.h).
api::Call get_call(std::string_view project);
QCoro::Task<Result<Project>> update(std::shared_ptr<ApiClient> client, std::string project, ProjectUpdate update);
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project);

}  // namespace sdk::projects
