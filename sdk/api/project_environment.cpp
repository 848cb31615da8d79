/*
 * Reads and replaces a project's environment, sets which keys an agent holds, and answers the
 * agents' requests for access. Reading and updating decode the same result type, so a caller can
 * show the answer to an update without a second read. Approving and declining are separate
 * endpoints, and answer_request chooses between them from a flag.
 */
#include "sdk/api/project_environment.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_environment {

QCoro::Task<Result<ProjectEnvironmentGetResult>> get(std::shared_ptr<ApiClient> client, std::string project) {
    co_return decode<ProjectEnvironmentGetResult>(
        co_await client->send("GET", api::path("/p/{}/environment", project)));
}

QCoro::Task<Result<ProjectEnvironmentGetResult>> update(std::shared_ptr<ApiClient> client, std::string project,
                                                        UpdateEnvironmentRequest environment) {
    co_return decode<ProjectEnvironmentGetResult>(
        co_await client->send("PUT", api::path("/p/{}/environment", project), QueryList(), to_json(environment)));
}

QCoro::Task<Result<std::vector<std::string>>> update_agent_keys(std::shared_ptr<ApiClient> client,
                                                                std::string project, std::string agent,
                                                                std::vector<std::string> keys) {
    // PUT replaces the agent's list, so a key missing from it is one the agent is no longer to
    // hold: to add C to A and B, pass all three. An empty list is sent too.
    AgentEnvKeys body{.env_keys = std::move(keys)};
    auto answer =
        co_await client->send("PUT", api::path("/p/{}/environment/agents/{}", project, agent), QueryList(), to_json(body));
    co_return from_member<std::vector<std::string>>(answer, "env_keys");
}

QCoro::Task<Result<void>> approve_request(std::shared_ptr<ApiClient> client, std::string project, std::string request) {
    co_return discard(
        co_await client->send("POST", api::path("/p/{}/environment/requests/{}/approve", project, request)));
}

QCoro::Task<Result<void>> decline_request(std::shared_ptr<ApiClient> client, std::string project, std::string request) {
    co_return discard(
        co_await client->send("POST", api::path("/p/{}/environment/requests/{}/decline", project, request)));
}

// Sends exactly one of the two requests: for request r1, true posts to .../requests/r1/approve and
// false to .../requests/r1/decline.
QCoro::Task<Result<void>> answer_request(std::shared_ptr<ApiClient> client, std::string project, std::string request,
                                         bool approve) {
    if (approve) co_return co_await approve_request(client, project, request);
    co_return co_await decline_request(client, project, request);
}

}  // namespace sdk::project_environment
