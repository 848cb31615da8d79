#pragma once

// A task's assignees as the panel shows them: what each agent is doing, agents at work first,
// and the split between the rows the compact picker shows and those it folds away.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/instant.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"

namespace assignees {

enum class ActivityTag : std::int32_t { Person = 0, Working = 1, Queued = 2, Failed = 3, Done = 4, Idle = 5 };

struct AgentActivity {
    ActivityTag tag = ActivityTag::Person;
    std::optional<sdk::Instant> at;  // Working: started; Done: finished (else created)
    bool operator==(const AgentActivity&) const = default;
};

struct AssigneeEntry {
    sdk::UserBrief user;
    AgentActivity activity;
};

// One entry per assignee, in the assignees' order.
std::vector<AssigneeEntry> entries(const std::optional<std::vector<sdk::UserBrief>>& assignees,
                                   const std::vector<sdk::AgentRun>& runs);
AgentActivity activity_of(const sdk::UserBrief& user, const std::vector<sdk::AgentRun>& runs);
// Working first, then queued or failed, then done or idle agents, people last; stable.
void order(std::vector<AssigneeEntry>& list);
// Walks the sorted list: working agents always shown, others while fewer than `limit` are.
std::pair<std::vector<AssigneeEntry>, std::vector<AssigneeEntry>> split(const std::vector<AssigneeEntry>& sorted,
                                                                        std::size_t limit);
std::size_t working_count(const std::vector<AssigneeEntry>& list);
// The first pending or running run of a person, if any.
const sdk::AgentRun* active_run(const std::string& user_id, const std::vector<sdk::AgentRun>& runs);

// An agent of the task as the header's strip shows it, with its runs on the task, the most
// recent first.
struct TaskAgent {
    sdk::UserBrief user;
    std::vector<sdk::AgentRun> runs;
    bool active = false;  // a run pending or running
};
// The agent members with a run on the task or assigned to it, in member order, those with an
// active run first (stable). A run's time is its creation, else its start; runs with neither go
// last.
std::vector<TaskAgent> task_agents(const std::vector<sdk::UserBrief>& members,
                                   const std::optional<std::vector<sdk::UserBrief>>& assignees,
                                   const std::vector<sdk::AgentRun>& runs);

// The one-line status of an agent's activity; nothing for a person.
enum class StatusTone : std::int32_t { Green = 0, Muted = 1, Danger = 2 };
struct StatusLine {
    std::string text;  // translated
    StatusTone tone = StatusTone::Muted;
    bool operator==(const StatusLine&) const = default;
};
std::optional<StatusLine> run_status(const AgentActivity& activity, const sdk::Instant& now);

// Members not assigned yet, in the members' order, agents and people apart.
struct Candidates {
    std::vector<sdk::UserBrief> agents;
    std::vector<sdk::UserBrief> people;
    bool empty() const { return agents.empty() && people.empty(); }
};
Candidates unassigned_members(const std::vector<sdk::UserBrief>& members,
                              const std::optional<std::vector<sdk::UserBrief>>& assignees);

}  // namespace assignees
