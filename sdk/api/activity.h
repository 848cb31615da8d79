#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api/call.h"
#include "sdk/api_client.h"
#include "sdk/models/activity.h"
#include "sdk/result.h"

namespace sdk::activity {

using Client = std::shared_ptr<ApiClient>;

// The filters of the feed; each is sent only when given.
struct ListQuery {
    std::optional<std::string> cursor;
    std::optional<std::string> project;
    std::optional<ActivityActor> actor;
    std::optional<std::string> from;
    std::optional<std::string> to;
};

QCoro::Task<Result<ActivityListResult>> list(Client client, ListQuery query = {});
QCoro::Task<Result<ActivityBatchesRevertResult>> revert_batch(Client client, std::string project, std::string batch,
                                                              RevertRequest request);
// The call of revert_batch (call.h).
api::Call revert_batch_call(std::string_view project, std::string_view batch, const RevertRequest& request);
QCoro::Task<Result<ActivityBatchesRevertResult>> revert_event(Client client, std::string project, std::string event,
                                                              RevertRequest request);
// Rolls the subject back to the state of that change.
QCoro::Task<Result<ActivityBatchesRevertResult>> rollback(Client client, std::string project, std::string event,
                                                          RevertRequest request);

// What the history page undoes: one change, a whole batch, or everything after a change.
struct RevertTarget {
    enum class Kind { Event, Batch, Rollback };
    Kind kind = Kind::Event;
    std::string id;
};
QCoro::Task<Result<ActivityBatchesRevertResult>> revert(Client client, RevertTarget target, std::string project,
                                                        RevertRequest request);

}  // namespace sdk::activity
