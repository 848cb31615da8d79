// The reader and writer of the records in columns.h, compiled once here.
#include "sdk/models/columns.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ColumnTaskMove> = record("ColumnTaskMove",
    required("id", &ColumnTaskMove::id),
    required("column_id", &ColumnTaskMove::column_id),
    required("target_column_id", &ColumnTaskMove::target_column_id),
    optional("actor_id", &ColumnTaskMove::actor_id),
    required("status", &ColumnTaskMove::status),
    required("total_count", &ColumnTaskMove::total_count),
    required("moved_count", &ColumnTaskMove::moved_count));

// The key task_move_retry_after is required even when there is no task_move, so the two must not
// be treated as one unit. The optional tasks_count keeps "not sent" apart from a count of 0.
template <>
constexpr auto record_table<Column> = record("Column",
    required("id", &Column::id),
    required("name", &Column::name),
    required("rank", &Column::rank),
    optional("description", &Column::description),
    optional("color", &Column::color),
    required("is_done", &Column::is_done),
    optional("tasks_count", &Column::tasks_count),
    optional("task_move", &Column::task_move),
    required("task_move_retry_after", &Column::task_move_retry_after));

// Here task_move is required, unlike in Column, so this answer always describes a move.
template <>
constexpr auto record_table<ColumnsTaskMoveDestroyResult> = record("ColumnsTaskMoveDestroyResult",
    required("task_move", &ColumnsTaskMoveDestroyResult::task_move),
    required("task_move_retry_after", &ColumnsTaskMoveDestroyResult::task_move_retry_after));

// With only a name and is_done set to true, the body is {"name":"Done","is_done":true}; the unset
// keys do not appear.
template <>
constexpr auto record_table<SaveColumnRequest> = record("SaveColumnRequest",
    required("name", &SaveColumnRequest::name),
    optional("description", &SaveColumnRequest::description),
    optional("color", &SaveColumnRequest::color),
    optional("is_done", &SaveColumnRequest::is_done));

// The same values here give {"name":"Done","description":null,"color":null,"is_done":true}. With
// plain optional, a cleared colour would vanish from the body and the clearing would not be
// stated.
template <>
constexpr auto record_table<UpdateColumnRequest> = record("UpdateColumnRequest",
    required("name", &UpdateColumnRequest::name),
    optional_or_null("description", &UpdateColumnRequest::description),
    optional_or_null("color", &UpdateColumnRequest::color),
    required("is_done", &UpdateColumnRequest::is_done));

// Either neighbour may be missing: a column moved to the front has only after_id, one moved to the
// end only before_id.
template <>
constexpr auto record_table<MoveColumnRequest> = record("MoveColumnRequest",
    optional("before_id", &MoveColumnRequest::before_id),
    optional("after_id", &MoveColumnRequest::after_id));

// The body names just the destination; the column being emptied has no key here.
template <>
constexpr auto record_table<MoveColumnTasksRequest> = record("MoveColumnTasksRequest",
    required("target_column_id", &MoveColumnTasksRequest::target_column_id));

// The readers and writers.

VURO_SDK_CODEC(ColumnTaskMove)
VURO_SDK_CODEC(Column)
VURO_SDK_CODEC(ColumnsTaskMoveDestroyResult)
VURO_SDK_CODEC(SaveColumnRequest)
VURO_SDK_CODEC(UpdateColumnRequest)
VURO_SDK_CODEC(MoveColumnRequest)
VURO_SDK_CODEC(MoveColumnTasksRequest)
VURO_SDK_VALUE_CODEC(ColumnTaskMoveStatus)

}  // namespace sdk
