#pragma once

// One call of the API as it goes out: the method, the path below the API base (its segments
// encoded, see path.h), the query and the JSON body. An endpoint function describes its call
// with the `*_call` function beside it and sends that; a caller with its own transport (the
// board, whose tests answer its calls by hand) sends the very same call.
//
//   auto call = sdk::columns::tasks_call("acme", "c1");   // GET /p/acme/columns/c1/tasks
//   auto sent = sdk::api::send(client, std::move(call));
//   auto answer = co_await std::move(sent);

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/http.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/result.h"

namespace sdk::api {

struct Call {
    std::string method;
    std::string path;
    QueryList query;
    std::optional<Json> body;

    bool operator==(const Call&) const = default;
};

// Sends the call through the client (ApiClient::send).
inline QCoro::Task<Result<JsonDocument>> send(const std::shared_ptr<ApiClient>& client, Call call) {
    return client->send(std::move(call.method), std::move(call.path), std::move(call.query), std::move(call.body));
}

}  // namespace sdk::api
