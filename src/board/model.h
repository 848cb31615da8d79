#pragma once

// The board of one project: its columns with the pages of tasks loaded so far, the people on
// it, and the bookkeeping that lets optimistic changes, coalesced reloads and realtime events
// work together. Everything runs on the UI thread; requests go through the injected Network and
// their answers come back as continuations that apply only while the board lives.
//
//   board::Board board(board::Services::with(network, hub), "acme");  // starts loading
//   connect(&board, &board::Board::rows_changed, view, ...);           // row-level changes
//   board.move_task("t1", "c2", 0);

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include <QDate>
#include <QObject>
#include <QCoro/QCoroTask>

#include "board/events.h"
#include "board/loading.h"
#include "board/network.h"
#include "board/state.h"
#include "kit/load_state.h"
#include "realtime/values.h"
#include "sdk/models/columns.h"
#include "sdk/models/people.h"
#include "sdk/models/project.h"
#include "sdk/models/tasks.h"

namespace realtime {
class Realtime;
}

namespace board {

using Clock = std::chrono::steady_clock;

// The realtime hub as the board uses it.
class Hub {
public:
    virtual ~Hub() = default;
    virtual void subscribe(const std::string& channel) = 0;
    virtual void unsubscribe(const std::string& channel) = 0;
    virtual void trigger(const std::string& channel, const std::string& event, sdk::Json data) = 0;
    // Delivers every hub event to `handler` while `receiver` lives; returns the connection.
    virtual QMetaObject::Connection follow(QObject* receiver,
                                           std::function<void(const realtime::RealtimeEvent&)> handler) = 0;
};

// The app's hub behind the interface.
std::shared_ptr<Hub> realtime_hub(realtime::Realtime& hub);

// What the board needs from outside; tests fill it with fakes.
struct Services {
    std::shared_ptr<Network> network;
    std::shared_ptr<Hub> hub;  // may be null: no realtime
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The signed-in user's id.
    std::function<std::optional<std::string>()> user_id = [] { return std::optional<std::string>(); };
    // The service origin the task links start with (no trailing "/").
    std::string link_origin;
};

struct PeerPresence {
    std::optional<std::string> task_id;
    bool away = false;
    bool operator==(const PeerPresence&) const = default;
};

// Where a task deletion comes from: the overlay also sends ids the board does not hold.
enum class DeleteFrom : std::uint8_t { Board, Overlay };

class Board final : public QObject {
    Q_OBJECT
public:
    // Starts the first load at once.
    Board(Services services, std::string project_key, QObject* parent = nullptr);
    // Leaves the channel.
    ~Board() override;

    // ---- State

    const std::string& project_key() const { return project_key_; }
    const std::optional<sdk::Project>& project() const { return project_; }
    // Loading until the first load ends, then Ready or Failed with the kind of failure; a later
    // failed reload keeps the board shown.
    kit::LoadState load_state() const { return load_; }
    bool loaded() const { return load_.ready(); }
    // The columns; null unless loaded. Hold it as long as needed: later changes copy.
    ColumnsSnapshot columns() const { return columns_; }
    const std::vector<sdk::UserBrief>& viewers() const { return viewers_; }
    const std::vector<sdk::UserBrief>& members() const { return members_; }
    const std::map<std::string, PeerPresence>& peers() const { return peers_; }
    const std::map<std::string, std::vector<sdk::UserBrief>>& agents() const { return agents_; }
    const std::unordered_map<std::string, Clock::time_point>& recent() const { return recent_; }
    // Tasks with unanswered moves, each with the number of its moves in flight.
    const std::map<std::string, int>& moves() const { return moves_; }
    const std::optional<std::string>& channel() const { return channel_; }
    const std::optional<std::string>& own_task() const { return own_task_; }
    bool away() const { return away_; }
    bool dragging() const { return dragging_; }
    bool reload_again() const { return reload_again_; }
    bool loading() const { return loading_; }
    std::size_t pending_event_count() const { return pending_events_.size(); }
    // Whether the task arrived through this client less than 2 s ago.
    bool is_recent(const std::string& task_id) const;
    // The task's link: origin + "/p/" + project + "/tasks/" + id.
    std::string task_link(const std::string& task_id) const;

    // ---- Loading and moves

    void reload();
    void load_more(const std::string& column_id);
    // A card or column drag starts (true) or ends (false); the end runs an owed reload.
    void set_dragging(bool dragging);
    void move_task(const std::string& task_id, const std::string& column_id, std::size_t index);
    void move_column(const std::string& column_id, std::size_t index);
    // A task record saved elsewhere (the task panel).
    void apply_task(sdk::Task task);
    // The project's card option changed elsewhere (its display settings); nothing before the
    // project has loaded, whose record then brings the option itself.
    void set_show_descriptions(bool show);

