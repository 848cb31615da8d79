/*
 * Declares the one dashboard request, a coroutine that shares ownership of the client until the
 * answer is decoded.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/dashboard.h"
#include "sdk/result.h"

namespace sdk::dashboard {

QCoro::Task<Result<DashboardGetResult>> get(std::shared_ptr<ApiClient> client);

}  // namespace sdk::dashboard
