#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api/call.h"
#include "sdk/api_client.h"
#include "sdk/models/board.h"
#include "sdk/models/columns.h"
#include "sdk/result.h"

namespace sdk::columns {

using Client = std::shared_ptr<ApiClient>;

QCoro::Task<Result<std::vector<Column>>> list(Client client, std::string project);
QCoro::Task<Result<Column>> create(Client client, std::string project, SaveColumnRequest request);
// The update the board's column actions send: all four keys, cleared ones as null.
QCoro::Task<Result<Column>> update(Client client, std::string project, std::string column, UpdateColumnRequest request);
QCoro::Task<Result<void>> delete_(Client client, std::string project, std::string column);
QCoro::Task<Result<Column>> move(Client client, std::string project, std::string column, MoveColumnRequest request);
QCoro::Task<Result<ColumnTaskMove>> move_tasks(Client client, std::string project, std::string column,
                                               MoveColumnTasksRequest request);
QCoro::Task<Result<ColumnsTaskMoveDestroyResult>> cancel_task_move(Client client, std::string project,
                                                                   std::string column);
// One page of a column's tasks; without a cursor the first page, otherwise the tasks after the
// task with that rank and id.
QCoro::Task<Result<ColumnsTasksResult>> tasks(Client client, std::string project, std::string column,
                                              std::optional<std::string> after_rank = std::nullopt,
                                              std::optional<std::string> after_id = std::nullopt);

// The calls of the functions above (call.h).
api::Call list_call(std::string_view project);
api::Call create_call(std::string_view project, const SaveColumnRequest& request);
api::Call update_call(std::string_view project, std::string_view column, const UpdateColumnRequest& request);
api::Call delete_call(std::string_view project, std::string_view column);
api::Call move_call(std::string_view project, std::string_view column, const MoveColumnRequest& request);
api::Call move_tasks_call(std::string_view project, std::string_view column, const MoveColumnTasksRequest& request);
api::Call cancel_task_move_call(std::string_view project, std::string_view column);
// after_rank, then after_id, each only when given.
api::Call tasks_call(std::string_view project, std::string_view column,
                     const std::optional<std::string>& after_rank = std::nullopt,
                     const std::optional<std::string>& after_id = std::nullopt);

}  // namespace sdk::columns
