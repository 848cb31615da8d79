/*
 * Reads the activity feed and undoes recorded changes, with one HTTP request per operation. Each
 * coroutine builds its path and its query or JSON body, awaits the client's answer and passes it
 * to decode, which turns it into the typed result. Parameters are taken by value, so the coroutine
 * frame owns them while it is suspended. The undo requests share one result type, which lets
 * revert forward to whichever of them fits the target.
 */
#include "sdk/api/activity.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::activity {

QCoro::Task<Result<ActivityListResult>> list(Client client, ListQuery query) {
    QueryList pairs;
    if (query.cursor) pairs.emplace_back("cursor", Json(*query.cursor));
    if (query.project) pairs.emplace_back("project", Json(*query.project));
    // The actor is sent in its wire form, copied into a string for the JSON value; the other
    // filters go out as given.
    if (query.actor) pairs.emplace_back("actor", Json(std::string(query.actor->wire())));
    if (query.from) pairs.emplace_back("from", Json(*query.from));
    if (query.to) pairs.emplace_back("to", Json(*query.to));
    auto answer = co_await client->send("GET", "/activity", std::move(pairs));
    co_return decode<ActivityListResult>(std::move(answer));
}

// Only builds the request, so it can be had without sending it; revert_batch sends this same call.
// Project "a" and batch "7" give /p/a/activity/batches/7/revert.
api::Call revert_batch_call(std::string_view project, std::string_view batch, const RevertRequest& request) {
    return {"POST", api::path("/p/{}/activity/batches/{}/revert", project, batch), {}, to_json(request)};
}

QCoro::Task<Result<ActivityBatchesRevertResult>> revert_batch(Client client, std::string project, std::string batch,
                                                              RevertRequest request) {
    auto sent = api::send(client, revert_batch_call(project, batch, request));
    auto answer = co_await std::move(sent);
    co_return decode<ActivityBatchesRevertResult>(std::move(answer));
}

QCoro::Task<Result<ActivityBatchesRevertResult>> revert_event(Client client, std::string project, std::string event,
                                                              RevertRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/activity/{}/revert", project, event), QueryList(),
                                        to_json(request));
    co_return decode<ActivityBatchesRevertResult>(std::move(answer));
}

QCoro::Task<Result<ActivityBatchesRevertResult>> rollback(Client client, std::string project, std::string event,
                                                          RevertRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/activity/{}/rollback", project, event), QueryList(),
                                        to_json(request));
    co_return decode<ActivityBatchesRevertResult>(std::move(answer));
}

QCoro::Task<Result<ActivityBatchesRevertResult>> revert(Client client, RevertTarget target, std::string project,
                                                        RevertRequest request) {
    // The kind decides what target.id means: a batch id for Batch, an event id otherwise. Only one
    // branch runs, so each may move the arguments away.
    switch (target.kind) {
    case RevertTarget::Kind::Batch:
        co_return co_await revert_batch(std::move(client), std::move(project), std::move(target.id), std::move(request));
    case RevertTarget::Kind::Rollback:
        co_return co_await rollback(std::move(client), std::move(project), std::move(target.id), std::move(request));
    case RevertTarget::Kind::Event: break;
    }
    // Event leaves the switch to end here, as would a value outside the enum, so every path
    // returns a result.
    co_return co_await revert_event(std::move(client), std::move(project), std::move(target.id), std::move(request));
}

}  // namespace sdk::activity
