/*
 * Lists, creates, changes and deletes the task types of a project, and saves a dialog's draft. The
 * first four each make one request and decode the member that holds the record or records, or
 * nothing for delete_. save makes no request itself: it builds the matching record and hands over
 * to update or create, so it returns their result unchanged.
 */
#include "sdk/api/task_types.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::task_types {

QCoro::Task<Result<std::vector<TaskType>>> list(std::shared_ptr<ApiClient> client, std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/task_types", project));
    co_return from_member<std::vector<TaskType>>(std::move(answer), "task_types");
}

QCoro::Task<Result<TaskType>> create(std::shared_ptr<ApiClient> client, std::string project,
                                     CreateTaskTypeRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/task_types", project), QueryList(), to_json(request));
    co_return from_member<TaskType>(std::move(answer), "task_type");
}

QCoro::Task<Result<TaskType>> update(std::shared_ptr<ApiClient> client, std::string project, std::string task_type,
                                     UpdateTaskTypeRequest request) {
    auto answer = co_await client->send("PATCH", api::path("/p/{}/task_types/{}", project, task_type), QueryList(),
                                        to_json(request));
    co_return from_member<TaskType>(std::move(answer), "task_type");
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string task_type) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/task_types/{}", project, task_type)));
}

// Only the presence of draft.id chooses the path: id "t1" gives a PATCH to that type, no id gives
// a POST, and an id that is present but empty would still go to update.
QCoro::Task<Result<TaskType>> save(std::shared_ptr<ApiClient> client, std::string project, AttributeDraft draft) {
    if (draft.id) {
        // Designated initializers must follow the order in which the request's fields are
        // declared, or this does not compile.
        UpdateTaskTypeRequest request{.name = draft.name,
                                      .description = draft.description,
                                      .color = draft.color,
                                      .text_color = draft.text_color};
        co_return co_await update(std::move(client), std::move(project), *draft.id, std::move(request));
    }
    CreateTaskTypeRequest request{.name = draft.name, .color = draft.color, .text_color = draft.text_color};
    // Left out of the initializer above so that it is set only when there is text.
    if (!draft.description.empty()) request.description = draft.description;
    co_return co_await create(std::move(client), std::move(project), std::move(request));
}

}  // namespace sdk::task_types
