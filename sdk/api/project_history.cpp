/*
 * Reads a project's history, narrowed by optional filters. The filters are first turned into query
 * pairs by a function that needs no client, then sent with the GET, and the whole answer is
 * decoded.
 */
#include "sdk/api/project_history.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::project_history {

QueryList query(const Filters& filters) {
    QueryList pairs;
    if (filters.types && !filters.types->empty()) {
        Json types = Json::array();
        // All types go into one array under a single pair, in their wire form; two types give one
        // "types" pair holding two strings.
        for (const auto& type : *filters.types) types.push_back(std::string(type.wire()));
        pairs.emplace_back("types", std::move(types));
    }
    if (filters.actors && !filters.actors->empty()) pairs.emplace_back("actors", Json(*filters.actors));
    // Unlike the search and the lists, a task is sent whenever it is set, even when empty.
    if (filters.task) pairs.emplace_back("task", Json(*filters.task));
    if (filters.search && !filters.search->empty()) pairs.emplace_back("search", Json(*filters.search));
    if (filters.period) pairs.emplace_back("period", Json(std::string(filters.period->wire())));
    if (filters.page) pairs.emplace_back("page", Json(*filters.page));
    return pairs;
}

QCoro::Task<Result<ProjectHistoryGetResult>> get(std::shared_ptr<ApiClient> client, std::string project,
                                                 Filters filters) {
    auto answer = co_await client->send("GET", api::path("/p/{}/history", project), query(filters));
    co_return decode<ProjectHistoryGetResult>(std::move(answer));
}

}  // namespace sdk::project_history
