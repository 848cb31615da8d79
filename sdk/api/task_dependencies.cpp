/*
 * Creates and deletes dependencies between tasks. The paths hang off the project and not off a
 * task, so what is linked must be said in the create body.
 */
#include "sdk/api/task_dependencies.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::task_dependencies {

QCoro::Task<Result<TaskDependency>> create(std::shared_ptr<ApiClient> client, std::string project,
                                           TaskDependenciesCreateBody body) {
    auto answer = co_await client->send("POST", api::path("/p/{}/dependencies", project), QueryList(), to_json(body));
    // The new record is wrapped in the member "dependency".
    co_return from_member<TaskDependency>(std::move(answer), "dependency");
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string dependency) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/dependencies/{}", project, dependency)));
}

}  // namespace sdk::task_dependencies
