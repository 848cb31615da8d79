/*
 * Fetches the dashboard with a single GET of a fixed path and decodes the whole answer into one
 * typed result.
 */
#include "sdk/api/dashboard.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::dashboard {

QCoro::Task<Result<DashboardGetResult>> get(std::shared_ptr<ApiClient> client) {
    auto answer = co_await client->send("GET", "/dashboard");
    co_return decode<DashboardGetResult>(std::move(answer));
}

}  // namespace sdk::dashboard
