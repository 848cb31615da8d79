/*
 * Keeps one project's columns in step with the server: a move is applied locally first, then sent,
 * and its reply confirms or undoes it. Single edits go through change_columns, which leaves lists
 * held by snapshots untouched and emits the logged row changes; a full load swaps the list in
 * replace_columns and emits the difference. A reload asked for during a drag, a move or another
 * load is only noted in reload_again_, and run_owed_reload starts it later. Late replies are told
 * apart by load_generation_ for pages and by a serial for task moves.
 */
#include "board/model.h"

#include "view_failure.h"
#include "board/loading.h"
#include "board/task_create.h"
#include "sdk/stop.h"
#include "sdk/models/board.h"
#include "sdk/models/project_team.h"
#include "sdk/api/columns.h"
#include "sdk/api/project_members.h"
#include "sdk/api/projects.h"
#include "sdk/api/tasks.h"
#include "sdk/record_table.h"

namespace board {

namespace {

constexpr auto recent_span = std::chrono::seconds(2);

}  // namespace

Board::Board(Services services, std::string project_key, QObject* parent)
    : QObject(parent), services_(std::move(services)), project_key_(std::move(project_key)) {
    reload();
}

Board::~Board() {
    // Must come while the members still exist: stopping the token can resume run_load right here,
    // and it then returns before it touches the board.
    load_stop_.request_stop();
    QObject::disconnect(subscription_);
    if (channel_ && services_.hub) services_.hub->unsubscribe(*channel_);
}

// An expired entry stays in the map until record_recent prunes it, so the age is checked here as
// well: a task recorded 1 s ago is recent, one recorded 2 s ago is not.
bool Board::is_recent(const std::string& task_id) const {
    const auto it = recent_.find(task_id);
    return it != recent_.end() && services_.now() - it->second < recent_span;
}

std::string Board::task_link(const std::string& task_id) const {
    return services_.link_origin + "/p/" + project_key_ + "/tasks/" + task_id;
}

void Board::send(Request request, std::function<void(Reply)> done) {
    // Passing the board as owner is what lets the callbacks capture `this`: the Network drops the
    // answers of an owner that is gone.
    services_.network->send(std::move(request), this, std::move(done));
}

bool Board::change_columns(const std::function<void(Columns&, RowLog&)>& change) {
    if (!loaded() || !columns_) return false;
    // Only the board holds the list: no snapshot can see it change. Else the copy shares every
    // column with the snapshots, and own_column copies those the change touches.
    std::shared_ptr<Columns> shared;
    if (columns_.use_count() != 1) {
        shared = columns_;
        // Copies the pointers, not the columns. The comparison further down is therefore one of
        // addresses, and a column counts as touched once it has been replaced by its own copy.
        columns_ = std::make_shared<Columns>(*shared);
    }
    RowLog log;
    change(*columns_, log);
    // A change that touched nothing keeps the list the snapshots hold.
    if (shared && *shared == *columns_) columns_ = std::move(shared);
    if (!log.empty()) Q_EMIT rows_changed(log.finish(columns_));
    // True means that the change was run, not that it altered a row.
    return true;
}

void Board::replace_columns(std::shared_ptr<Columns> next) {
    // The old list is kept alive for the diff, and the new one is in place before rows_changed
    // goes out, so a listener that reads the board sees the new rows.
    auto before = std::exchange(columns_, std::move(next));
    auto change = diff_columns(std::move(before), columns_);
    if (!change.empty()) Q_EMIT rows_changed(change);
}

void Board::record_recent(const std::string& task_id) {
    const auto now = services_.now();
    std::erase_if(recent_, [&](const auto& entry) {
        return now - entry.second >= recent_span;  // whole seconds: 2 s or more; future stays
    });
    recent_[task_id] = now;
}

// ---- Loading

void Board::reload() {
    // A load that finished now could replace the list under the dragged card or put a moved one
    // back, so the reload is owed instead. Several requests in that time add up to one reload.
    if (dragging_ || !moves_.empty() || loading_) {
        reload_again_ = true;
        return;
    }
    loading_ = true;
    // The returned task is dropped on purpose: a QCoro task starts at once, and its coroutine runs
    // on without the task object.
    run_load();
}

QCoro::Task<> Board::run_load() {
    // Stopped when the board goes: the load then ends at once and nothing of it applies.
    const std::stop_token stop = load_stop_.get_token();
    loading::Send send = [network = services_.network, owner = this](Request request) {
        return loading::send_over(network, owner, std::move(request));
    };
    auto load = [&] {
        // The scope has to cover the call itself, since load_board reads the current token before
        // its first suspension. It ends with this lambda, before the co_await.
        const sdk::StopScope scope(stop);
        return loading::load_board(std::move(send), project_key_);
    }();
    auto result = co_await std::move(load);
    // A stopped load may be resumed from the destructor, so neither finish_load nor any member may
    // be used past this point.
    if (stop.stop_requested()) co_return;
    finish_load(std::move(result));
}

void Board::finish_load(sdk::Result<loading::LoadedBoard> result) {
    loading_ = false;
    // Taken out whatever the result, so that events held for this load are not replayed over a
    // later one.
    auto held = std::exchange(pending_events_, {});
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the board")});
        // Only a board that has never loaded turns to the failed state; after a failed reload the
        // old columns stay on show.
        if (!loaded()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
    } else if (dragging_ || !moves_.empty()) {
        reload_again_ = true;  // the events were applied to the current columns as they came
    } else {
        auto& loaded_board = *result;
        auto next = std::make_shared<Columns>();
        next->reserve(loaded_board.columns.size());
        for (auto& loaded_column : loaded_board.columns) {
            auto column = std::make_shared<BoardColumn>();
            column->column = std::move(loaded_column.column);
            column->tasks.reserve(loaded_column.tasks.size());
            column->id_hashes.reserve(loaded_column.tasks.size());
            for (auto& task : loaded_column.tasks) column->append_task(std::move(task));
            column->has_more = loaded_column.has_more;
            next->push_back(std::move(column));
        }
        // The reply may have been made before these events happened, so they are applied to the
        // fresh columns before anyone sees them. No row log is passed, because replace_columns
        // works out the row changes by comparing the lists.
        for (const auto& [name, data] : held) {
            auto outcome = apply_task_event(*next, name, data, moves_, nullptr);
            if (!outcome) view_failure::handle(outcome.error(), {.report = view_failure::Report::failure("apply the " + name + " event again")});
        }
        join_channel("presence-projects." + loaded_board.project.id);
        project_ = std::move(loaded_board.project);
        members_ = std::move(loaded_board.members);
        load_ = kit::LoadState::done();
        // From here on, replies to load_more calls made before this load are recognised as
        // outdated.
        ++load_generation_;
        replace_columns(std::move(next));
        load_presence();
    }
    notify();
    run_owed_reload();
}

void Board::run_owed_reload() {
    // Called whenever a drag, a task move or a load ends. While another of them still goes on the
    // debt stays, and the last one to end starts the reload.
    if (!reload_again_ || dragging_ || !moves_.empty() || loading_) return;
    // Cleared before the call, so that a reload asked for while the new load runs is noted again
    // and not wiped.
    reload_again_ = false;
    reload();
}

void Board::load_more(const std::string& column_id) {
    if (!loaded() || !columns_) return;
    const int index = column_index(*columns_, column_id);
    if (index < 0) return;
    const auto& column = *(*columns_)[std::size_t(index)];
    // loading_more keeps a second call from requesting the same page while the first is on its
    // way. An empty column has no last card to continue from.
    if (column.tasks.empty() || !column.has_more || column.loading_more) return;
    // Rank and id of the last card form the cursor. They are copied because change_columns may put
    // another object in this column's place.
    const std::string rank = column.tasks.back()->rank;
    const std::string after = column.tasks.back()->id;
    change_columns([&](Columns& columns, RowLog& log) { board_state::set_loading_more(columns, column_id, true, &log); });
    notify();
    send(sdk::columns::tasks_call(project_key_, column_id, rank, after),
         [this, column_id, generation = load_generation_](Reply reply) {
             auto page = read_card_page(reply);
             if (!page) view_failure::handle(page.error(), {.report = view_failure::Report::api("load more tasks")});
             // The columns were loaded again meanwhile: they hold only their first pages, and
             // their own loading_more is not this request's. Appending the page would leave a
             // gap before it that no cursor reaches.
             if (generation != load_generation_) return;
             if (!page) {
                 change_columns([&](Columns& columns, RowLog& log) {
                     board_state::set_loading_more(columns, column_id, false, &log);
                 });
             } else {
                 change_columns([&](Columns& columns, RowLog& log) {
                     board_state::merge_page(columns, column_id, std::move(page->tasks), page->has_more, &log);
                 });
             }
             notify();
         });
}

void Board::set_dragging(bool dragging) {
    dragging_ = dragging;
    if (!dragging) run_owed_reload();
}

// ---- Moves

void Board::move_task(const std::string& task_id, const std::string& column_id, std::size_t index) {
    // A card still being created has no task on the server to move.
    if (task_create::is_placeholder(task_id)) return;
    if (!loaded() || !columns_ || columns_->empty()) return;
    const auto place = find_task(*columns_, task_id);
    if (!place.found()) return;
    // The column and row before the local move are remembered, as a failed request puts the card
    // back there.
    const std::string origin = task_at(*columns_, place)->column_id;
    std::optional<std::size_t> origin_index;
    if (const int at = column_index(*columns_, origin); at >= 0) {
        if (const int row = (*columns_)[std::size_t(at)]->row_of(task_id); row >= 0) origin_index = std::size_t(row);
    }
    change_columns([&](Columns& columns, RowLog& log) { board_state::move_task(columns, task_id, column_id, index, &log); });
    notify();

    const int target = column_index(*columns_, column_id);
    if (target < 0) return;
    const auto& tasks = (*columns_)[std::size_t(target)]->tasks;
    const int row = (*columns_)[std::size_t(target)]->row_of(task_id);
    if (row < 0) return;
    const auto k = std::size_t(row);
    sdk::MoveTaskRequest body{.column_id = column_id};
    // The server is told a neighbour, not an index. In a column that now reads A, X, B, moving X
    // sends after_id A; in X, A, B it sends before_id A; a card alone in its column sends neither.
    if (k > 0) body.after_id = tasks[k - 1]->id;
    else if (tasks.size() > 1) body.before_id = tasks[1]->id;

    // moves_ counts the requests on their way for this task, and newest_move_ holds the serial of
    // the last one. After two quick moves with serials 7 and 8, the reply to 7 leaves the columns
    // alone, and only the reply to 8 may confirm or undo the card's place.
    ++moves_[task_id];
    const std::uint64_t serial = ++move_serial_;
    newest_move_[task_id] = serial;
    send(sdk::tasks::move_call(project_key_, task_id, body),
         [this, task_id, origin, origin_index, serial](Reply reply) {
             auto task = sdk::from_member<sdk::Task>(reply, "task");
             const bool newest = newest_move_[task_id] == serial;
             if (!task) {
                 view_failure::handle(task.error(), {.report = view_failure::Report::api("move a task")});
                 if (newest) {
                     change_columns([&](Columns& columns, RowLog& log) {
                         board_state::move_task(columns, task_id, origin, origin_index.value_or(0), &log);
                     });
                 } else {
                     reload_again_ = true;  // a later move went out from where this one put it
                 }
                 tell({.kind = BoardEvent::Kind::MoveFailed});
             } else if (newest) {
                 auto record = std::make_shared<const sdk::Task>(std::move(*task));
                 change_columns([&](Columns& columns, RowLog& log) { board_state::replace_task(columns, record, &log); });
             }
             // The entry has to go at zero, not just count down: reloads wait for moves_ to be
             // empty, so this comes before run_owed_reload.
             if (--moves_[task_id] <= 0) {
                 moves_.erase(task_id);
                 newest_move_.erase(task_id);
             }
             notify();
             run_owed_reload();
         });
}

void Board::move_column(const std::string& column_id, std::size_t index) {
    if (!loaded() || !columns_) return;
    // Read before the local move, so that a failed request can put the column back at this index.
    const int old_index = column_index(*columns_, column_id);
    if (old_index < 0) return;
    change_columns([&](Columns& columns, RowLog& log) { board_state::move_column(columns, column_id, index, &log); });
    notify();
    const int k = column_index(*columns_, column_id);
    sdk::MoveColumnRequest body;
    if (k > 0) body.before_id = (*columns_)[std::size_t(k - 1)]->column.id;
    if (k + 1 < int(columns_->size())) body.after_id = (*columns_)[std::size_t(k + 1)]->column.id;
    send(sdk::columns::move_call(project_key_, column_id, body),
         [this, column_id, old_index](Reply reply) {
             auto column = sdk::from_member<sdk::Column>(reply, "column");
             if (!column) {
                 view_failure::handle(column.error(), {.report = view_failure::Report::api("move a column")});
                 change_columns([&](Columns& columns, RowLog& log) {
                     board_state::move_column(columns, column_id, std::size_t(old_index), &log);
                 });
                 notify();
                 tell({.kind = BoardEvent::Kind::MoveFailed});
                 return;
             }
             // A column deleted meanwhile stays deleted.
             change_columns([&](Columns& columns, RowLog& log) {
                 if (column_index(columns, column_id) >= 0) board_state::upsert_column(columns, std::move(*column), &log);
             });
             notify();
         });
}

void Board::apply_task(sdk::Task task) {
    // While a move is on its way the card's local place is ahead of the server's record, which
    // would pull it back. The newest move's reply brings a fresh record when it succeeds.
    if (moves_.contains(task.id)) return;
    if (change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_task(columns, std::move(task), false, &log); }))
        notify();
}

void Board::set_show_descriptions(bool show) {
    if (!project_) return;
    // Changes only the project held here; no request is sent, and the next successful load
    // overwrites the value.
    project_->show_task_descriptions = show;
    notify();
}

}  // namespace board
