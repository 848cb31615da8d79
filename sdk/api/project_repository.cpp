/*
 * Wraps the repository endpoints of one project. A call fills the project into its path, awaits
 * the client's send and turns the reply into a typed Result, so failures reach the caller as
 * values. remove is the only one that sends nothing itself: it chains delete_ and get.
 */
#include "sdk/api/project_repository.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_repository {

QCoro::Task<Result<ProjectRepositoryGetResult>> get(std::shared_ptr<ApiClient> client, std::string project) {
    co_return decode<ProjectRepositoryGetResult>(co_await client->send("GET", api::path("/p/{}/repository", project)));
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/repository", project)));
}

// Posts no body and decodes the same record type as get, so a caller can replace its held state
// with the answer.
QCoro::Task<Result<ProjectRepositoryGetResult>> generate_key(std::shared_ptr<ApiClient> client, std::string project) {
    co_return decode<ProjectRepositoryGetResult>(
        co_await client->send("POST", api::path("/p/{}/repository/key", project)));
}

QCoro::Task<Result<ProjectRepositoryGetResult>> update_remote(std::shared_ptr<ApiClient> client, std::string project,
                                                              UpdateRepositoryRemoteRequest request) {
    co_return decode<ProjectRepositoryGetResult>(
        co_await client->send("PATCH", api::path("/p/{}/repository/remote", project), QueryList(), to_json(request)));
}

QCoro::Task<Result<ProjectRepositoryGetResult>> remove(std::shared_ptr<ApiClient> client, std::string project) {
    // The client is passed on as a copy because the get below needs it again.
    auto removed = co_await delete_(client, project);
    if (!removed) co_return removed.error();
    // An error from this get is returned as remove's own, although the delete has already
    // succeeded by then.
    co_return co_await get(client, project);
}

}  // namespace sdk::project_repository
