// Creating, changing and deleting columns, and the server-side move of a column's tasks.

#include "board/model.h"
#include "report.h"
#include "sdk/api/path.h"
#include "sdk/record.h"

namespace board {

void Board::create_column(sdk::SaveColumnRequest values) {
    send({"POST", sdk::api::path("/p/{}/columns", project_key_), {}, sdk::to_json(values)}, [this](Reply reply) {
        auto column = sdk::from_member<sdk::Column>(reply, "column");
        if (!column) {
            report::report_api_error("create a column", column.error());
            tell({.kind = BoardEvent::Kind::ColumnCreateFailed});
            return;
        }
        if (change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_column(columns, std::move(*column), &log); }))
            notify();
    });
}

void Board::update_column(const std::string& column_id, sdk::SaveColumnRequest values) {
    if (!loaded() || !columns_) return;
    const int index = column_index(*columns_, column_id);
    if (index < 0) return;
    const sdk::Column former = (*columns_)[std::size_t(index)]->column;
    sdk::Column next = former;
    next.name = values.name;
    next.description = values.description;
    next.color = values.color;
    next.is_done = values.is_done.value_or(false);
    change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_column(columns, next, &log); });
    notify();
    const sdk::UpdateColumnRequest body{values.name, values.description, values.color, values.is_done.value_or(false)};
    send({"PATCH", sdk::api::path("/p/{}/columns/{}", project_key_, column_id), {}, sdk::to_json(body)},
         [this, column_id, former](Reply reply) {
             auto column = sdk::from_member<sdk::Column>(reply, "column");
             if (!column) report::report_api_error("update a column", column.error());
             // A column deleted while the update was out stays deleted.
             change_columns([&](Columns& columns, RowLog& log) {
                 if (column_index(columns, column_id) < 0) return;
                 board_state::upsert_column(columns, column ? std::move(*column) : former, &log);
             });
             notify();
             if (!column) tell({.kind = BoardEvent::Kind::SaveFailed});
         });
}

void Board::delete_column(const std::string& column_id) {
    if (change_columns([&](Columns& columns, RowLog& log) { board_state::remove_column(columns, column_id, &log); })) notify();
    send({"DELETE", sdk::api::path("/p/{}/columns/{}", project_key_, column_id), {}, std::nullopt},
         [this](Reply reply) {
             if (reply) return;
             report::report_api_error("delete a column", reply.error());
             tell({.kind = BoardEvent::Kind::DeleteFailed});
             reload();
         });
}

void Board::move_column_tasks(const std::string& column_id, const std::string& target_column_id) {
    const sdk::MoveColumnTasksRequest body{target_column_id};
    send({"POST", sdk::api::path("/p/{}/columns/{}/task-move", project_key_, column_id), {}, sdk::to_json(body)},
         [this, column_id](Reply reply) {
             if (!reply) {
                 report::report_api_error("move the tasks of a column", reply.error());
                 tell({.kind = BoardEvent::Kind::MoveFailed});
                 return;
             }
             std::optional<sdk::ColumnTaskMove> task_move;
             if (!reply->member("task_move").is_null()) {
                 auto read = sdk::from_member<sdk::ColumnTaskMove>(reply, "task_move");
                 if (!read) {
                     report::report_api_error("move the tasks of a column", read.error());
                     tell({.kind = BoardEvent::Kind::MoveFailed});
                     return;
                 }
                 task_move = std::move(*read);
             }
             if (change_columns([&](Columns& columns, RowLog& log) { board_state::set_task_move(columns, column_id, task_move, &log); }))
                 notify();
         });
}

void Board::cancel_column_tasks_move(const std::string& column_id) {
    send({"DELETE", sdk::api::path("/p/{}/columns/{}/task-move", project_key_, column_id), {}, std::nullopt},
         [this](Reply reply) {
             if (!reply) {
                 report::report_api_error("cancel moving the tasks of a column", reply.error());
                 tell({.kind = BoardEvent::Kind::CancelMoveFailed});
             }
             reload();
         });
}

}  // namespace board
