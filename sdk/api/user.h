#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/people.h"
#include "sdk/result.h"

namespace sdk::user {

// GET /user/me: the user the client's token belongs to (member "user").
QCoro::Task<Result<UserBrief>> me(std::shared_ptr<ApiClient> client);

}  // namespace sdk::user
