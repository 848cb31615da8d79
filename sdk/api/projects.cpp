#include "sdk/api/projects.h"

#include "sdk/record.h"

namespace sdk::projects {

QCoro::Task<Result<std::vector<Project>>> list(std::shared_ptr<ApiClient> client) {
    auto answer = co_await client->send("GET", "/projects");
    co_return from_member<std::vector<Project>>(std::move(answer), "projects");
}

}  // namespace sdk::projects
