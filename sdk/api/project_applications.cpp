/*
 * Lists the applications installed in a project and revokes one of them. Both are single requests
 * that share no state, so a list fetched earlier still holds a revoked installation until it is
 * fetched again.
 */
#include "sdk/api/project_applications.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_applications {

QCoro::Task<Result<std::vector<ProjectApplicationsListResult>>> list(std::shared_ptr<ApiClient> client,
                                                                     std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/applications", project));
    co_return from_member<std::vector<ProjectApplicationsListResult>>(answer, "installations");
}

QCoro::Task<Result<void>> revoke(std::shared_ptr<ApiClient> client, std::string project, std::string installation) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/applications/{}", project, installation)));
}

}  // namespace sdk::project_applications
