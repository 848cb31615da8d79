/*
 * Works out who is on the board from its viewers, their peers' task and away flags and the agents
 * listed by task, then shapes that for the cards and the filter bar. people_on_board() makes the
 * full list; people_in_task() narrows such a list to one task, and strip() cuts it to strip_limit
 * and looks up each task in the loaded columns. PresenceStrip runs the full list through strip()
 * whenever its BoardView changes and puts the result in a list model.
 */
#include "board/presence_view.h"

#include <set>

#include "board/view.h"

namespace presence {

std::vector<PresentPerson> people_on_board(const std::vector<sdk::UserBrief>& viewers,
                                           const std::map<std::string, board::PeerPresence>& peers,
                                           const Agents& agents, const std::optional<std::string>& self) {
    std::vector<PresentPerson> out;
    for (const sdk::UserBrief& viewer : viewers) {
        if (self && viewer.id == *self) continue;
        PresentPerson person{viewer, std::nullopt, State::Active};
        // A viewer without a peer entry stays active and in no task.
        if (const auto peer = peers.find(viewer.id); peer != peers.end()) {
            person.task_id = peer->second.task_id;
            if (peer->second.away) person.state = State::Away;
        }
        out.push_back(std::move(person));
    }
    // Tasks come in string order of their ids, so an agent listed under "10" and "9" appears once,
    // in "10". Only agents are entered here; viewers are not checked against it.
    std::set<std::string> seen;
    for (const auto& [task_id, list] : agents) {
        for (const sdk::UserBrief& agent : list) {
            if (!seen.insert(agent.id).second) continue;
            out.push_back({agent, task_id, State::Agent});
        }
    }
    return out;
}

std::vector<PresentPerson> people_in_task(const std::vector<PresentPerson>& everyone, const Agents& agents,
                                          const std::string& task_id) {
    std::vector<PresentPerson> out;
    for (const PresentPerson& person : everyone) {
        // Agents are left out here and taken from the listing below, because people_on_board()
        // keeps just one task per agent. An agent at work in two tasks thus shows on both cards.
        if (!person.user.is_agent && person.state != State::Agent && person.task_id == task_id) out.push_back(person);
    }
    if (const auto listed = agents.find(task_id); listed != agents.end()) {
        for (const sdk::UserBrief& agent : listed->second) out.push_back({agent, task_id, State::Agent});
    }
    return out;
}

// Ids u1 and u2 give "in-task-u1-u2"; an empty list gives the bare prefix.
std::string row_id(const std::vector<PresentPerson>& people) {
    std::string out = "in-task-";
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (i > 0) out += '-';
        out += people[i].user.id;
    }
    return out;
}

std::string labels(const std::vector<PresentPerson>& people) {
    std::string out;
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (i > 0) out += ", ";
        out += people[i].user.display_label();
    }
    return out;
}

bool is_away(bool window_active, animation::Instant now, animation::Instant last_input) {
    if (!window_active) return true;
    if (last_input > now) return false;
    // An input 179 s old still counts as active, one exactly 180 s old as away.
    return now - last_input >= away_after;
}

const char* status_key(State state, bool has_task) {
    switch (state) {
    case State::Agent: return "presence.working";
    case State::Away: return "presence.away";
    // Only an active person's text depends on the task; someone away in a task still reads as
    // away.
    case State::Active: break;
    }
    return has_task ? "presence.active" : "presence.on_board";
}

Strip strip(const std::vector<PresentPerson>& people, const board::ColumnsSnapshot& columns, float avatar_size) {
    Strip out;
    // With eight people and a limit of six, six items are made and others is 2.
    const std::size_t shown = std::min(people.size(), strip_limit);
    out.others = people.size() - shown;
    out.items.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const PresentPerson& person = people[i];
        StripItem item;
        item.id = person.user.id;
        item.label = person.user.display_label();
        item.avatar = avatar::user_avatar(person.user, avatar_size);
        item.ring_color = avatar::user_color(person.user).name().toStdString();
        item.is_agent = person.user.is_agent;
        item.state = person.state;
        item.status_key = status_key(person.state, person.task_id.has_value());
        if (person.task_id) {
            item.task_id = *person.task_id;
            const sdk::Task* found = nullptr;
            // The columns may be null. The item then keeps its task id, but task_loaded stays
            // false and the title, excerpt and column name stay empty.
            if (columns) {
                for (const auto& column : *columns) {
                    for (const auto& task : column->tasks) {
                        if (task->id == item.task_id) {
                            found = task.get();
                            break;
                        }
                    }
                    // The break above leaves only the task loop; this one ends the column loop, so
                    // the first match wins.
                    if (found) break;
                }
            }
            if (found) {
                item.task_loaded = true;
                item.task_title = found->title;
                item.task_excerpt = found->excerpt;
                // The name goes by the task's own column_id, not by the column it was found in,
                // and stays empty if no column has that id.
                for (const auto& column : *columns) {
                    if (column->column.id == found->column_id) {
                        item.column_name = column->column.name;
                        break;
                    }
                }
            }
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

}  // namespace presence

namespace board {

namespace {

// The state goes out as an int, which QML can compare with the PresenceState values.
const kit::RecordRoles<presence::StripItem> strip_roles = {
    kit::role("person_id", &presence::StripItem::id),
    kit::role("label", &presence::StripItem::label),
    kit::role<presence::StripItem>("avatar", [](const presence::StripItem& item) { return QVariant::fromValue(item.avatar); }),
    kit::role("ring_color", &presence::StripItem::ring_color),
    kit::role("is_agent", &presence::StripItem::is_agent),
    kit::role<presence::StripItem>("presence_state", [](const presence::StripItem& item) { return int(item.state); }),
    kit::role("task_id", &presence::StripItem::task_id),
    kit::role("task_loaded", &presence::StripItem::task_loaded),
    kit::role("task_title", &presence::StripItem::task_title),
    kit::role("task_excerpt", &presence::StripItem::task_excerpt),
    kit::role("column_name", &presence::StripItem::column_name),
    kit::role("status_key", &presence::StripItem::status_key),
};

}  // namespace

PresenceStrip::PresenceStrip(QObject* parent) : QObject(parent), items_(strip_roles, this) {}

BoardView* PresenceStrip::view() const { return view_.data(); }

void PresenceStrip::set_view(BoardView* view) {
    if (view_ == view) return;
    // Without this the previous view would go on triggering refresh(). On the first call there is
    // no connection yet, and disconnecting an empty one does nothing.
    QObject::disconnect(connection_);
    view_ = view;
    if (view_) connection_ = connect(view_, &BoardView::changed, this, &PresenceStrip::refresh);
    // Runs for a null view as well, which empties the items, the count and the title.
    refresh();
    Q_EMIT view_changed();
}

void PresenceStrip::refresh() {
    presence::Strip next;
    QString title;
    if (view_) {
        Board& board = view_->board();
        const auto people =
            presence::people_on_board(board.viewers(), board.peers(), board.agents(), view_->services().user_id());
        next = presence::strip(people, board.columns(), 24);
        if (board.project()) title = QString::fromStdString(board.project()->name);
    }
    items_.replace(std::move(next.items));
    // changed covers only the count and the title; the items report their own changes through the
    // model.
    if (next.others != others_ || title != title_) {
        others_ = next.others;
        title_ = title;
        Q_EMIT changed();
    }
}

void PresenceStrip::open(const QString& task_id) {
    if (view_ && !task_id.isEmpty()) view_->open_task(task_id);
}

}  // namespace board
