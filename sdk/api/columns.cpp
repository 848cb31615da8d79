/*
 * Builds and sends the requests for the columns of a project's board. Each endpoint has two
 * halves: a plain function that describes the request as an api::Call without sending it, and a
 * coroutine that takes that same description, sends it through the client and turns the JSON
 * answer into a typed result. A change to a method, path or body belongs in the first half, so
 * that callers who send the calls themselves stay in step. Nothing is remembered between calls.
 */
#include "sdk/api/columns.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::columns {

// A read carries no body: std::nullopt means none at all, which is not the same as an empty JSON
// object. For "acme" the path is /p/acme/columns.
api::Call list_call(std::string_view project) { return {"GET", api::path("/p/{}/columns", project), {}, std::nullopt}; }

api::Call create_call(std::string_view project, const SaveColumnRequest& request) {
    return {"POST", api::path("/p/{}/columns", project), {}, to_json(request)};
}

api::Call update_call(std::string_view project, std::string_view column, const UpdateColumnRequest& request) {
    return {"PATCH", api::path("/p/{}/columns/{}", project, column), {}, to_json(request)};
}

api::Call delete_call(std::string_view project, std::string_view column) {
    return {"DELETE", api::path("/p/{}/columns/{}", project, column), {}, std::nullopt};
}

api::Call move_call(std::string_view project, std::string_view column, const MoveColumnRequest& request) {
    return {"POST", api::path("/p/{}/columns/{}/move", project, column), {}, to_json(request)};
}

// Shares its path with cancel_task_move_call, /p/acme/columns/c1/task-move for column c1, so only
// the method, POST here and DELETE there, tells the two apart.
api::Call move_tasks_call(std::string_view project, std::string_view column, const MoveColumnTasksRequest& request) {
    return {"POST", api::path("/p/{}/columns/{}/task-move", project, column), {}, to_json(request)};
}

api::Call cancel_task_move_call(std::string_view project, std::string_view column) {
    return {"DELETE", api::path("/p/{}/columns/{}/task-move", project, column), {}, std::nullopt};
}

api::Call tasks_call(std::string_view project, std::string_view column, const std::optional<std::string>& after_rank,
                     const std::optional<std::string>& after_id) {
    // Each half of the cursor is tested on its own, so one given alone is sent alone, and a given
    // but empty string still goes out. Rank "m" with id "t9" yields after_rank=m, then
    // after_id=t9.
    QueryList query;
    if (after_rank) query.emplace_back("after_rank", Json(*after_rank));
    if (after_id) query.emplace_back("after_id", Json(*after_id));
    return {"GET", api::path("/p/{}/columns/{}/tasks", project, column), std::move(query), std::nullopt};
}

// The string and the client pointer are taken by value so that they live in the coroutine's frame:
// the builder's string_view points into that copy, and the client stays alive while the answer is
// awaited.
QCoro::Task<Result<std::vector<Column>>> list(Client client, std::string project) {
    auto sent = api::send(client, list_call(project));
    auto answer = co_await std::move(sent);
    co_return from_member<std::vector<Column>>(std::move(answer), "columns");
}

QCoro::Task<Result<Column>> create(Client client, std::string project, SaveColumnRequest request) {
    auto sent = api::send(client, create_call(project, request));
    auto answer = co_await std::move(sent);
    co_return from_member<Column>(std::move(answer), "column");
}

QCoro::Task<Result<Column>> update(Client client, std::string project, std::string column, UpdateColumnRequest request) {
    auto sent = api::send(client, update_call(project, column, request));
    auto answer = co_await std::move(sent);
    co_return from_member<Column>(std::move(answer), "column");
}

// Only success or the error is kept, so callers get no column back.
QCoro::Task<Result<void>> delete_(Client client, std::string project, std::string column) {
    auto sent = api::send(client, delete_call(project, column));
    co_return discard(co_await std::move(sent));
}

QCoro::Task<Result<Column>> move(Client client, std::string project, std::string column, MoveColumnRequest request) {
    auto sent = api::send(client, move_call(project, column, request));
    auto answer = co_await std::move(sent);
    co_return from_member<Column>(std::move(answer), "column");
}

QCoro::Task<Result<ColumnTaskMove>> move_tasks(Client client, std::string project, std::string column,
                                               MoveColumnTasksRequest request) {
    auto sent = api::send(client, move_tasks_call(project, column, request));
    auto answer = co_await std::move(sent);
    co_return from_member<ColumnTaskMove>(std::move(answer), "task_move");
}

// Decodes the answer as a whole, whereas move_tasks reads its result from the member "task_move".
QCoro::Task<Result<ColumnsTaskMoveDestroyResult>> cancel_task_move(Client client, std::string project,
                                                                   std::string column) {
    auto sent = api::send(client, cancel_task_move_call(project, column));
    auto answer = co_await std::move(sent);
    co_return decode<ColumnsTaskMoveDestroyResult>(std::move(answer));
}

QCoro::Task<Result<ColumnsTasksResult>> tasks(Client client, std::string project, std::string column,
                                              std::optional<std::string> after_rank,
                                              std::optional<std::string> after_id) {
    auto sent = api::send(client, tasks_call(project, column, after_rank, after_id));
    auto answer = co_await std::move(sent);
    co_return decode<ColumnsTasksResult>(std::move(answer));
}

}  // namespace sdk::columns
