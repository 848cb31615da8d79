#include "sdk/api/project_presence.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_presence {

QCoro::Task<Result<Presence>> list(std::shared_ptr<ApiClient> client, std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/presence", project));
    co_return from_member<Presence>(std::move(answer), "agents");
}

}  // namespace sdk::project_presence
