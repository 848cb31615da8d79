/*
 * Reads the presence of a project's agents. list_call describes the request without sending it;
 * list sends that description and takes the member "agents" from the answer.
 */
#include "sdk/api/project_presence.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_presence {

api::Call list_call(std::string_view project) { return {"GET", api::path("/p/{}/presence", project), {}, std::nullopt}; }

QCoro::Task<Result<Presence>> list(std::shared_ptr<ApiClient> client, std::string project) {
    auto sent = api::send(client, list_call(project));
    auto answer = co_await std::move(sent);
    co_return from_member<Presence>(std::move(answer), "agents");
}

}  // namespace sdk::project_presence
