#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::task_attachments {

QCoro::Task<Result<std::vector<TaskAttachment>>> list(std::shared_ptr<ApiClient> client, std::string project,
                                                      std::string task);
QCoro::Task<Result<TaskAttachmentsCreateResult>> create(std::shared_ptr<ApiClient> client, std::string project,
                                                        std::string task, TaskAttachmentsCreateBody body);
// A success answered with an empty body counts as a deletion without a new cover.
QCoro::Task<Result<TaskAttachmentsDeleteResult>> delete_(std::shared_ptr<ApiClient> client, std::string project,
                                                         std::string task, std::string attachment);

}  // namespace sdk::task_attachments
