#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/invites.h"
#include "sdk/result.h"

namespace sdk::invites {

// The state of the invitation with this token for the signed-in user.
QCoro::Task<Result<InvitesGetResult>> get(std::shared_ptr<ApiClient> client, std::string token);
// Joins the project of the invitation; gives the joined project.
QCoro::Task<Result<InvitesAcceptResult>> accept(std::shared_ptr<ApiClient> client, std::string token);

}  // namespace sdk::invites
