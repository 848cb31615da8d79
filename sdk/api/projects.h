#pragma once

#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "sdk/result.h"

namespace sdk::projects {

// GET /projects: the signed-in user's projects (member "projects"). A GET: the client retries
// it on connection failures and on 429, 502, 503 and 504.
QCoro::Task<Result<std::vector<Project>>> list(std::shared_ptr<ApiClient> client);

}  // namespace sdk::projects
