#pragma once

// One page of a project's history: its changes grouped into commits, with the members, columns
// and task types that the changes refer to.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/models/activity.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectHistoryGetResultCommit {
    std::string batch_id;
    std::optional<std::string> created_at;  // the service's text
    std::vector<ActivityEvent> events;
};

struct ProjectHistoryGetResultColumn {
    std::string id;
    std::string name;
    std::optional<std::string> color;
};

struct ProjectHistoryGetResult {
    std::vector<ProjectHistoryGetResultCommit> commits;
    std::optional<std::int64_t> next_page;
    std::vector<UserBrief> members;
    std::vector<ProjectHistoryGetResultColumn> columns;
    std::vector<TaskType> task_types;
};

struct ProjectHistoryGetType : StringEnum<ProjectHistoryGetType> {
    enum Value : std::uint16_t { Moves, Edits, Created, Deleted, Comments, Columns, Unrecognized };
    static constexpr std::array<std::string_view, 6> wire_names{"moves", "edits", "created",
                                                                "deleted", "comments", "columns"};
    using StringEnum::StringEnum;
};

// "null" is the four-letter value, never JSON null.
struct ProjectHistoryGetPeriod : StringEnum<ProjectHistoryGetPeriod> {
    enum Value : std::uint16_t { Day, Week, Month, Null, Unrecognized };
    static constexpr std::array<std::string_view, 4> wire_names{"day", "week", "month", "null"};
    using StringEnum::StringEnum;
};

// Read and written by sdk/models/project_history.cpp.
VURO_SDK_EXTERN_CODEC(ProjectHistoryGetResultCommit)
VURO_SDK_EXTERN_CODEC(ProjectHistoryGetResultColumn)
VURO_SDK_EXTERN_CODEC(ProjectHistoryGetResult)
VURO_SDK_EXTERN_VALUE_CODEC(ProjectHistoryGetType)
VURO_SDK_EXTERN_VALUE_CODEC(ProjectHistoryGetPeriod)

}  // namespace sdk
