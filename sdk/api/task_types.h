#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::task_types {

QCoro::Task<Result<std::vector<TaskType>>> list(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<TaskType>> create(std::shared_ptr<ApiClient> client, std::string project,
                                     CreateTaskTypeRequest request);
QCoro::Task<Result<TaskType>> update(std::shared_ptr<ApiClient> client, std::string project, std::string task_type,
                                     UpdateTaskTypeRequest request);
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string task_type);

// What the attribute dialog saves: an existing attribute (with an id) is changed with its
// description sent as it is, even empty; a new one is created with an empty description left out.
struct AttributeDraft {
    std::optional<std::string> id;
    std::string name;
    std::string description;
    std::string color;
    std::string text_color;
};
QCoro::Task<Result<TaskType>> save(std::shared_ptr<ApiClient> client, std::string project, AttributeDraft draft);

}  // namespace sdk::task_types
