/*
 * Sends the pull request calls of one task, and the list for a whole project, and decodes the
 * answers. Each coroutine puts its ids into the path, turns its request record, if it has one,
 * into a JSON body, awaits ApiClient::send and decodes one named member of the answer; unlink
 * alone keeps no data. ApiClient::send retries only GET and HEAD, so status and list may be
 * repeated after a 503, while the calls that change something return it at once.
 */
#include "sdk/api/task_pull_requests.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::task_pull_requests {

QCoro::Task<Result<TaskPullRequest>> link(Client client, std::string project, std::string task,
                                          LinkPullRequestRequest request) {
    // The empty QueryList only fills send's third parameter, so that the body can be given as the
    // fourth.
    auto answer = co_await client->send("POST", api::path("/p/{}/tasks/{}/pull-requests", project, task), QueryList(),
                                        to_json(request));
    co_return from_member<TaskPullRequest>(std::move(answer), "pull_request");
}

QCoro::Task<Result<TaskPullRequest>> update(Client client, std::string project, std::string task,
                                            std::string pull_request, UpdatePullRequestRequest request) {
    auto answer = co_await client->send(
        "PATCH", api::path("/p/{}/tasks/{}/pull-requests/{}", project, task, pull_request), QueryList(), to_json(request));
    co_return from_member<TaskPullRequest>(std::move(answer), "pull_request");
}

QCoro::Task<Result<void>> unlink(Client client, std::string project, std::string task, std::string pull_request) {
    // No body is passed, so the request carries no Content-Type; discard drops the answer's
    // document and leaves success or the error.
    co_return discard(co_await client->send(
        "DELETE", api::path("/p/{}/tasks/{}/pull-requests/{}", project, task, pull_request)));
}

QCoro::Task<Result<TaskPullRequest>> merge(Client client, std::string project, std::string task,
                                           std::string pull_request, MergePullRequestRequest request) {
    // A connection error here does not prove that nothing was merged: the request may have arrived
    // and only its answer been lost.
    auto answer = co_await client->send(
        "POST", api::path("/p/{}/tasks/{}/pull-requests/{}/merge", project, task, pull_request), QueryList(),
        to_json(request));
    co_return from_member<TaskPullRequest>(std::move(answer), "pull_request");
}

QCoro::Task<Result<std::optional<TaskPullRequestsStatusResult>>> status(Client client, std::string project,
                                                                        std::string task, std::string pull_request) {
    auto answer = co_await client->send(
        "GET", api::path("/p/{}/tasks/{}/pull-requests/{}/status", project, task, pull_request));
    // The optional sits inside the Result, so "no status" is a success holding nothing and stays
    // distinct from a failed request.
    co_return from_member<std::optional<TaskPullRequestsStatusResult>>(std::move(answer), "status");
}

}  // namespace sdk::task_pull_requests

namespace sdk::project_pull_requests {

QCoro::Task<Result<std::vector<ProjectPullRequestsListResult>>> list(std::shared_ptr<ApiClient> client,
                                                                     std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/pull-requests", project));
    co_return from_member<std::vector<ProjectPullRequestsListResult>>(std::move(answer), "pull_requests");
}

}  // namespace sdk::project_pull_requests
