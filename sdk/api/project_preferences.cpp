/*
 * Reads and changes a project's preferences. Both requests use one path and decode the whole
 * answer into the same type, so the result of an update can take the place of an earlier read.
 */
#include "sdk/api/project_preferences.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_preferences {

QCoro::Task<Result<ProjectPreferencesGetResult>> get(std::shared_ptr<ApiClient> client, std::string project) {
    co_return decode<ProjectPreferencesGetResult>(
        co_await client->send("GET", api::path("/p/{}/preferences", project)));
}

QCoro::Task<Result<ProjectPreferencesGetResult>> update(std::shared_ptr<ApiClient> client, std::string project,
                                                        UpdateProjectPreferencesRequest request) {
    co_return decode<ProjectPreferencesGetResult>(
        co_await client->send("PATCH", api::path("/p/{}/preferences", project), QueryList(), to_json(request)));
}

}  // namespace sdk::project_preferences
