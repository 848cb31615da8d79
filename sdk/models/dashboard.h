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

struct DashboardGetResultMyTasksCounts {
    std::int64_t all = 0;
    std::int64_t overdue = 0;
    std::int64_t today = 0;
    std::int64_t week = 0;
    std::int64_t none = 0;

    using C = DashboardGetResultMyTasksCounts;
    static constexpr auto json_record = record("DashboardGetResultMyTasksCounts",
        required("all", &C::all), required("overdue", &C::overdue), required("today", &C::today),
        required("week", &C::week), required("none", &C::none));
};

struct DashboardGetResultMyTasksWeek {
    std::string date;  // the service's text; its first ten characters are the day
    std::int64_t count = 0;

    static constexpr auto json_record = record("DashboardGetResultMyTasksWeek",
        required("date", &DashboardGetResultMyTasksWeek::date),
        required("count", &DashboardGetResultMyTasksWeek::count));
};

struct DashboardGetResultMyTasksProjectsValue {
    std::int64_t mine = 0;
    std::int64_t overdue = 0;

    static constexpr auto json_record = record("DashboardGetResultMyTasksProjectsValue",
        required("mine", &DashboardGetResultMyTasksProjectsValue::mine),
        required("overdue", &DashboardGetResultMyTasksProjectsValue::overdue));
};

struct DashboardGetResultMyTasksItemColumn {
    std::string name;
    std::optional<std::string> color;

    static constexpr auto json_record = record("DashboardGetResultMyTasksItemColumn",
        required("name", &DashboardGetResultMyTasksItemColumn::name),
        optional("color", &DashboardGetResultMyTasksItemColumn::color));
};

struct DashboardGetResultMyTasksItem {
    std::string id;
    std::string title;
    std::optional<std::string> start_date;
    std::optional<std::string> start_time;
    std::optional<std::string> end_date;
    std::optional<std::string> end_time;
    DashboardGetResultMyTasksItemColumn column;
    ActivityEventProject project;

    using I = DashboardGetResultMyTasksItem;
    static constexpr auto json_record = record("DashboardGetResultMyTasksItem",
        required("id", &I::id), required("title", &I::title), optional("start_date", &I::start_date),
        optional("start_time", &I::start_time), optional("end_date", &I::end_date),
        optional("end_time", &I::end_time), required("column", &I::column), required("project", &I::project));
};

struct DashboardGetResultMyTasks {
    DashboardGetResultMyTasksCounts counts;
    std::vector<DashboardGetResultMyTasksWeek> week;
    MapOrList<DashboardGetResultMyTasksProjectsValue> projects;  // keyed by the project's id
    std::vector<DashboardGetResultMyTasksItem> items;

    static constexpr auto json_record = record("DashboardGetResultMyTasks",
        required("counts", &DashboardGetResultMyTasks::counts),
        required("week", &DashboardGetResultMyTasks::week),
        required("projects", &DashboardGetResultMyTasks::projects),
        required("items", &DashboardGetResultMyTasks::items));
};

struct DashboardGetResultAgentRunTask {
    std::string id;
    std::string title;

    static constexpr auto json_record = record("DashboardGetResultAgentRunTask",
        required("id", &DashboardGetResultAgentRunTask::id),
        required("title", &DashboardGetResultAgentRunTask::title));
};

struct DashboardGetResultAgentRun {
    std::string id;
    std::string status;  // any text; the dashboard tells "running" apart
    std::optional<std::string> started_at;
    std::optional<std::string> step;
    UserBrief agent;
    std::optional<DashboardGetResultAgentRunTask> task;
    ActivityEventProject project;

    using R = DashboardGetResultAgentRun;
    static constexpr auto json_record = record("DashboardGetResultAgentRun",
        required("id", &R::id), required("status", &R::status), optional("started_at", &R::started_at),
        optional("step", &R::step), required("agent", &R::agent), optional("task", &R::task),
        required("project", &R::project));
};

struct DashboardGetResult {
    std::vector<Project> projects;
    std::vector<DashboardGetResultAgentRun> agent_runs;
    DashboardGetResultMyTasks my_tasks;

    static constexpr auto json_record = record("DashboardGetResult",
        required("projects", &DashboardGetResult::projects),
        required("agent_runs", &DashboardGetResult::agent_runs),
        required("my_tasks", &DashboardGetResult::my_tasks));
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
