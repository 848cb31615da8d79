#pragma once

// The member table of sdk::Task, for the units that compile a reader of tasks (sdk's own and
// readers of a part of a task). Anything else needs only sdk/models/tasks.h.

#include "sdk/models/tasks.h"

namespace sdk {

template <>
inline constexpr auto record_table<Task> = record("Task",
    required("id", &Task::id),
    required("title", &Task::title),
    required("body", &Task::body),
    optional("body_doc", &Task::body_doc),
    required("excerpt", &Task::excerpt),
    required("column_id", &Task::column_id),
    optional("parent_id", &Task::parent_id),
    optional("parent", &Task::parent),
    optional("children_count", &Task::children_count),
    optional("children_done_count", &Task::children_done_count),
    optional("waiting_count", &Task::waiting_count),
    defaulted("agent_waiting", &Task::agent_waiting),
    optional("column", &Task::column),
    optional("attributes", &Task::attributes),
    optional("assignees", &Task::assignees),
    optional("creator", &Task::creator),
    optional("comments_count", &Task::comments_count),
    optional("comments", &Task::comments),
    optional("attachments", &Task::attachments),
    optional("pull_requests", &Task::pull_requests),
    optional("reactions", &Task::reactions),
    optional("cover_url", &Task::cover_url),
    required("rank", &Task::rank),
    required("priority", &Task::priority),
    optional("start_date", &Task::start_date),
    optional("end_date", &Task::end_date),
    optional("start_time", &Task::start_time),
    optional("end_time", &Task::end_time),
    optional("created_at", &Task::created_at),
    optional("updated_at", &Task::updated_at));

}  // namespace sdk
