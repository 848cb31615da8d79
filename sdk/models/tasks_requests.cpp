// The reader and writer of the records in tasks.h for the task requests (create, update, move, bulk, wake, reschedule), compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<CreateTaskRequest> = record("CreateTaskRequest",
    optional("title", &CreateTaskRequest::title),
    optional("body", &CreateTaskRequest::body),
    optional("body_doc", &CreateTaskRequest::body_doc),
    optional("column_id", &CreateTaskRequest::column_id),
    optional("attribute_ids", &CreateTaskRequest::attribute_ids),
    optional("assignee_ids", &CreateTaskRequest::assignee_ids),
    optional("parent_id", &CreateTaskRequest::parent_id),
    optional("start_date", &CreateTaskRequest::start_date),
    optional("end_date", &CreateTaskRequest::end_date),
    optional("start_time", &CreateTaskRequest::start_time),
    optional("end_time", &CreateTaskRequest::end_time),
    optional("priority", &CreateTaskRequest::priority));

// These are the keys of CreateTaskRequest without column_id, which MoveTaskRequest carries
// instead. Unset members are not written, so a change of title alone gives a body with one key. A
// key added to one of the two tables is not picked up by the other.
template <>
constexpr auto record_table<UpdateTaskRequest> = record("UpdateTaskRequest",
    optional("title", &UpdateTaskRequest::title),
    optional("body", &UpdateTaskRequest::body),
    optional("body_doc", &UpdateTaskRequest::body_doc),
    optional("attribute_ids", &UpdateTaskRequest::attribute_ids),
    optional("assignee_ids", &UpdateTaskRequest::assignee_ids),
    optional("parent_id", &UpdateTaskRequest::parent_id),
    optional("start_date", &UpdateTaskRequest::start_date),
    optional("end_date", &UpdateTaskRequest::end_date),
    optional("start_time", &UpdateTaskRequest::start_time),
    optional("end_time", &UpdateTaskRequest::end_time),
    optional("priority", &UpdateTaskRequest::priority));

// column_id must be present even if the task only changes its place within a column. before_id,
// after_id and batch_id are independent: each is written when set, and the table does not check
// how they combine.
template <>
constexpr auto record_table<MoveTaskRequest> = record("MoveTaskRequest",
    required("column_id", &MoveTaskRequest::column_id),
    optional("before_id", &MoveTaskRequest::before_id),
    optional("after_id", &MoveTaskRequest::after_id),
    optional("batch_id", &MoveTaskRequest::batch_id));

// The table does not link action to column_id, user_id or attribute_id. A body that lacks the one
// its action needs is still written without an error, so the caller has to fill in the right
// member.
template <>
constexpr auto record_table<BulkTasksRequest> = record("BulkTasksRequest",
    required("action", &BulkTasksRequest::action),
    required("task_ids", &BulkTasksRequest::task_ids),
    optional("column_id", &BulkTasksRequest::column_id),
    optional("user_id", &BulkTasksRequest::user_id),
    optional("attribute_id", &BulkTasksRequest::attribute_id),
    optional("batch_id", &BulkTasksRequest::batch_id));

// With a single required member, the written body is an object with exactly one key.
template <>
constexpr auto record_table<WakeAgentRequest> = record("WakeAgentRequest",
    required("agent_id", &WakeAgentRequest::agent_id));

// One date stands beside the whole list of task_ids, and both keys are written in every body. When
// read, a body without either of them is refused.
template <>
constexpr auto record_table<TasksRescheduleBody> = record("TasksRescheduleBody",
    required("task_ids", &TasksRescheduleBody::task_ids),
    required("date", &TasksRescheduleBody::date));

// The readers and writers.

VURO_SDK_CODEC(CreateTaskRequest)
VURO_SDK_CODEC(UpdateTaskRequest)
VURO_SDK_CODEC(MoveTaskRequest)
VURO_SDK_CODEC(BulkTasksRequest)
VURO_SDK_CODEC(WakeAgentRequest)
VURO_SDK_CODEC(TasksRescheduleBody)
VURO_SDK_VALUE_CODEC(BulkTaskAction)

}  // namespace sdk
