#include "board/loading.h"

#include <coroutine>
#include <optional>

#include <QTimer>

#include "view_failure.h"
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

// The shared state of one join: filled by the request coroutines, read by the waiting one. All
// of it lives on one thread (the one that runs the load), so it needs no lock.
struct JoinState {
    std::vector<std::optional<sdk::ColumnsTasksResult>> pages;
    std::size_t pages_left = 0;
    std::optional<sdk::Error> page_error;
    std::optional<sdk::Result<std::vector<sdk::ProjectMember>>> members;
    std::coroutine_handle<> waiter;

    bool pages_done() const { return page_error.has_value() || pages_left == 0; }
    bool done() const { return pages_done() && members.has_value(); }

    // Wakes the waiting coroutine once both branches have ended. It is resumed from the event
    // loop, not from inside the request coroutine that finished last.
    void wake_if_done() {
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
    auto page = co_await sdk::columns::tasks(std::move(client), std::move(project), std::move(column));
    if (state->pages_done()) co_return;  // the branch already failed: this page is abandoned
    if (!page) {
        state->page_error = std::move(page).error();
    } else {
        state->pages[index] = std::move(*page);
        --state->pages_left;
    }
    state->wake_if_done();
}

QCoro::Task<> fetch_members(std::shared_ptr<JoinState> state, std::shared_ptr<sdk::ApiClient> client,
                            std::string project) {
    auto members = co_await sdk::project_members::list(std::move(client), std::move(project));
    state->members = std::move(members);
    state->wake_if_done();
}

}  // namespace

QCoro::Task<JoinedPages> join_column_pages(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                           std::vector<std::string> column_ids) {
    auto state = std::make_shared<JoinState>();
    state->pages.resize(column_ids.size());
    state->pages_left = column_ids.size();
    // Every request starts now; the coroutines run on by themselves and keep the state alive.
    for (std::size_t i = 0; i < column_ids.size(); ++i) fetch_page(state, client, project, column_ids[i], i);
    fetch_members(state, client, project);
    // Awaited as a named object: g++ 12 destroys a braced temporary inside co_await twice,
    // which would release the state one time too many.
    JoinAwaiter both_branches{state};
    co_await both_branches;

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
    auto loaded_project = co_await sdk::projects::get(client, project);
    if (!loaded_project) co_return std::move(loaded_project).error();
    auto columns = co_await sdk::columns::list(client, project);
    if (!columns) co_return std::move(columns).error();

    std::vector<std::string> column_ids;
    column_ids.reserve(columns->size());
    for (const auto& column : *columns) column_ids.push_back(column.id);
    auto joined = co_await join_column_pages(client, project, std::move(column_ids));
    if (!joined.pages) co_return std::move(joined.pages).error();

    LoadedBoard board{std::move(*loaded_project), collect_columns(std::move(*columns), std::move(*joined.pages)), {}};
    if (!joined.members) {
        // The board shows without its members; nothing to undo or to tell.
        view_failure::handle(joined.members.error(), {.report = view_failure::Report::failure("load the members")});
    } else {
        for (auto& member : *joined.members)
            if (member.user) board.members.push_back(std::move(*member.user));
    }
    co_return board;
}

}  // namespace loading
