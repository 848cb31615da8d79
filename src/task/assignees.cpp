/*
 * Derives what each assignee is doing from the task's runs and shapes it for display. The usual
 * path is entries, which calls activity_of per person, then order, then split, which relies on
 * that order; run_status words a single activity. task_agents and unassigned_members start from
 * the members instead and use the assignees as a filter. The functions keep no state between calls
 * and return copies, except active_run, which points into the caller's list.
 */
#include "task/assignees.h"

#include <algorithm>

#include "i18n.h"
#include "task/duration.h"

namespace assignees {

namespace {

// Lower ranks come first. Tags that share a rank, such as Queued and Failed, keep their list order
// under the stable sort in order().
int rank(ActivityTag tag) {
    switch (tag) {
    case ActivityTag::Working: return 0;
    case ActivityTag::Queued:
    case ActivityTag::Failed: return 1;
    case ActivityTag::Done:
    case ActivityTag::Idle: return 2;
    case ActivityTag::Person: return 3;
    }
    return 3;
}

}  // namespace

// A running run anywhere in the list wins, then a pending one; otherwise the agent's first listed
// run decides. Nothing is sorted here, so the caller's order matters: failed, pending, succeeded
// gives Queued, while succeeded, failed gives Done.
AgentActivity activity_of(const sdk::UserBrief& user, const std::vector<sdk::AgentRun>& runs) {
    if (!user.is_agent) return {ActivityTag::Person, std::nullopt};
    const sdk::AgentRun* first = nullptr;
    const sdk::AgentRun* pending = nullptr;
    for (const auto& run : runs) {
        if (run.agent_id != user.id) continue;
        if (run.status == sdk::AgentRunStatus::Running) return {ActivityTag::Working, run.started_at};
        if (!pending && run.status == sdk::AgentRunStatus::Pending) pending = &run;
        if (!first) first = &run;
    }
    if (pending) return {ActivityTag::Queued, std::nullopt};
    if (!first) return {ActivityTag::Idle, std::nullopt};
    if (first->status == sdk::AgentRunStatus::Failed || first->status == sdk::AgentRunStatus::TimedOut)
        return {ActivityTag::Failed, std::nullopt};
    // Running and pending runs have returned by now, so this covers what did not fail or time out,
    // cancelled runs included. The time stays empty when the run has neither instant.
    return {ActivityTag::Done, first->finished_at ? first->finished_at : first->created_at};
}

std::vector<AssigneeEntry> entries(const std::optional<std::vector<sdk::UserBrief>>& assignees,
                                   const std::vector<sdk::AgentRun>& runs) {
    std::vector<AssigneeEntry> out;
    // A missing assignee list is treated like an empty one.
    if (!assignees) return out;
    out.reserve(assignees->size());
    for (const auto& user : *assignees) out.push_back({user, activity_of(user, runs)});
    return out;
}

void order(std::vector<AssigneeEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const AssigneeEntry& a, const AssigneeEntry& b) {
        return rank(a.activity.tag) < rank(b.activity.tag);
    });
}

std::pair<std::vector<AssigneeEntry>, std::vector<AssigneeEntry>> split(const std::vector<AssigneeEntry>& sorted,
                                                                        std::size_t limit) {
    std::pair<std::vector<AssigneeEntry>, std::vector<AssigneeEntry>> out;
    for (const auto& entry : sorted) {
        // Working entries ignore the limit but use up its places. With a limit of 3, one working
        // and four idle agents show as 1 + 2 with two folded away; four working and one idle show
        // all four and fold the idle one. In an unsorted list a working entry could come after the
        // limit was filled and lengthen the first part.
        if (entry.activity.tag == ActivityTag::Working || out.first.size() < limit) out.first.push_back(entry);
        else out.second.push_back(entry);
    }
    return out;
}

std::size_t working_count(const std::vector<AssigneeEntry>& list) {
    return std::size_t(std::count_if(list.begin(), list.end(), [](const AssigneeEntry& entry) {
        return entry.activity.tag == ActivityTag::Working;
    }));
}

// Takes whichever active run is listed first, so a pending run ahead of a running one is returned,
// though activity_of reports Working for the same list. The pointer is valid while the caller's
// vector is unchanged.
const sdk::AgentRun* active_run(const std::string& user_id, const std::vector<sdk::AgentRun>& runs) {
    for (const auto& run : runs) {
        if (run.agent_id != user_id) continue;
        if (run.status == sdk::AgentRunStatus::Pending || run.status == sdk::AgentRunStatus::Running) return &run;
    }
    return nullptr;
}

