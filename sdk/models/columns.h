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
};

struct ColumnsTaskMoveDestroyResult {
    ColumnTaskMove task_move;
    std::int64_t task_move_retry_after = 0;
};

// The body of creating a column: what is not set is left out.
struct SaveColumnRequest {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<bool> is_done;
};

// The body of changing a column: always all four keys, a cleared description or colour as null.
struct UpdateColumnRequest {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    bool is_done = false;
};

// Where a moved column now stands: the column before it and the one after it.
struct MoveColumnRequest {
    std::optional<std::string> before_id;
    std::optional<std::string> after_id;
};

struct MoveColumnTasksRequest {
    std::string target_column_id;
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
