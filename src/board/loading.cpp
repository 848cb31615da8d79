#include "board/loading.h"

#include <coroutine>
#include <optional>
#include <stop_token>

#include <QTimer>

#include "view_failure.h"
#include "sdk/stop.h"
#include "sdk/api/columns.h"
#include "sdk/api/project_members.h"
#include "sdk/api/projects.h"

namespace loading {

std::vector<BoardColumn> collect_columns(std::vector<sdk::Column> columns, std::vector<sdk::ColumnsTasksResult> pages) {
    std::vector<BoardColumn> out;
    const std::size_t count = std::min(columns.size(), pages.size());
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(BoardColumn{std::move(columns[i]), std::move(pages[i].tasks), pages[i].has_more, false});
    return out;
}

namespace {

// Starts a request (calls make_request()) under `stop`: the requests it sends end once that token
// is stopped (see sdk/stop.h). A coroutine's own stop scope ends at its first suspension, so a
// coroutine that sends more requests later starts each of them this way.
template <class F>
auto start_under(const std::stop_token& stop, F make_request) {
    const sdk::StopScope scope(stop);
    return make_request();
}

// Stops the pages when the load's own token is stopped.
struct StopPages {
    std::stop_source* pages;
    void operator()() const { pages->request_stop(); }
};

// The shared state of one join: filled by the request coroutines, read by the waiting one. All
// of it lives on one thread (the one that runs the load), so it needs no lock (the stop may be
// requested from any thread; std::stop_source is made for that).
struct JoinState {
    std::vector<std::optional<sdk::ColumnsTasksResult>> pages;
    std::optional<sdk::Error> page_error;
    std::optional<sdk::Result<std::vector<sdk::ProjectMember>>> members;
    // Request coroutines that have not ended yet. The join waits for every one of them, so that
    // none outlives the load; the stop below makes the abandoned pages end soon.
    std::size_t running = 0;
    // Stopped at the first failed page: the pages still on their way are aborted.
    std::stop_source page_stop;
    // Forwards a stop of the load's token to the pages (members watch that token directly).
    std::optional<std::stop_callback<StopPages>> forward_stop;
    std::coroutine_handle<> waiter;

    bool done() const { return running == 0; }

    // Wakes the waiting coroutine once every request has ended. It is resumed from the event
    // loop, not from inside the request coroutine that ended last.
    void ended() {
        --running;
        if (!done() || !waiter) return;
        auto handle = std::exchange(waiter, {});
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
};

struct JoinAwaiter {
    std::shared_ptr<JoinState> state;
    bool await_ready() const { return state->done(); }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    void await_resume() const {}
};

QCoro::Task<> fetch_page(std::shared_ptr<JoinState> state, std::shared_ptr<sdk::ApiClient> client,
                         std::string project, std::string column, std::size_t index) {
    auto request = start_under(state->page_stop.get_token(), [&] {
        return sdk::columns::tasks(std::move(client), std::move(project), std::move(column));
    });
    auto page = co_await std::move(request);
    if (state->page_error) {
        // The branch already failed: this page was abandoned.
    } else if (!page) {
        state->page_error = std::move(page).error();
        state->page_stop.request_stop();
    } else {
        state->pages[index] = std::move(*page);
    }
    state->ended();
}

QCoro::Task<> fetch_members(std::shared_ptr<JoinState> state, std::shared_ptr<sdk::ApiClient> client,
                            std::string project, std::stop_token stop) {
    auto request = start_under(stop, [&] {
        return sdk::project_members::list(std::move(client), std::move(project));
    });
    state->members = co_await std::move(request);
    state->ended();
}

}  // namespace

QCoro::Task<JoinedPages> join_column_pages(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                           std::vector<std::string> column_ids) {
    // Read before the first suspension: the token of whoever started the load.
    const std::stop_token stop = sdk::current_stop_token();
    auto state = std::make_shared<JoinState>();
    state->pages.resize(column_ids.size());
    state->forward_stop.emplace(stop, StopPages{&state->page_stop});
    state->running = column_ids.size() + 1;
    // Every request starts now; the coroutines run on by themselves and keep the state alive.
    for (std::size_t i = 0; i < column_ids.size(); ++i) fetch_page(state, client, project, column_ids[i], i);
    fetch_members(state, client, project, stop);
    // Awaited as a named object: g++ 12 destroys a braced temporary inside co_await twice,
    // which would release the state one time too many.
    JoinAwaiter all_requests{state};
    co_await all_requests;

    JoinedPages joined{sdk::Error::connection(""), std::move(*state->members)};
    if (state->page_error) {
        joined.pages = std::move(*state->page_error);
    } else {
        std::vector<sdk::ColumnsTasksResult> pages;
        pages.reserve(state->pages.size());
        for (auto& page : state->pages) pages.push_back(std::move(*page));
        joined.pages = std::move(pages);
    }
    co_return joined;
}

QCoro::Task<sdk::Result<LoadedBoard>> load_board(std::shared_ptr<sdk::ApiClient> client, std::string project) {
    // Read before the first suspension; every later request of the load is started under it.
    const std::stop_token stop = sdk::current_stop_token();
    auto loaded_project = co_await sdk::projects::get(client, project);
    if (!loaded_project) co_return std::move(loaded_project).error();
    auto columns_request = start_under(stop, [&] { return sdk::columns::list(client, project); });
    auto columns = co_await std::move(columns_request);
    if (!columns) co_return std::move(columns).error();

    std::vector<std::string> column_ids;
    column_ids.reserve(columns->size());
    for (const auto& column : *columns) column_ids.push_back(column.id);
    auto join = start_under(stop, [&] { return join_column_pages(client, project, std::move(column_ids)); });
    auto joined = co_await std::move(join);
    if (!joined.pages) co_return std::move(joined.pages).error();

    LoadedBoard board{std::move(*loaded_project), collect_columns(std::move(*columns), std::move(*joined.pages)), {}};
    if (!joined.members) {
        // The board shows without its members; nothing to undo or to tell. A load stopped by
        // its owner (the board closed) ended only because of the stop: no failure to report.
        view_failure::handle(joined.members.error(),
                             {.report = view_failure::Report::failure("load the members"), .stop = stop});
    } else {
        for (auto& member : *joined.members)
            if (member.user) board.members.push_back(std::move(*member.user));
    }
    co_return board;
}

}  // namespace loading
