/*
 * Deletes a task's comment or marks several comments as read. Both address the task through its
 * project, and only marking read decodes the reply.
 */
#include "sdk/api/task_comments.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::task_comments {

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string task,
                                  std::string comment) {
    co_return discard(
        co_await client->send("DELETE", api::path("/p/{}/tasks/{}/comments/{}", project, task, comment)));
}

QCoro::Task<Result<TaskCommentsReadResult>> mark_read(std::shared_ptr<ApiClient> client, std::string project,
                                                      std::string task, std::vector<std::string> comment_ids) {
    // The ids travel together in one request body, whatever their number; an empty vector is not
    // filtered out and still causes a POST.
    auto body = to_json(ReadCommentsRequest{std::move(comment_ids)});
    auto answer = co_await client->send("POST", api::path("/p/{}/tasks/{}/comments/read", project, task), QueryList(),
                                        std::move(body));
    co_return decode<TaskCommentsReadResult>(std::move(answer));
}

}  // namespace sdk::task_comments
