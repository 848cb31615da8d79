/*
 * Holds one dashboard answer as a tree of plain records under DashboardGetResult. Projects come as
 * full records, while agent runs and task items each embed a small ActivityEventProject, so they
 * can be shown without searching the project list. The per-project task counts are joined to the
 * projects by id. The JSON keys are set in dashboard.cpp, where a new member needs its own row.
 */
#pragma once

// The signed-in user's dashboard: its projects, the agent runs at work, and the user's tasks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/map_or_list.h"
#include "sdk/models/activity.h"
#include "sdk/models/people.h"
#include "sdk/models/project.h"
#include "sdk/record_table.h"

namespace sdk {

// The counts arrive ready-made and need not match the number of items; nothing here ties the two
// together.
struct DashboardGetResultMyTasksCounts {
    std::int64_t all = 0;
    std::int64_t overdue = 0;
    std::int64_t today = 0;
    std::int64_t week = 0;
    std::int64_t none = 0;
};

struct DashboardGetResultMyTasksWeek {
    std::string date;  // the service's text; its first ten characters are the day
    std::int64_t count = 0;
};

struct DashboardGetResultMyTasksProjectsValue {
    std::int64_t mine = 0;
    std::int64_t overdue = 0;
};

struct DashboardGetResultMyTasksItemColumn {
    std::string name;
    std::optional<std::string> color;
};

struct DashboardGetResultMyTasksItem {
    std::string id;
    std::string title;
    // Kept as text and empty when not sent, so check each of the four before use; a date does not
    // imply a time.
    std::optional<std::string> start_date;
    std::optional<std::string> start_time;
    std::optional<std::string> end_date;
    std::optional<std::string> end_time;
    DashboardGetResultMyTasksItemColumn column;
    ActivityEventProject project;
};

struct DashboardGetResultMyTasks {
    DashboardGetResultMyTasksCounts counts;
    std::vector<DashboardGetResultMyTasksWeek> week;
    MapOrList<DashboardGetResultMyTasksProjectsValue> projects;  // keyed by the project's id
    std::vector<DashboardGetResultMyTasksItem> items;
};

struct DashboardGetResultAgentRunTask {
    std::string id;
    std::string title;
};

struct DashboardGetResultAgentRun {
    std::string id;
    std::string status;  // any text; the dashboard tells "running" apart
    std::optional<std::string> started_at;
    std::optional<std::string> step;
    // An agent is described by the same brief record as a user.
    UserBrief agent;
    // Empty for a run without a task, so test it before reading the title.
    std::optional<DashboardGetResultAgentRunTask> task;
    ActivityEventProject project;
};

struct DashboardGetResult {
    // To find a project's task counts, look up its id in my_tasks.projects.
    std::vector<Project> projects;
    std::vector<DashboardGetResultAgentRun> agent_runs;
    DashboardGetResultMyTasks my_tasks;
};

// Read and written by sdk/models/dashboard.cpp.
VURO_SDK_EXTERN_CODEC(DashboardGetResultMyTasksCounts)
VURO_SDK_EXTERN_CODEC(DashboardGetResultMyTasksWeek)
VURO_SDK_EXTERN_CODEC(DashboardGetResultMyTasksProjectsValue)
VURO_SDK_EXTERN_CODEC(DashboardGetResultMyTasksItemColumn)
VURO_SDK_EXTERN_CODEC(DashboardGetResultMyTasksItem)
VURO_SDK_EXTERN_CODEC(DashboardGetResultMyTasks)
VURO_SDK_EXTERN_CODEC(DashboardGetResultAgentRunTask)
VURO_SDK_EXTERN_CODEC(DashboardGetResultAgentRun)
VURO_SDK_EXTERN_CODEC(DashboardGetResult)

}  // namespace sdk
