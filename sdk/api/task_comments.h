#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::task_comments {

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string task,
                                  std::string comment);
// Marks the comments read; the answer is the new read mark and the count still unread.
QCoro::Task<Result<TaskCommentsReadResult>> mark_read(std::shared_ptr<ApiClient> client, std::string project,
                                                      std::string task, std::vector<std::string> comment_ids);

}  // namespace sdk::task_comments
