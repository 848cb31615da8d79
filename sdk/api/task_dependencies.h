/*
 * Declares the calls that add and remove a task dependency. Creating returns the new record, while
 * deleting needs the dependency's own string id and returns no value.
 */
#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::task_dependencies {

QCoro::Task<Result<TaskDependency>> create(std::shared_ptr<ApiClient> client, std::string project,
                                           TaskDependenciesCreateBody body);
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string dependency);

}  // namespace sdk::task_dependencies
