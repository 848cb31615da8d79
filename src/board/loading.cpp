#include "board/loading.h"

#include <coroutine>
#include <optional>
#include <stop_token>
#include <utility>

#include "view_failure.h"
#include "sdk/api/columns.h"
#include "sdk/api/project_members.h"
#include "sdk/api/projects.h"
#include "sdk/record_table.h"
#include "sdk/stop.h"

namespace loading {

namespace {

// Calls make_request() with `stop` as the current stop token, so that the request it starts
// watches that token (see sdk/stop.h). A coroutine's own stop scope ends at its first
// suspension, so a coroutine that sends more requests later starts each of them this way.
template <class F>
auto start_under(const std::stop_token& stop, F make_request) {
    const sdk::StopScope scope(stop);
    return make_request();
}

// ---- Awaiting a Network's answer

// The answer of one request sent over a Network, and the coroutine that waits for it. The first
// of the answer and the abandonment wins; the other is dropped.
struct Waiting {
    std::optional<board::Reply> reply;
    std::coroutine_handle<> waiter;

    void deliver(board::Reply value) {
        if (reply) return;
        reply = std::move(value);
        if (auto handle = std::exchange(waiter, {})) handle.resume();
    }
};

struct WaitingAwaiter {
    std::shared_ptr<Waiting> waiting;
    bool await_ready() const { return waiting->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { waiting->waiter = handle; }
    void await_resume() const {}
};

// Ends the wait when the request's token is stopped. The waiting coroutine, resumed from here,
// may end and destroy this callback: nothing of it is touched after the resume.
struct AbandonWaiting {
    std::weak_ptr<Waiting> waiting;
    void operator()() const {
        if (auto held = waiting.lock()) held->deliver(sdk::Error::connection("the request was abandoned"));
    }
};

// ---- The join

// Stops the join's own source when the load's token is stopped. Holds the join's state only
// while it runs: the requests it abandons may be the last holders of that state.
struct JoinState;
struct ForwardStop {
    std::weak_ptr<JoinState> state;
    void operator()() const;
};

// The shared state of one join: filled by the request coroutines, read by the waiting one. All
// of it lives on one thread (the one that runs the load), so it needs no lock (the stop may be
// requested from any thread; std::stop_source is made for that).
struct JoinState {
    std::vector<std::optional<board::CardPage>> pages;
    std::optional<sdk::Error> page_error;
    std::optional<sdk::Result<std::vector<sdk::ProjectMember>>> members;
    // Request coroutines that have not ended yet. The join waits for every one of them, so that
    // none outlives the load; the stop below makes the abandoned ones end soon.
    std::size_t running = 0;
    // Stopped at the first failed page, or when the load's token is stopped: every request
    // still on its way is abandoned.
    std::stop_source join_stop;
    std::optional<std::stop_callback<ForwardStop>> forward_stop;
    std::coroutine_handle<> waiter;

    bool done() const { return running == 0; }

