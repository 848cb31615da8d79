/*
 * Sends the project requests and unwraps their replies: a single project is read from the member
 * "project", the list from "projects". get does not build its request inline but takes it from
 * get_call, so the description of that request exists once and can also be used without sending
 * it.
 */
#include "sdk/api/projects.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::projects {

// Fills in only the method and the path; the last two members stay empty.
api::Call get_call(std::string_view project) { return {"GET", api::path("/p/{}", project), {}, std::nullopt}; }

QCoro::Task<Result<std::vector<Project>>> list(std::shared_ptr<ApiClient> client) {
    auto answer = co_await client->send("GET", "/projects");
    co_return from_member<std::vector<Project>>(std::move(answer), "projects");
}

QCoro::Task<Result<Project>> create(std::shared_ptr<ApiClient> client, CreateProjectRequest request) {
    auto answer = co_await client->send("POST", "/projects", QueryList(), to_json(request));
    co_return from_member<Project>(std::move(answer), "project");
}

QCoro::Task<Result<Project>> get(std::shared_ptr<ApiClient> client, std::string project) {
    // get_call takes a view of project, which is valid here because the coroutine owns the string.
    auto sent = api::send(client, get_call(project));
    auto answer = co_await std::move(sent);
    co_return from_member<Project>(std::move(answer), "project");
}

QCoro::Task<Result<Project>> update(std::shared_ptr<ApiClient> client, std::string project, ProjectUpdate update) {
    auto answer = co_await client->send("PATCH", api::path("/p/{}", project), QueryList(), to_json(update));
    co_return from_member<Project>(std::move(answer), "project");
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}", project)));
}

}  // namespace sdk::projects
