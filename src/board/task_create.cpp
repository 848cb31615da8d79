// Creating a task from a column's composer: a placeholder card at once, the server's task when
// it answers.

#include <atomic>

#include "board/model.h"
#include "board/task_create.h"
#include "view_failure.h"
#include "sdk/api/tasks.h"
#include "sdk/record_table.h"

namespace task_create {

sdk::Task placeholder(const std::string& column_id, const std::string& title, const QDate& today) {
    static std::atomic<std::uint64_t> counter{0};
    sdk::Task task;
    // fetch_add returns the value before the increment, so the first id is "pending:0";
    // is_placeholder() recognises such ids by the prefix alone.
    task.id = "pending:" + std::to_string(counter.fetch_add(1));
    task.title = title;
    task.column_id = column_id;
    task.start_date = today.toString(Qt::ISODate).toStdString();
    return task;
}

bool is_placeholder(std::string_view task_id) { return task_id.starts_with("pending:"); }

}  // namespace task_create

namespace board {

// Works in two steps: the placeholder goes into the columns before the request is sent, and the
// reply swaps it for the created task or takes it out again. The reply handler keeps its own
// copies of the strings because it may run after this call has returned.
void Board::create_task(const std::string& column_id, const std::string& title, bool open) {
    auto task = task_create::placeholder(column_id, title, services_.today());
    const std::string placeholder_id = task.id;
    record_recent(placeholder_id);
    if (change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_task(columns, std::move(task), true, &log); })) notify();
    sdk::CreateTaskRequest body;
    body.title = title;
    body.column_id = column_id;
    send(sdk::tasks::create_call(project_key_, body),
         [this, placeholder_id, column_id, title, open](Reply reply) {
             auto created = sdk::from_member<sdk::Task>(reply, "task");
             // The placeholder goes on success and on failure alike. Both branches notify after
             // their own change, so listeners see one step instead of a gap between the two cards.
             change_columns([&](Columns& columns, RowLog& log) { board_state::remove_task(columns, placeholder_id, &log); });
             if (!created) {
                 view_failure::handle(created.error(), {.report = view_failure::Report::api("create a task")});
                 notify();
                 tell({.kind = BoardEvent::Kind::CreateFailed, .column_id = column_id, .title = title});
                 return;
             }
             // Copied now, because the next line moves the task away.
             const std::string id = created->id;
             change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_task(columns, std::move(*created), true, &log); });
             notify();
             if (open) tell({.kind = BoardEvent::Kind::OpenTask, .task_id = id});
         });
}

}  // namespace board
