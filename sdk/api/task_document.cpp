/*
 * Reads, extends and compacts a task's stored document, passing JSON through without mapping it to
 * typed records. get and save hand back the whole answer through the helper whole, while compact
 * reports only success or failure.
 */
#include "sdk/api/task_document.h"

#include <optional>
#include <utility>

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::task_document {

namespace {

// Unwraps the parsed document into plain Json; the error check must come first, since a failed
// result has no document to convert.
Result<Json> whole(Result<JsonDocument> answer) {
    if (!answer) return Result<Json>(std::move(answer).error());
    return Result<Json>(answer->to_json());
}

}  // namespace

QCoro::Task<Result<Json>> get(std::shared_ptr<ApiClient> client, std::string project, std::string task) {
    auto sending = client->send("GET", api::path("/p/{}/tasks/{}/document", project, task));
    auto answer = co_await std::move(sending);
    co_return whole(std::move(answer));
}

QCoro::Task<Result<Json>> save(std::shared_ptr<ApiClient> client, std::string project, std::string task, Json body) {
    // The optional is engaged even when body is JSON null, which keeps it distinct from sending no
    // body.
    std::optional<Json> sent(std::move(body));
    auto sending = client->send("POST", api::path("/p/{}/tasks/{}/document", project, task), QueryList(),
                                std::move(sent));
    auto answer = co_await std::move(sending);
    co_return whole(std::move(answer));
}

QCoro::Task<Result<void>> compact(std::shared_ptr<ApiClient> client, std::string project, std::string task,
                                  Json body) {
    std::optional<Json> sent(std::move(body));
    auto sending = client->send("POST", api::path("/p/{}/tasks/{}/document/compact", project, task), QueryList(),
                                std::move(sent));
    auto answer = co_await std::move(sending);
    co_return discard(answer);
}

}  // namespace sdk::task_document
