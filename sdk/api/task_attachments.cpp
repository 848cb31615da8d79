#include "sdk/api/task_attachments.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::task_attachments {

QCoro::Task<Result<std::vector<TaskAttachment>>> list(std::shared_ptr<ApiClient> client, std::string project,
                                                      std::string task) {
    auto answer = co_await client->send("GET", api::path("/p/{}/tasks/{}/attachments", project, task));
    co_return from_member<std::vector<TaskAttachment>>(std::move(answer), "attachments");
}

QCoro::Task<Result<TaskAttachmentsCreateResult>> create(std::shared_ptr<ApiClient> client, std::string project,
                                                        std::string task, TaskAttachmentsCreateBody body) {
    auto answer =
        co_await client->send("POST", api::path("/p/{}/tasks/{}/attachments", project, task), QueryList(), to_json(body));
    co_return decode<TaskAttachmentsCreateResult>(std::move(answer));
}

QCoro::Task<Result<TaskAttachmentsDeleteResult>> delete_(std::shared_ptr<ApiClient> client, std::string project,
                                                         std::string task, std::string attachment) {
    auto answer =
        co_await client->send("DELETE", api::path("/p/{}/tasks/{}/attachments/{}", project, task, attachment));
    // The server did delete the file; an empty success body must not turn that into a failure
    // (the caller would otherwise show an error and keep a file that is gone).
    if (answer && answer->is_null()) co_return TaskAttachmentsDeleteResult{.ok = true};
    co_return decode<TaskAttachmentsDeleteResult>(std::move(answer));
}

}  // namespace sdk::task_attachments
