/*
 * Fetches the user record with a GET, which the client may retry after temporary failures.
 */
#include "sdk/api/user.h"

#include "sdk/record_table.h"

namespace sdk::user {

QCoro::Task<Result<UserBrief>> me(std::shared_ptr<ApiClient> client) {
    auto answer = co_await client->send("GET", "/user/me");
    co_return from_member<UserBrief>(answer, "user");
}

}  // namespace sdk::user
