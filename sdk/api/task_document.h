#pragma once

// The stored history of a task's shared description: its updates and generation, saving one
// more update, and compacting the history into one state.

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/result.h"

namespace sdk::task_document {

// GET /p/{project}/tasks/{task}/document: {"generation", "updates": [{"id", "update"}], "body_doc"}.
QCoro::Task<Result<Json>> get(std::shared_ptr<ApiClient> client, std::string project, std::string task);
// POST of the same path; the body is sent with its keys in the order given. The answer may
// carry the description's new "excerpt".
QCoro::Task<Result<Json>> save(std::shared_ptr<ApiClient> client, std::string project, std::string task, Json body);
// POST /p/{project}/tasks/{task}/document/compact; the answer's body is not used.
QCoro::Task<Result<void>> compact(std::shared_ptr<ApiClient> client, std::string project, std::string task,
                                  Json body);

}  // namespace sdk::task_document
