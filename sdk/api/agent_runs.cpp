/*
 * Lists, reads, stops and restarts the agent runs of a project through the API client. Each
 * coroutine awaits one request; the list is decoded from the whole answer, the others from a
 * single named member of it. stop_or_restart reduces the two actions to plain success or error.
 */
#include "sdk/api/agent_runs.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::agent_runs {

QCoro::Task<Result<AgentRunsListResult>> list(Client client, std::string project, std::optional<std::string> task) {
    QueryList query;
    if (task) query.emplace_back("task", Json(*task));
    auto answer = co_await client->send("GET", api::path("/p/{}/agent-runs", project), std::move(query));
    co_return decode<AgentRunsListResult>(std::move(answer));
}

QCoro::Task<Result<AgentRun>> get(Client client, std::string project, std::string run) {
    auto answer = co_await client->send("GET", api::path("/p/{}/agent-runs/{}", project, run));
    co_return from_member<AgentRun>(std::move(answer), "run");
}

QCoro::Task<Result<AgentRun>> stop(Client client, std::string project, std::string run) {
    auto answer = co_await client->send("POST", api::path("/p/{}/agent-runs/{}/stop", project, run));
    co_return from_member<AgentRun>(std::move(answer), "run");
}

// Unlike stop, this yields the wake event ids from the answer, not a run.
QCoro::Task<Result<std::vector<std::string>>> restart(Client client, std::string project, std::string run) {
    auto answer = co_await client->send("POST", api::path("/p/{}/agent-runs/{}/restart", project, run));
    co_return from_member<std::vector<std::string>>(std::move(answer), "wake_event_ids");
}

// The two actions yield different types, so their values are dropped and only an error is passed
// on; Unit{} stands for success.
QCoro::Task<Result<void>> stop_or_restart(Client client, std::string project, std::string run, bool stopping) {
    if (stopping) {
        auto stopped = co_await stop(std::move(client), std::move(project), std::move(run));
        if (!stopped) co_return std::move(stopped).error();
        co_return Unit{};
    }
    auto restarted = co_await restart(std::move(client), std::move(project), std::move(run));
    if (!restarted) co_return std::move(restarted).error();
    co_return Unit{};
}

}  // namespace sdk::agent_runs
