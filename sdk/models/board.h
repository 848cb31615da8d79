#pragma once

// One page of a column's tasks.

#include <vector>

#include "sdk/models/tasks.h"
#include "sdk/record_table.h"

namespace sdk {

struct ColumnsTasksResult {
    std::vector<Task> tasks;
    bool has_more = false;
};

// Read and written by sdk/models/board.cpp.
VURO_SDK_EXTERN_CODEC(ColumnsTasksResult)

}  // namespace sdk
