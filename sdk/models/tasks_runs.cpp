// The reader and writer of the records in tasks.h for agent runs and automation runs, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<AgentRunUsage> = record("AgentRunUsage",
    required("input_tokens", &AgentRunUsage::input_tokens),
    required("output_tokens", &AgentRunUsage::output_tokens),
    optional("cache_read_tokens", &AgentRunUsage::cache_read_tokens),
    optional("cache_write_tokens", &AgentRunUsage::cache_write_tokens),
    optional("cost_usd", &AgentRunUsage::cost_usd));

// task_id and task_ids are separate keys, as are comment_id and comment_ids, and reading one does
// not fill the other. status is the last required member at position 5, so an array must have at
// least six elements, with null where task_id or ticket_id is empty.
template <>
constexpr auto record_table<AgentRun> = record("AgentRun",
    required("id", &AgentRun::id),
    required("agent_id", &AgentRun::agent_id),
    required("project_id", &AgentRun::project_id),
    optional("task_id", &AgentRun::task_id),
    optional("ticket_id", &AgentRun::ticket_id),
    required("status", &AgentRun::status),
    optional("error", &AgentRun::error),
    optional("task_ids", &AgentRun::task_ids),
    optional("comment_id", &AgentRun::comment_id),
    optional("comment_ids", &AgentRun::comment_ids),
    optional("log_tail", &AgentRun::log_tail),
    optional("step", &AgentRun::step),
    optional("usage", &AgentRun::usage),
    optional("started_at", &AgentRun::started_at),
    optional("finished_at", &AgentRun::finished_at),
    optional("created_at", &AgentRun::created_at));

// runs must be present even when there are none. An empty agent_waiting means that the key was
// absent or null, which is not the same as a value that was sent.
template <>
constexpr auto record_table<AgentRunsListResult> = record("AgentRunsListResult",
    required("runs", &AgentRunsListResult::runs),
    optional("agent_waiting", &AgentRunsListResult::agent_waiting));

// An empty exit_code means that none was sent, which is different from an exit code of 0. Since
// the writer tests the optional and not the number, a 0 is written back as 0 and an empty one is
// left out.
template <>
constexpr auto record_table<AutomationRunStep> = record("AutomationRunStep",
    required("id", &AutomationRunStep::id),
    required("step_id", &AutomationRunStep::step_id),
    required("type", &AutomationRunStep::type),
    required("status", &AutomationRunStep::status),
    optional("exit_code", &AutomationRunStep::exit_code),
    optional("error", &AutomationRunStep::error),
    optional("log_tail", &AutomationRunStep::log_tail),
    optional("started_at", &AutomationRunStep::started_at),
    optional("finished_at", &AutomationRunStep::finished_at));

// All four members are required, so a task without from_column_id is refused. An array of three
// elements fails at position 3.
template <>
constexpr auto record_table<AutomationRunTask> = record("AutomationRunTask",
    required("id", &AutomationRunTask::id),
    required("title", &AutomationRunTask::title),
    required("column_id", &AutomationRunTask::column_id),
    required("from_column_id", &AutomationRunTask::from_column_id));

// automation_name may be empty but stands at position 2, before the required number, status and
// trigger, so an array needs a null there to keep the later members in place. steps and run_steps
// are two separate keys, each filled only from its own.
template <>
constexpr auto record_table<AutomationRun> = record("AutomationRun",
    required("id", &AutomationRun::id),
    required("automation_id", &AutomationRun::automation_id),
    optional("automation_name", &AutomationRun::automation_name),
    required("number", &AutomationRun::number),
    required("status", &AutomationRun::status),
    required("trigger", &AutomationRun::trigger),
    optional("trigger_id", &AutomationRun::trigger_id),
    optional("triggered_by", &AutomationRun::triggered_by),
    optional("tasks", &AutomationRun::tasks),
    optional("steps", &AutomationRun::steps),
    optional("run_steps", &AutomationRun::run_steps),
    optional("error", &AutomationRun::error),
    optional("started_at", &AutomationRun::started_at),
    optional("finished_at", &AutomationRun::finished_at),
    optional("created_at", &AutomationRun::created_at));

// Here automation_name is required, while AutomationRun lets it be absent, so an object that reads
// as one may be refused as the other. The required members come first, which makes an array of
// four elements complete.
template <>
constexpr auto record_table<TasksAutomationRunsResult> = record("TasksAutomationRunsResult",
    required("id", &TasksAutomationRunsResult::id),
    required("number", &TasksAutomationRunsResult::number),
    required("automation_name", &TasksAutomationRunsResult::automation_name),
    required("status", &TasksAutomationRunsResult::status),
    optional("error", &TasksAutomationRunsResult::error),
    optional("started_at", &TasksAutomationRunsResult::started_at),
    optional("finished_at", &TasksAutomationRunsResult::finished_at),
    optional("created_at", &TasksAutomationRunsResult::created_at));

// The readers and writers.

VURO_SDK_CODEC(AgentRunUsage)
VURO_SDK_CODEC(AgentRun)
VURO_SDK_CODEC(AgentRunsListResult)
VURO_SDK_CODEC(AutomationRunStep)
VURO_SDK_CODEC(AutomationRunTask)
VURO_SDK_CODEC(AutomationRun)
VURO_SDK_CODEC(TasksAutomationRunsResult)
VURO_SDK_VALUE_CODEC(AgentRunStatus)
VURO_SDK_VALUE_CODEC(AutomationRunStatus)
VURO_SDK_VALUE_CODEC(AutomationRunTrigger)
VURO_SDK_VALUE_CODEC(AutomationStepType)
VURO_SDK_VALUE_CODEC(AutomationStepStatus)

}  // namespace sdk