    // Resumes the waiting coroutine once every request has ended.
    void ended() {
        --running;
        if (!done()) return;
        if (auto handle = std::exchange(waiter, {})) handle.resume();
    }
};

void ForwardStop::operator()() const {
    if (auto held = state.lock()) held->join_stop.request_stop();
}

struct JoinAwaiter {
    std::shared_ptr<JoinState> state;
    bool await_ready() const { return state->done(); }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    void await_resume() const {}
};

QCoro::Task<> fetch_page(std::shared_ptr<JoinState> state, Send send, std::string project, std::string column,
                         std::size_t index) {
    auto request = start_under(state->join_stop.get_token(),
                               [&] { return send(sdk::columns::tasks_call(project, column)); });
    auto reply = co_await std::move(request);
    auto page = board::read_card_page(reply);
    if (state->page_error) {
        // The branch already failed: this page was abandoned.
    } else if (!page) {
        state->page_error = std::move(page).error();
        state->join_stop.request_stop();
    } else {
        state->pages[index] = std::move(*page);
    }
    state->ended();
}

QCoro::Task<> fetch_members(std::shared_ptr<JoinState> state, Send send, std::string project) {
    auto request = start_under(state->join_stop.get_token(),
                               [&] { return send(sdk::project_members::list_call(project)); });
    auto reply = co_await std::move(request);
    state->members = sdk::from_member<std::vector<sdk::ProjectMember>>(reply, "members");
    state->ended();
}

}  // namespace

Send api_send(std::shared_ptr<sdk::ApiClient> client) {
    return [client = std::move(client)](board::Request request) { return sdk::api::send(client, std::move(request)); };
}

QCoro::Task<board::Reply> send_over(std::shared_ptr<board::Network> network, QObject* owner, board::Request request) {
    // Read before the first suspension: the token of whoever sends.
    const std::stop_token stop = sdk::current_stop_token();
    auto waiting = std::make_shared<Waiting>();
    network->send(std::move(request), owner, [waiting](board::Reply reply) { waiting->deliver(std::move(reply)); });
    // Runs at once when the token is already stopped.
    const std::stop_callback<AbandonWaiting> on_stop(stop, AbandonWaiting{waiting});
    WaitingAwaiter answer{waiting};
    co_await answer;
    co_return std::move(*waiting->reply);
}

std::vector<BoardColumn> collect_columns(std::vector<sdk::Column> columns, std::vector<board::CardPage> pages) {
    std::vector<BoardColumn> out;
    const std::size_t count = std::min(columns.size(), pages.size());
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(BoardColumn{std::move(columns[i]), std::move(pages[i].tasks), pages[i].has_more, false});
    return out;
}

QCoro::Task<JoinedPages> join_column_pages(Send send, std::string project, std::vector<std::string> column_ids) {
    // Read before the first suspension: the token of whoever started the load.
    const std::stop_token stop = sdk::current_stop_token();
    auto state = std::make_shared<JoinState>();
    state->pages.resize(column_ids.size());
    state->running = column_ids.size() + 1;
    state->forward_stop.emplace(stop, ForwardStop{state});
    // Every request starts now; the coroutines run on by themselves and keep the state alive.
    for (std::size_t i = 0; i < column_ids.size(); ++i) fetch_page(state, send, project, column_ids[i], i);
    fetch_members(state, send, project);
    // Awaited as a named object: g++ 12 destroys a braced temporary inside co_await twice,
    // which would release the state one time too many.
    JoinAwaiter all_requests{state};
    co_await all_requests;
    state->forward_stop.reset();

    JoinedPages joined{sdk::Error::connection(""), std::move(*state->members)};
    if (state->page_error) {
        joined.pages = std::move(*state->page_error);
    } else {
        std::vector<board::CardPage> pages;
        pages.reserve(state->pages.size());
        for (auto& page : state->pages) pages.push_back(std::move(*page));
        joined.pages = std::move(pages);
    }
    co_return joined;
}

QCoro::Task<sdk::Result<LoadedBoard>> load_board(Send send, std::string project) {
    // Read before the first suspension; every later request of the load is started under it.
    const std::stop_token stop = sdk::current_stop_token();
    auto project_request = send(sdk::projects::get_call(project));
    auto project_reply = co_await std::move(project_request);
    auto loaded_project = sdk::from_member<sdk::Project>(project_reply, "project");
    if (!loaded_project) co_return std::move(loaded_project).error();

    auto columns_request = start_under(stop, [&] { return send(sdk::columns::list_call(project)); });
    auto columns_reply = co_await std::move(columns_request);
    auto columns = sdk::from_member<std::vector<sdk::Column>>(columns_reply, "columns");
    if (!columns) co_return std::move(columns).error();

    std::vector<std::string> column_ids;
    column_ids.reserve(columns->size());
    for (const auto& column : *columns) column_ids.push_back(column.id);
    auto join = start_under(stop, [&] { return join_column_pages(send, project, std::move(column_ids)); });
    auto joined = co_await std::move(join);
    if (!joined.pages) co_return std::move(joined.pages).error();

    LoadedBoard board{std::move(*loaded_project), collect_columns(std::move(*columns), std::move(*joined.pages)), {}};
    if (!joined.members) {
        // The board shows without its members; nothing to undo or to tell. A load stopped by
        // its owner (the board closed) ended only because of the stop: no failure to report.
        view_failure::handle(joined.members.error(),
                             {.report = view_failure::Report::api("load the members"), .stop = stop});
    } else {
        for (auto& member : *joined.members)
            if (member.user) board.members.push_back(std::move(*member.user));
    }
    co_return board;
}

}  // namespace loading
