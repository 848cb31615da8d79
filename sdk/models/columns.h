#pragma once

// The column record of a board and its task move (a job on the service that carries every task
// of one column into another).

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/record_table.h"

namespace sdk {

struct ColumnTaskMoveStatus : StringEnum<ColumnTaskMoveStatus> {
    enum Value : std::uint16_t { Running, Completed, Cancelled, Failed, Unrecognized };
    static constexpr std::array<std::string_view, 4> wire_names{"running", "completed", "cancelled", "failed"};
    using StringEnum::StringEnum;
};

struct ColumnTaskMove {
    std::string id;
    std::string column_id;
    std::string target_column_id;
    std::optional<std::string> actor_id;
    ColumnTaskMoveStatus status;
    std::int64_t total_count = 0;
    std::int64_t moved_count = 0;

    static constexpr auto json_record = record("ColumnTaskMove",
        required("id", &ColumnTaskMove::id),
        required("column_id", &ColumnTaskMove::column_id),
        required("target_column_id", &ColumnTaskMove::target_column_id),
        optional("actor_id", &ColumnTaskMove::actor_id),
        required("status", &ColumnTaskMove::status),
        required("total_count", &ColumnTaskMove::total_count),
        required("moved_count", &ColumnTaskMove::moved_count));
};

struct Column {
    std::string id;
    std::string name;
    std::string rank;
    std::optional<std::string> description;
    std::optional<std::string> color;
    bool is_done = false;
    std::optional<std::int64_t> tasks_count;
    std::optional<ColumnTaskMove> task_move;
    std::int64_t task_move_retry_after = 0;

    static constexpr auto json_record = record("Column",
        required("id", &Column::id),
        required("name", &Column::name),
        required("rank", &Column::rank),
        optional("description", &Column::description),
        optional("color", &Column::color),
        required("is_done", &Column::is_done),
        optional("tasks_count", &Column::tasks_count),
        optional("task_move", &Column::task_move),
        required("task_move_retry_after", &Column::task_move_retry_after));
};

struct ColumnsTaskMoveDestroyResult {
    ColumnTaskMove task_move;
    std::int64_t task_move_retry_after = 0;

    static constexpr auto json_record = record("ColumnsTaskMoveDestroyResult",
        required("task_move", &ColumnsTaskMoveDestroyResult::task_move),
        required("task_move_retry_after", &ColumnsTaskMoveDestroyResult::task_move_retry_after));
};

// The body of creating a column: what is not set is left out.
struct SaveColumnRequest {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<bool> is_done;

    static constexpr auto json_record = record("SaveColumnRequest",
        required("name", &SaveColumnRequest::name),
        optional("description", &SaveColumnRequest::description),
        optional("color", &SaveColumnRequest::color),
        optional("is_done", &SaveColumnRequest::is_done));
};

// The body of changing a column: always all four keys, a cleared description or colour as null.
struct UpdateColumnRequest {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    bool is_done = false;

    static constexpr auto json_record = record("UpdateColumnRequest",
        required("name", &UpdateColumnRequest::name),
        optional_or_null("description", &UpdateColumnRequest::description),
        optional_or_null("color", &UpdateColumnRequest::color),
        required("is_done", &UpdateColumnRequest::is_done));
};

// Where a moved column now stands: the column before it and the one after it.
struct MoveColumnRequest {
    std::optional<std::string> before_id;
    std::optional<std::string> after_id;

    static constexpr auto json_record = record("MoveColumnRequest",
        optional("before_id", &MoveColumnRequest::before_id),
        optional("after_id", &MoveColumnRequest::after_id));
};

struct MoveColumnTasksRequest {
    std::string target_column_id;

    static constexpr auto json_record = record("MoveColumnTasksRequest",
        required("target_column_id", &MoveColumnTasksRequest::target_column_id));
};

// Read and written by sdk/models/columns.cpp.
VURO_SDK_EXTERN_CODEC(ColumnTaskMove)
VURO_SDK_EXTERN_CODEC(Column)
VURO_SDK_EXTERN_CODEC(ColumnsTaskMoveDestroyResult)
VURO_SDK_EXTERN_CODEC(SaveColumnRequest)
VURO_SDK_EXTERN_CODEC(UpdateColumnRequest)
VURO_SDK_EXTERN_CODEC(MoveColumnRequest)
VURO_SDK_EXTERN_CODEC(MoveColumnTasksRequest)
VURO_SDK_EXTERN_VALUE_CODEC(ColumnTaskMoveStatus)

}  // namespace sdk
