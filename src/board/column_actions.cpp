// Creating, changing and deleting columns, and the server-side move of a column's tasks.

#include "board/model.h"
#include "view_failure.h"
#include "sdk/api/columns.h"
#include "sdk/record.h"

namespace board {

// Nothing is shown ahead of the reply: the column enters the board only as the server returned it,
// and a reply without a readable column changes nothing here.
void Board::create_column(sdk::SaveColumnRequest values) {
    send(sdk::columns::create_call(project_key_, values), [this](Reply reply) {
        auto column = sdk::from_member<sdk::Column>(reply, "column");
        if (!column) {
            view_failure::handle(column.error(), {.report = view_failure::Report::api("create a column")});
            tell({.kind = BoardEvent::Kind::ColumnCreateFailed});
            return;
        }
        if (change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_column(columns, std::move(*column), &log); }))
            notify();
    });
}

// Shows the new values at once, then sends them; the reply replaces them with the server's column
// or, on failure, with the former one. An unknown column, or a board not loaded, sends nothing.
void Board::update_column(const std::string& column_id, sdk::SaveColumnRequest values) {
    if (!loaded() || !columns_) return;
    const int index = column_index(*columns_, column_id);
    if (index < 0) return;
    // A copy, not a reference, because the entry is overwritten below and the reply handler still
    // needs the old values.
    const sdk::Column former = (*columns_)[std::size_t(index)]->column;
    // Starting from the former column keeps the fields that the request does not carry.
    sdk::Column next = former;
    next.name = values.name;
    next.description = values.description;
    next.color = values.color;
    next.is_done = values.is_done.value_or(false);
    change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_column(columns, next, &log); });
    notify();
    const sdk::UpdateColumnRequest body{values.name, values.description, values.color, values.is_done.value_or(false)};
    send(sdk::columns::update_call(project_key_, column_id, body),
         [this, column_id, former](Reply reply) {
             auto column = sdk::from_member<sdk::Column>(reply, "column");
             if (!column) view_failure::handle(column.error(), {.report = view_failure::Report::api("update a column")});
             // A column deleted while the update was out stays deleted.
             change_columns([&](Columns& columns, RowLog& log) {
                 if (column_index(columns, column_id) < 0) return;
                 board_state::upsert_column(columns, column ? std::move(*column) : former, &log);
             });
             notify();
             // Sent after the former column is back and notify has run, so listeners meet the
             // restored state.
             if (!column) tell({.kind = BoardEvent::Kind::SaveFailed});
         });
}

// Removes the column before the server answers and keeps no copy of it, so a failed delete is
// undone by reloading the board. The request goes out even when no local column was removed.
void Board::delete_column(const std::string& column_id) {
    if (change_columns([&](Columns& columns, RowLog& log) { board_state::remove_column(columns, column_id, &log); })) notify();
    send(sdk::columns::delete_call(project_key_, column_id),
         [this](Reply reply) {
             if (reply) return;
             view_failure::handle(reply.error(), {.report = view_failure::Report::api("delete a column")});
             tell({.kind = BoardEvent::Kind::DeleteFailed});
             reload();
         });
}

// The tasks are not moved here: the server does that, and the reply only updates the move recorded
// on the source column.
void Board::move_column_tasks(const std::string& column_id, const std::string& target_column_id) {
    const sdk::MoveColumnTasksRequest body{target_column_id};
    send(sdk::columns::move_tasks_call(project_key_, column_id, body),
         [this, column_id](Reply reply) {
             if (!reply) {
                 view_failure::handle(reply.error(), {.report = view_failure::Report::api("move the tasks of a column")});
                 tell({.kind = BoardEvent::Kind::MoveFailed});
                 return;
             }
             std::optional<sdk::ColumnTaskMove> task_move;
             // A null member is a valid answer and passes an empty move on to the column; a member
             // that is present but unreadable counts as a failed move.
             if (!reply->member("task_move").is_null()) {
                 auto read = sdk::from_member<sdk::ColumnTaskMove>(reply, "task_move");
                 if (!read) {
                     view_failure::handle(read.error(), {.report = view_failure::Report::api("move the tasks of a column")});
                     tell({.kind = BoardEvent::Kind::MoveFailed});
                     return;
                 }
                 task_move = std::move(*read);
             }
             if (change_columns([&](Columns& columns, RowLog& log) { board_state::set_task_move(columns, column_id, task_move, &log); }))
                 notify();
         });
}

// Leaves the local columns alone and reloads after success and failure alike, so the move's state
// comes from the server.
void Board::cancel_column_tasks_move(const std::string& column_id) {
    send(sdk::columns::cancel_task_move_call(project_key_, column_id),
         [this](Reply reply) {
             // A failed cancel shows nothing: the reload shows whether the move still runs.
             if (!reply) view_failure::handle(reply.error(), {.report = view_failure::Report::api("cancel moving the tasks of a column")});
             reload();
         });
}

}  // namespace board
