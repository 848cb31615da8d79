/*
 * Fetches a project's team with one GET and decodes the whole answer, without unwrapping a member,
 * into the list result.
 */
#include "sdk/api/project_team.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_team {

QCoro::Task<Result<ProjectTeamListResult>> list(std::shared_ptr<ApiClient> client, std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/team", project));
    co_return decode<ProjectTeamListResult>(std::move(answer));
}

}  // namespace sdk::project_team
