// The reader and writer of the records in board.h, compiled once here.
#include "sdk/models/board.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ColumnsTasksResult> = record("ColumnsTasksResult",
    required("tasks", &ColumnsTasksResult::tasks),
    required("has_more", &ColumnsTasksResult::has_more));

// The readers and writers.

VURO_SDK_CODEC(ColumnsTasksResult)

}  // namespace sdk
