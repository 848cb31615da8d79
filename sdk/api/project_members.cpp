/*
 * Lists a project's members and removes one. The listing is described by list_call and sent by
 * list, so a caller with its own transport can issue the same request; removal has no such builder
 * and goes straight through the client.
 */
#include "sdk/api/project_members.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_members {

api::Call list_call(std::string_view project) { return {"GET", api::path("/p/{}/members", project), {}, std::nullopt}; }

QCoro::Task<Result<std::vector<ProjectMember>>> list(std::shared_ptr<ApiClient> client, std::string project) {
    auto sent = api::send(client, list_call(project));
    auto answer = co_await std::move(sent);
    co_return from_member<std::vector<ProjectMember>>(std::move(answer), "members");
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string member) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/members/{}", project, member)));
}

}  // namespace sdk::project_members