std::vector<TaskAgent> task_agents(const std::vector<sdk::UserBrief>& members,
                                   const std::optional<std::vector<sdk::UserBrief>>& assignees,
                                   const std::vector<sdk::AgentRun>& runs) {
    const auto assigned = [&](const std::string& id) {
        return assignees && std::any_of(assignees->begin(), assignees->end(), [&](const sdk::UserBrief& user) {
            return user.is_agent && user.id == id;
        });
    };
    // Creation comes first here, so a long run that finishes late does not move up the list.
    const auto time_of = [](const sdk::AgentRun& run) { return run.created_at ? run.created_at : run.started_at; };
    std::vector<TaskAgent> out;
    for (const auto& member : members) {
        if (!member.is_agent) continue;
        TaskAgent agent{member, {}, false};
        for (const auto& run : runs) {
            if (run.agent_id != member.id) continue;
            agent.runs.push_back(run);
            agent.active = agent.active || run.status == sdk::AgentRunStatus::Pending ||
                           run.status == sdk::AgentRunStatus::Running;
        }
        // An agent with no runs stays if assigned; one with runs stays even when no longer among
        // the assignees.
        if (agent.runs.empty() && !assigned(member.id)) continue;
        std::stable_sort(agent.runs.begin(), agent.runs.end(), [&](const sdk::AgentRun& a, const sdk::AgentRun& b) {
            const auto ta = time_of(a), tb = time_of(b);
            // A run with a time precedes one without; two without compare as equal, as the sort
            // requires.
            if (!ta || !tb) return ta.has_value() && !tb.has_value();
            return *ta > *tb;
        });
        out.push_back(std::move(agent));
    }
    // Sorting on the flag alone makes two groups, and stability keeps the member order inside
    // each.
    std::stable_sort(out.begin(), out.end(), [](const TaskAgent& a, const TaskAgent& b) { return a.active && !b.active; });
    return out;
}

std::optional<StatusLine> run_status(const AgentActivity& activity, const sdk::Instant& now) {
    const auto since = [&](const sdk::Instant& at) {
        // Whole seconds and a non-negative part of a second: 3599.6 s is (3599, 0.6 s), never
        // (3600, -0.4 s), which the duration would take for an hour.
        std::int64_t seconds = now.unix_seconds() - at.unix_seconds();
        // The casts make the subtraction signed, so the difference can fall below zero and be seen
        // by the test that follows.
        std::int32_t nanoseconds = std::int32_t(now.nanoseconds()) - std::int32_t(at.nanoseconds());
        if (nanoseconds < 0) {
            // One borrowed second is enough, since both parts are below a second. From 3600.6 to
            // 7200.2 the raw difference is 3600 s and -0.4 s, which becomes 3599 s and 0.6 s. If
            // the instant lies after now, the seconds go negative while the fraction stays
            // positive: -1.5 s is passed as (-2, 0.5 s).
            nanoseconds += 1'000'000'000;
            --seconds;
        }
        return duration::short_duration(seconds, nanoseconds);
    };
    const auto tr = [](const char* key) { return i18n::translate(key); };
    switch (activity.tag) {
    case ActivityTag::Person: return std::nullopt;
    case ActivityTag::Working:
        // Without a start time the wording without a duration is used; Done below does the same.
        if (activity.at)
            return StatusLine{i18n::translate_with("task.agent_working_for", {{"time", since(*activity.at)}}),
                              StatusTone::Green};
        return StatusLine{tr("task.agent_working"), StatusTone::Green};
    case ActivityTag::Queued: return StatusLine{tr("task.agent_queued"), StatusTone::Muted};
    case ActivityTag::Failed: return StatusLine{tr("task.agent_failed"), StatusTone::Danger};
    case ActivityTag::Done:
        if (activity.at)
            return StatusLine{i18n::translate_with("task.agent_done_ago", {{"time", since(*activity.at)}}),
                              StatusTone::Muted};
        return StatusLine{tr("task.agent_done"), StatusTone::Muted};
    case ActivityTag::Idle: return StatusLine{tr("task.agent_idle"), StatusTone::Muted};
    }
    return std::nullopt;
}

Candidates unassigned_members(const std::vector<sdk::UserBrief>& members,
                              const std::optional<std::vector<sdk::UserBrief>>& assignees) {
    Candidates out;
    for (const auto& member : members) {
        // People are matched by id alone, so differing copies of one user still count as the same.
        // With no assignee list every member is a candidate.
        const bool assigned = assignees && std::any_of(assignees->begin(), assignees->end(),
                                                       [&](const sdk::UserBrief& a) { return a.id == member.id; });
        if (assigned) continue;
        (member.is_agent ? out.agents : out.people).push_back(member);
    }
    return out;
}

}  // namespace assignees
