// The reader and writer of the records in dashboard.h, compiled once here.
#include "sdk/models/dashboard.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<DashboardGetResultMyTasksCounts> = record("DashboardGetResultMyTasksCounts",
    required("all", &DashboardGetResultMyTasksCounts::all), required("overdue", &DashboardGetResultMyTasksCounts::overdue), required("today", &DashboardGetResultMyTasksCounts::today),
    required("week", &DashboardGetResultMyTasksCounts::week), required("none", &DashboardGetResultMyTasksCounts::none));

// The date is passed through as text, so whoever needs the day has to cut it out.
template <>
constexpr auto record_table<DashboardGetResultMyTasksWeek> = record("DashboardGetResultMyTasksWeek",
    required("date", &DashboardGetResultMyTasksWeek::date),
    required("count", &DashboardGetResultMyTasksWeek::count));

// The record carries no project id, because the id is the key under which it sits in
// my_tasks.projects. Once copied out of that map, it no longer tells which project it counts.
template <>
constexpr auto record_table<DashboardGetResultMyTasksProjectsValue> = record("DashboardGetResultMyTasksProjectsValue",
    required("mine", &DashboardGetResultMyTasksProjectsValue::mine),
    required("overdue", &DashboardGetResultMyTasksProjectsValue::overdue));

// A cut-down column with no id, so it can be shown but not matched reliably to a Column record;
// two columns may share a name.
template <>
constexpr auto record_table<DashboardGetResultMyTasksItemColumn> = record("DashboardGetResultMyTasksItemColumn",
    required("name", &DashboardGetResultMyTasksItemColumn::name),
    optional("color", &DashboardGetResultMyTasksItemColumn::color));

// Dates and times are four separate optional keys, so a task may have a date without a time, or no
// dates at all. The project is an ActivityEventProject, whose keys are set with the activity
// records; a change to that record alters this one too.
template <>
constexpr auto record_table<DashboardGetResultMyTasksItem> = record("DashboardGetResultMyTasksItem",
    required("id", &DashboardGetResultMyTasksItem::id), required("title", &DashboardGetResultMyTasksItem::title), optional("start_date", &DashboardGetResultMyTasksItem::start_date),
    optional("start_time", &DashboardGetResultMyTasksItem::start_time), optional("end_date", &DashboardGetResultMyTasksItem::end_date),
    optional("end_time", &DashboardGetResultMyTasksItem::end_time), required("column", &DashboardGetResultMyTasksItem::column), required("project", &DashboardGetResultMyTasksItem::project));

// The key "week" occurs on two levels with different shapes: here it is a list of date and count
// pairs, while inside "counts" it is a single number.
template <>
constexpr auto record_table<DashboardGetResultMyTasks> = record("DashboardGetResultMyTasks",
    required("counts", &DashboardGetResultMyTasks::counts),
    required("week", &DashboardGetResultMyTasks::week),
    required("projects", &DashboardGetResultMyTasks::projects),
    required("items", &DashboardGetResultMyTasks::items));

// Just enough to name the task; the full Task record is not part of this answer.
template <>
constexpr auto record_table<DashboardGetResultAgentRunTask> = record("DashboardGetResultAgentRunTask",
    required("id", &DashboardGetResultAgentRunTask::id),
    required("title", &DashboardGetResultAgentRunTask::title));

// A run may have no task, step or start time, but agent and project are required. The status is
// bound to a plain string, so a status unknown to this code is kept word for word.
template <>
constexpr auto record_table<DashboardGetResultAgentRun> = record("DashboardGetResultAgentRun",
    required("id", &DashboardGetResultAgentRun::id), required("status", &DashboardGetResultAgentRun::status), optional("started_at", &DashboardGetResultAgentRun::started_at),
    optional("step", &DashboardGetResultAgentRun::step), required("agent", &DashboardGetResultAgentRun::agent), optional("task", &DashboardGetResultAgentRun::task),
    required("project", &DashboardGetResultAgentRun::project));

// All three sections are required, so a user with nothing to show still needs empty lists for
// projects and agent_runs, and a my_tasks object.
template <>
constexpr auto record_table<DashboardGetResult> = record("DashboardGetResult",
    required("projects", &DashboardGetResult::projects),
    required("agent_runs", &DashboardGetResult::agent_runs),
    required("my_tasks", &DashboardGetResult::my_tasks));

// The readers and writers.

VURO_SDK_CODEC(DashboardGetResultMyTasksCounts)
VURO_SDK_CODEC(DashboardGetResultMyTasksWeek)
VURO_SDK_CODEC(DashboardGetResultMyTasksProjectsValue)
VURO_SDK_CODEC(DashboardGetResultMyTasksItemColumn)
VURO_SDK_CODEC(DashboardGetResultMyTasksItem)
VURO_SDK_CODEC(DashboardGetResultMyTasks)
VURO_SDK_CODEC(DashboardGetResultAgentRunTask)
VURO_SDK_CODEC(DashboardGetResultAgentRun)
VURO_SDK_CODEC(DashboardGetResult)

}  // namespace sdk
