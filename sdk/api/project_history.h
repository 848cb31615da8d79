#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/project_history.h"
#include "sdk/result.h"

namespace sdk::project_history {

struct Filters {
    std::optional<std::int64_t> page;
    std::optional<ProjectHistoryGetPeriod> period;
    std::optional<std::string> search;
    std::optional<std::string> task;
    std::optional<std::vector<ProjectHistoryGetType>> types;
    std::optional<std::vector<std::string>> actors;
};

QCoro::Task<Result<ProjectHistoryGetResult>> get(std::shared_ptr<ApiClient> client, std::string project,
                                                 Filters filters = {});

// The query pairs: types, actors, task, search, period, page; empty lists and an empty search
// are left out.
QueryList query(const Filters& filters);

}  // namespace sdk::project_history
