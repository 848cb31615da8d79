/*
 * Turns task operations into API requests and the answers into records. For create, update, move,
 * bulk and relations, a separate builder makes the method, path and body without sending anything,
 * and the coroutine passes that call to api::send; the others use ApiClient::send directly. Each
 * coroutine then decodes one named member of the answer, except relations, which decodes the whole
 * answer. Nothing is kept between calls, so the client is the only object they share.
 */
#include "sdk/api/tasks.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::tasks {

// The builders are plain functions that finish with their arguments before they return, so views
// and references are enough here. The coroutines below take theirs by value because they still
// need them after a suspension. The empty braces are the query.
api::Call create_call(std::string_view project, const CreateTaskRequest& request) {
    return {"POST", api::path("/p/{}/tasks", project), {}, to_json(request)};
}

api::Call update_call(std::string_view project, std::string_view task, const UpdateTaskRequest& request) {
    return {"PATCH", api::path("/p/{}/tasks/{}", project, task), {}, to_json(request)};
}

api::Call move_call(std::string_view project, std::string_view task, const MoveTaskRequest& request) {
    return {"POST", api::path("/p/{}/tasks/{}/move", project, task), {}, to_json(request)};
}

api::Call bulk_call(std::string_view project, const BulkTasksRequest& request) {
    return {"POST", api::path("/p/{}/tasks/bulk", project), {}, to_json(request)};
}

api::Call relations_call(std::string_view project, std::string_view task) {
    // A GET without a body: nullopt means none at all, which differs from an empty JSON object.
    return {"GET", api::path("/p/{}/tasks/{}/relations", project, task), {}, std::nullopt};
}

QCoro::Task<Result<Task>> create(Client client, std::string project, CreateTaskRequest request) {
    // The built call is a temporary that ends with this statement, before the await on the next
    // line, so api::send has to hold on to what it needs by itself. The client is passed as a
    // copy, which leaves this frame its own share until the answer is decoded. The same holds for
    // update, move, bulk and relations.
    auto sent = api::send(client, create_call(project, request));
    auto answer = co_await std::move(sent);
    co_return from_member<Task>(std::move(answer), "task");
}

QCoro::Task<Result<Task>> get(Client client, std::string project, std::string task) {
    auto answer = co_await client->send("GET", api::path("/p/{}/tasks/{}", project, task));
    co_return from_member<Task>(std::move(answer), "task");
}

QCoro::Task<Result<Task>> update(Client client, std::string project, std::string task, UpdateTaskRequest request) {
    auto sent = api::send(client, update_call(project, task, request));
    auto answer = co_await std::move(sent);
    co_return from_member<Task>(std::move(answer), "task");
}

QCoro::Task<Result<Task>> move(Client client, std::string project, std::string task, MoveTaskRequest request) {
    auto sent = api::send(client, move_call(project, task, request));
    auto answer = co_await std::move(sent);
    co_return from_member<Task>(std::move(answer), "task");
}

QCoro::Task<Result<std::vector<Task>>> bulk(Client client, std::string project, BulkTasksRequest request) {
    auto sent = api::send(client, bulk_call(project, request));
    auto answer = co_await std::move(sent);
    co_return from_member<std::vector<Task>>(std::move(answer), "tasks");
}

QCoro::Task<Result<std::vector<Task>>> reschedule(Client client, TasksRescheduleBody body) {
    // The one path here without a project: whatever selects the tasks has to be in the body.
    auto answer = co_await client->send("POST", "/tasks/reschedule", QueryList(), to_json(body));
    co_return from_member<std::vector<Task>>(std::move(answer), "tasks");
}

QCoro::Task<Result<std::string>> wake_agent(Client client, std::string project, std::string task,
                                            WakeAgentRequest request) {
    // As a POST this is not retried by the client, so a 503 reaches the caller, who decides
    // whether to ask for another wake.
    auto answer =
        co_await client->send("POST", api::path("/p/{}/tasks/{}/agent-wakes", project, task), QueryList(), to_json(request));
    co_return from_member<std::string>(std::move(answer), "wake_event_id");
}

QueryList list_query(const ListQuery& query) {
    QueryList pairs;
    // Tests whether the optional holds a value, not what the value is: page 0 or an empty search
    // text is still added. With only page 2 and column_id "c1" given, the result is page=2, then
    // column_id=c1; with nothing given it is empty. Json keeps numbers as numbers here, and the
    // order of the calls below is the order of the pairs.
    auto add = [&pairs](const char* name, const auto& value) {
        if (value) pairs.emplace_back(name, Json(*value));
    };
    add("search", query.search);
    add("page", query.page);
    add("per_page", query.per_page);
    add("parent_id", query.parent_id);
    add("column_id", query.column_id);
    add("attribute_id", query.attribute_id);
    add("assignee_id", query.assignee_id);
    return pairs;
}

QCoro::Task<Result<std::vector<Task>>> list(Client client, std::string project, ListQuery query) {
    auto answer = co_await client->send("GET", api::path("/p/{}/tasks", project), list_query(query));
    co_return from_member<std::vector<Task>>(std::move(answer), "tasks");
}

QCoro::Task<Result<TasksRelationsResult>> relations(Client client, std::string project, std::string task) {
    auto sent = api::send(client, relations_call(project, task));
    auto answer = co_await std::move(sent);
    // The result spans the whole answer, so there is no member name to pick.
    co_return decode<TasksRelationsResult>(std::move(answer));
}

QCoro::Task<Result<std::vector<ActivityEvent>>> activity(Client client, std::string project, std::string task) {
    auto answer = co_await client->send("GET", api::path("/p/{}/tasks/{}/activity", project, task));
    co_return from_member<std::vector<ActivityEvent>>(std::move(answer), "events");
}

QCoro::Task<Result<std::vector<TasksAutomationRunsResult>>> automation_runs(Client client, std::string project,
                                                                           std::string task) {
    auto answer = co_await client->send("GET", api::path("/p/{}/tasks/{}/automation-runs", project, task));
    co_return from_member<std::vector<TasksAutomationRunsResult>>(std::move(answer), "runs");
}

}  // namespace sdk::tasks
