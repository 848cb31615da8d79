#pragma once

// Who is present where on the board: the people and agents gathered from the board's presence
// (the signed-in user left out), and those in one task, as the cards show them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "animation.h"
#include "avatar.h"
#include "board/model.h"
#include "kit/record_list_model.h"
#include "sdk/models/people.h"

namespace presence {
Q_NAMESPACE
QML_NAMED_ELEMENT(PresenceState)

// How a person is present, in QML by the name PresenceState: PresenceState.Away.
enum class State : std::uint8_t { Active = 0, Away = 1, Agent = 2 };
Q_ENUM_NS(State)

struct PresentPerson {
    sdk::UserBrief user;
    std::optional<std::string> task_id;
    State state = State::Active;
};

using Agents = std::map<std::string, std::vector<sdk::UserBrief>>;

// Every viewer but `self`, with their task and away flag, then every agent once (its first task
// in task id order wins).
std::vector<PresentPerson> people_on_board(const std::vector<sdk::UserBrief>& viewers,
                                           const std::map<std::string, board::PeerPresence>& peers,
                                           const Agents& agents, const std::optional<std::string>& self);

// The people of `everyone` in the task, then the agents listed for it.
std::vector<PresentPerson> people_in_task(const std::vector<PresentPerson>& everyone, const Agents& agents,
                                          const std::string& task_id);

// The element id of a card's avatar row: "in-task-" and the ids joined with "-".
std::string row_id(const std::vector<PresentPerson>& people);
// The row's tooltip: every display label, joined with ", ".
std::string labels(const std::vector<PresentPerson>& people);

// The away rule: the window is not the active one, or the last input lies 180 s or more back
// (a last input in the future counts as none missed).
inline constexpr auto away_after = std::chrono::seconds(180);
bool is_away(bool window_active, animation::Instant now, animation::Instant last_input);

// The filter bar shows at most this many present people, then "+" and the number of the others.
inline constexpr std::size_t strip_limit = 6;

// One presence item of the filter bar, with what its hover card says.
struct StripItem {
    std::string id;
    std::string label;  // UserBrief::display_label
    avatar::PersonAvatar avatar;
    std::string ring_color;  // the person's colour, "#rrggbb"
    bool is_agent = false;
    State state = State::Active;
    std::string task_id;      // "" when in no task
    bool task_loaded = false; // the task is among the loaded tasks of the board
    std::string task_title;
    std::string task_excerpt;
    std::string column_name;  // "" when the task is not loaded
    std::string status_key;   // the card's status text key
    bool operator==(const StripItem&) const = default;
};

// The status text of the card: "presence.working" for an agent, "presence.away", else
// "presence.active" in a task and "presence.on_board" without one.
const char* status_key(State state, bool has_task);

struct Strip {
    std::vector<StripItem> items;  // the first strip_limit people
    std::size_t others = 0;        // how many more are present
};

// The items of the people present, the task of each looked up on the loaded board (the first
// task with that id, column by column) with its column's name.
Strip strip(const std::vector<PresentPerson>& people, const board::ColumnsSnapshot& columns, float avatar_size);

}  // namespace presence

namespace board {

class BoardView;

// The people present on the board as the filter bar draws them, made again on every change of
// the board.
class PresenceStrip : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    Q_PROPERTY(QObject* items READ items CONSTANT)
    Q_PROPERTY(int others READ others NOTIFY changed)
    // The board's title: the project's name, empty while the board has none.
    Q_PROPERTY(QString title READ title NOTIFY changed)

public:
    explicit PresenceStrip(QObject* parent = nullptr);
    BoardView* view() const;
    void set_view(BoardView* view);
    QObject* items() { return &items_; }
    const kit::RecordListModel<presence::StripItem>& item_model() const { return items_; }
    int others() const { return int(others_); }
    QString title() const { return title_; }
    // Opens the task over the board (nothing when the view is gone or there is no task).
    Q_INVOKABLE void open(const QString& task_id);
    void refresh();

Q_SIGNALS:
    void view_changed();
    void changed();

private:
    QPointer<BoardView> view_;
    QMetaObject::Connection connection_;
    kit::RecordListModel<presence::StripItem> items_;
    std::size_t others_ = 0;
    QString title_;
};

}  // namespace board
