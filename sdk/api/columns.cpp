#include "sdk/api/columns.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::columns {

QCoro::Task<Result<std::vector<Column>>> list(Client client, std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/columns", project));
    co_return from_member<std::vector<Column>>(std::move(answer), "columns");
}

QCoro::Task<Result<Column>> create(Client client, std::string project, SaveColumnRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/columns", project), QueryList(), to_json(request));
    co_return from_member<Column>(std::move(answer), "column");
}

QCoro::Task<Result<Column>> update(Client client, std::string project, std::string column, UpdateColumnRequest request) {
    auto answer =
        co_await client->send("PATCH", api::path("/p/{}/columns/{}", project, column), QueryList(), to_json(request));
    co_return from_member<Column>(std::move(answer), "column");
}

QCoro::Task<Result<void>> delete_(Client client, std::string project, std::string column) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/columns/{}", project, column)));
}

QCoro::Task<Result<Column>> move(Client client, std::string project, std::string column, MoveColumnRequest request) {
    auto answer =
        co_await client->send("POST", api::path("/p/{}/columns/{}/move", project, column), QueryList(), to_json(request));
    co_return from_member<Column>(std::move(answer), "column");
}

QCoro::Task<Result<ColumnTaskMove>> move_tasks(Client client, std::string project, std::string column,
                                               MoveColumnTasksRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/columns/{}/task-move", project, column), QueryList(),
                                        to_json(request));
    co_return from_member<ColumnTaskMove>(std::move(answer), "task_move");
}

QCoro::Task<Result<ColumnsTaskMoveDestroyResult>> cancel_task_move(Client client, std::string project,
                                                                   std::string column) {
    auto answer = co_await client->send("DELETE", api::path("/p/{}/columns/{}/task-move", project, column));
    co_return decode<ColumnsTaskMoveDestroyResult>(std::move(answer));
}

QCoro::Task<Result<ColumnsTasksResult>> tasks(Client client, std::string project, std::string column,
                                              std::optional<std::string> after_rank,
                                              std::optional<std::string> after_id) {
    QueryList query;
    if (after_rank) query.emplace_back("after_rank", Json(*after_rank));
    if (after_id) query.emplace_back("after_id", Json(*after_id));
    auto answer =
        co_await client->send("GET", api::path("/p/{}/columns/{}/tasks", project, column), std::move(query));
    co_return decode<ColumnsTasksResult>(std::move(answer));
}

}  // namespace sdk::columns
