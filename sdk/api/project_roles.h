/*
 * Declares the asynchronous role calls of a project, all taking the shared client first and
 * answering with a Result. Projects are addressed by string and roles by integer id. Arguments are
 * taken by value, so a suspended coroutine owns its own copies and keeps the client alive.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/roles.h"
#include "sdk/result.h"

namespace sdk::project_roles {

using Client = std::shared_ptr<ApiClient>;

QCoro::Task<Result<ProjectRolesListResult>> list(Client client, std::string project);
QCoro::Task<Result<ProjectRole>> create(Client client, std::string project, SaveProjectRoleRequest request);
QCoro::Task<Result<ProjectRole>> update(Client client, std::string project, std::int64_t role,
                                        SaveProjectRoleRequest request);
QCoro::Task<Result<void>> delete_(Client client, std::string project, std::int64_t role);
// The copy of the role that the service made.
QCoro::Task<Result<ProjectRole>> duplicate(Client client, std::string project, std::int64_t role);

}  // namespace sdk::project_roles
