/*
 * Sends the role requests of a project and converts their replies. The list is decoded from the
 * whole answer, while calls that return one role read it from the member "data", so the two shapes
 * are not interchangeable. Deleting keeps only success or the error.
 */
#include "sdk/api/project_roles.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_roles {

QCoro::Task<Result<ProjectRolesListResult>> list(Client client, std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/roles", project));
    co_return decode<ProjectRolesListResult>(std::move(answer));
}

QCoro::Task<Result<ProjectRole>> create(Client client, std::string project, SaveProjectRoleRequest request) {
    // The empty QueryList holds the place of the query, since the body comes after it in send's
    // arguments.
    auto answer = co_await client->send("POST", api::path("/p/{}/roles", project), QueryList(), to_json(request));
    co_return from_member<ProjectRole>(std::move(answer), "data");
}

QCoro::Task<Result<ProjectRole>> update(Client client, std::string project, std::int64_t role,
                                        SaveProjectRoleRequest request) {
    // The numeric id becomes a decimal path segment: project "web" and role 7 give /p/web/roles/7.
    auto answer = co_await client->send("PATCH", api::path("/p/{}/roles/{}", project, std::to_string(role)), QueryList(),
                                        to_json(request));
    co_return from_member<ProjectRole>(std::move(answer), "data");
}

QCoro::Task<Result<void>> delete_(Client client, std::string project, std::int64_t role) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/roles/{}", project, std::to_string(role))));
}

// The role to copy is named by the path alone; no body is sent.
QCoro::Task<Result<ProjectRole>> duplicate(Client client, std::string project, std::int64_t role) {
    auto answer =
        co_await client->send("POST", api::path("/p/{}/roles/{}/duplicate", project, std::to_string(role)));
    co_return from_member<ProjectRole>(std::move(answer), "data");
}

}  // namespace sdk::project_roles
