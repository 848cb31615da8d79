#pragma once

// Task endpoints: create, fetch, change, move, bulk actions, reschedule, agent wakes, listing,
// relations, history and automation runs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api/call.h"
#include "sdk/api_client.h"
#include "sdk/models/activity.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::tasks {

using Client = std::shared_ptr<ApiClient>;

// The optional filters of `list`; each is sent only when given.
struct ListQuery {
    std::optional<std::string> search;
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> per_page;
    std::optional<std::string> parent_id;
    std::optional<std::string> column_id;
    std::optional<std::string> attribute_id;
    std::optional<std::string> assignee_id;
};

QCoro::Task<Result<Task>> create(Client client, std::string project, CreateTaskRequest request);
QCoro::Task<Result<Task>> get(Client client, std::string project, std::string task);
QCoro::Task<Result<Task>> update(Client client, std::string project, std::string task, UpdateTaskRequest request);
QCoro::Task<Result<Task>> move(Client client, std::string project, std::string task, MoveTaskRequest request);
QCoro::Task<Result<std::vector<Task>>> bulk(Client client, std::string project, BulkTasksRequest request);
QCoro::Task<Result<std::vector<Task>>> reschedule(Client client, TasksRescheduleBody body);
// The id of the wake event the service started.
QCoro::Task<Result<std::string>> wake_agent(Client client, std::string project, std::string task,
                                            WakeAgentRequest request);
QCoro::Task<Result<std::vector<Task>>> list(Client client, std::string project, ListQuery query = {});
QCoro::Task<Result<TasksRelationsResult>> relations(Client client, std::string project, std::string task);

// The calls of create, update, move, bulk and relations (call.h).
api::Call create_call(std::string_view project, const CreateTaskRequest& request);
api::Call update_call(std::string_view project, std::string_view task, const UpdateTaskRequest& request);
api::Call move_call(std::string_view project, std::string_view task, const MoveTaskRequest& request);
api::Call bulk_call(std::string_view project, const BulkTasksRequest& request);
api::Call relations_call(std::string_view project, std::string_view task);
QCoro::Task<Result<std::vector<ActivityEvent>>> activity(Client client, std::string project, std::string task);
QCoro::Task<Result<std::vector<TasksAutomationRunsResult>>> automation_runs(Client client, std::string project,
                                                                           std::string task);

// The query pairs of `list`, in the order the service expects them.
QueryList list_query(const ListQuery& query);

}  // namespace sdk::tasks