    // ---- Task creation and actions

    void create_task(const std::string& column_id, const std::string& title, bool open);
    void delete_tasks(const std::vector<std::string>& task_ids, DeleteFrom from = DeleteFrom::Board);
    void change_priority(const std::string& task_id, std::int64_t priority);
    void restore_deleted(const std::string& batch_id);

    // ---- Columns

    void create_column(sdk::SaveColumnRequest values);
    void update_column(const std::string& column_id, sdk::SaveColumnRequest values);
    void delete_column(const std::string& column_id);
    void move_column_tasks(const std::string& column_id, const std::string& target_column_id);
    void cancel_column_tasks_move(const std::string& column_id);

    // ---- Presence and realtime

    void set_presence(std::optional<std::string> task_id, bool away);
    void announce_presence();
    // Sends a request of a view-model of this board (the relatives focus); `done` runs while
    // `owner` lives.
    void send_request(Request request, QObject* owner, std::function<void(Reply)> done) {
        services_.network->send(std::move(request), owner, std::move(done));
    }

    // One event of the hub (the board follows the hub itself once it has joined its channel).
    void handle_event(const realtime::RealtimeEvent& event);

Q_SIGNALS:
    // After every change of the board's state.
    void changed();
    // Before changed(), when columns or task rows changed: which ones.
    void rows_changed(const board::BoardChange& change);
    void event(const board::BoardEvent& event);

private:
    struct PriorityTrack {
        std::uint64_t newest = 0;            // the serial of the newest change sent
        std::uint64_t newest_success = 0;    // the newest change the server accepted
        std::set<std::uint64_t> unanswered;
        std::int64_t confirmed = 0;          // the value the server last confirmed
    };
    enum class EventOutcome : std::uint8_t { Changed, Unchanged };

    void send(Request request, std::function<void(Reply)> done);
    // Changes the columns and tells views the rows that changed (the change reports each row it
    // touches to the log); false (nothing done) unless loaded. The list and the columns no
    // snapshot holds are changed in place; what a snapshot holds is copied first, so a snapshot
    // never changes. Does not emit changed().
    bool change_columns(const std::function<void(Columns&, RowLog&)>& change);
    // Puts another list in place of the columns, telling views the difference.
    void replace_columns(std::shared_ptr<Columns> next);
    void notify() { Q_EMIT changed(); }
    void tell(BoardEvent event) { Q_EMIT this->event(event); }
    void run_owed_reload();
    // The load, one at a time (reload() coalesces the rest).
    QCoro::Task<> run_load();
    void finish_load(sdk::Result<loading::LoadedBoard> result);
    void join_channel(const std::string& name);
    void load_presence();
    void load_project_again();
    void record_recent(const std::string& task_id);
    void handle_message(const realtime::RealtimeEvent::Message& message);
    void handle_members(const realtime::RealtimeEvent::Members& members);
    bool handle_project_event(const std::string& name, const sdk::Json& data);
    // The task and column events; a failure is the error text.
    static sdk::Result<EventOutcome> apply_task_event(Columns& columns, const std::string& name,
                                                      const sdk::Json& data, const std::map<std::string, int>& moves,
                                                      RowLog* log);

    Services services_;
    std::string project_key_;
    std::optional<sdk::Project> project_;
    kit::LoadState load_ = kit::LoadState::started();
    std::shared_ptr<Columns> columns_;  // handed out as snapshots: changed in place only while unshared
    std::vector<sdk::UserBrief> viewers_;
    std::vector<sdk::UserBrief> members_;
    std::vector<std::pair<std::string, sdk::Json>> pending_events_;
    std::optional<std::string> own_task_;
    bool away_ = false;
    std::optional<std::string> channel_;
    QMetaObject::Connection subscription_;
    std::map<std::string, PeerPresence> peers_;
    std::map<std::string, std::vector<sdk::UserBrief>> agents_;
    std::unordered_map<std::string, Clock::time_point> recent_;
    std::map<std::string, int> moves_;
    bool dragging_ = false;
    bool reload_again_ = false;
    bool loading_ = false;
    // Counts the applied loads: a page asked for under an earlier load is not merged into the
    // columns of a later one (its cursor named a task those columns may not hold yet).
    std::uint64_t load_generation_ = 0;
    std::stop_source load_stop_;
    std::uint64_t move_serial_ = 0;
    std::map<std::string, std::uint64_t> newest_move_;  // task id to the serial of its newest move
    std::uint64_t priority_serial_ = 0;
    std::map<std::string, PriorityTrack> priorities_;
};

}  // namespace board
