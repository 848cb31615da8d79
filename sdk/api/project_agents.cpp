/*
 * Lists, removes and saves a project's AI agents and reads the editor's options, with one request
 * per coroutine. Listing and options decode the whole answer, removal keeps only success or the
 * error.
 */
#include "sdk/api/project_agents.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_agents {

QCoro::Task<Result<ProjectAgentsListResult>> list(std::shared_ptr<ApiClient> client, std::string project) {
    co_return decode<ProjectAgentsListResult>(co_await client->send("GET", api::path("/p/{}/agents", project)));
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string agent) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/agents/{}", project, agent)));
}

QCoro::Task<Result<ProjectAgentsOptionsResult>> options(std::shared_ptr<ApiClient> client, std::string project) {
    co_return decode<ProjectAgentsOptionsResult>(
        co_await client->send("GET", api::path("/p/{}/agents/options", project)));
}

// Gives the agent as JSON values by key instead of a typed record. The empty QueryList only holds
// the third place, because the body is the fourth argument of send.
QCoro::Task<Result<MapOrList<Json>>> update(std::shared_ptr<ApiClient> client, std::string project,
                                            std::string agent, SaveAgentRequest request) {
    auto answer = co_await client->send("PATCH", api::path("/p/{}/agents/{}", project, agent), QueryList(), to_json(request));
    co_return from_member<MapOrList<Json>>(answer, "agent");
}

}  // namespace sdk::project_agents
