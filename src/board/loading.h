#pragma once

// Loading a whole board in one network task: the project, its columns, the first page of every
// column at once, and the project's members beside them.

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/board.h"
#include "sdk/models/columns.h"
#include "sdk/models/people.h"
#include "sdk/models/project.h"
#include "sdk/models/project_team.h"
#include "sdk/result.h"

namespace loading {

// One column of a loaded board with the tasks the board holds for it.
struct BoardColumn {
    sdk::Column column;
    std::vector<sdk::Task> tasks;
    bool has_more = false;
    bool loading_more = false;
};

struct LoadedBoard {
    sdk::Project project;
    std::vector<BoardColumn> columns;
    std::vector<sdk::UserBrief> members;
};

// Pairs the i-th column with the i-th page, as many as the shorter list holds.
std::vector<BoardColumn> collect_columns(std::vector<sdk::Column> columns, std::vector<sdk::ColumnsTasksResult> pages);

// The two branches of a board load, each with its own outcome.
struct JoinedPages {
    sdk::Result<std::vector<sdk::ColumnsTasksResult>> pages;
    sdk::Result<std::vector<sdk::ProjectMember>> members;
};

// Requests the first page of every column and the members together. The pages branch fails with
// the first page that fails, and the pages still on their way are then aborted; otherwise it holds
// every page, in column order whatever the order they arrive in. Ends only once every request it
// started has ended, so nothing of it outlives the join. Runs on the calling thread's event loop,
// under the stop token current when it is called (sdk/stop.h): stopping that token aborts every
// request of the join.
QCoro::Task<JoinedPages> join_column_pages(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                           std::vector<std::string> column_ids);

// The whole load. A failed members request is reported ("load the members") and the board loads
// without members; any other failure fails the load. Every request of the load watches the stop
// token current when it is called.
QCoro::Task<sdk::Result<LoadedBoard>> load_board(std::shared_ptr<sdk::ApiClient> client, std::string project);

}  // namespace loading
