#pragma once

// Loading a whole board: the project, its columns, the first page of every column at once, and
// the project's members beside them. One coroutine does it whatever carries the calls: the API
// client directly (on the thread that runs the load) or the board's Network (whose tests answer
// every call by hand).
//
//   auto load = loading::load_board(loading::api_send(client), "acme");
//   auto board = co_await std::move(load);

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "board/network.h"
#include "sdk/api_client.h"
#include "sdk/models/columns.h"
#include "sdk/models/people.h"
#include "sdk/models/project.h"
#include "sdk/models/project_team.h"
#include "sdk/result.h"

class QObject;

namespace loading {

// Sends one call and yields its answer. A send watches the stop token current when it is
// called (sdk/stop.h) and, once that token is stopped, ends soon with a Connection error.
using Send = std::function<QCoro::Task<board::Reply>(board::Request)>;

// Sends through the API client (ApiClient::send watches the current stop token itself).
Send api_send(std::shared_ptr<sdk::ApiClient> client);

// Sends through the board's Network for `owner`. The answer is awaited until it comes or the
// stop token current at the call is stopped: then the wait ends at once with the Connection
// error "the request was abandoned" (a Network drops the answers of an owner that is gone, so an
// owner stops its token before it goes).
QCoro::Task<board::Reply> send_over(std::shared_ptr<board::Network> network, QObject* owner, board::Request request);

// One column of a loaded board with the cards the board holds for it.
struct BoardColumn {
    sdk::Column column;
    std::vector<board::CardPtr> tasks;
    bool has_more = false;
    bool loading_more = false;
};

struct LoadedBoard {
    sdk::Project project;
    std::vector<BoardColumn> columns;
    std::vector<sdk::UserBrief> members;
};

// Pairs the i-th column with the i-th page, as many as the shorter list holds.
std::vector<BoardColumn> collect_columns(std::vector<sdk::Column> columns, std::vector<board::CardPage> pages);

// The two branches of a board load, each with its own outcome.
struct JoinedPages {
    sdk::Result<std::vector<board::CardPage>> pages;
    sdk::Result<std::vector<sdk::ProjectMember>> members;
};

// Requests the first page of every column and the members together. The pages branch fails with
// the first page that fails, and every request still on its way (the members too: a failed load
// has no use for them) is then abandoned; otherwise it holds every page, in column order
// whatever the order they arrive in. Ends only once every request it started has ended, so
// nothing of it outlives the join. Runs under the stop token current when it is called: stopping
// that token abandons every request of the join.
QCoro::Task<JoinedPages> join_column_pages(Send send, std::string project, std::vector<std::string> column_ids);

// The whole load. A failed members request is reported ("load the members") and the board loads
// without members; any other failure fails the load. Every request of the load watches the stop
// token current when it is called; a load stopped by it reports nothing.
QCoro::Task<sdk::Result<LoadedBoard>> load_board(Send send, std::string project);

// The load through the API client.
inline QCoro::Task<sdk::Result<LoadedBoard>> load_board(std::shared_ptr<sdk::ApiClient> client, std::string project) {
    return load_board(api_send(std::move(client)), std::move(project));
}

}  // namespace loading
