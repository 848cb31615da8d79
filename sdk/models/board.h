#pragma once

// One page of a column's tasks.

#include <vector>

#include "sdk/models/tasks.h"
#include "sdk/record.h"

namespace sdk {

struct ColumnsTasksResult {
    std::vector<Task> tasks;
    bool has_more = false;

    static constexpr auto json_record = record("ColumnsTasksResult",
        required("tasks", &ColumnsTasksResult::tasks),
        required("has_more", &ColumnsTasksResult::has_more));
};

}  // namespace sdk
