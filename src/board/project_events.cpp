// What the board does with the events of its realtime channel.

#include <algorithm>
#include <limits>

#include "board/model.h"
#include "view_failure.h"
#include "sdk/api/projects.h"
#include "sdk/json_document.h"
#include "sdk/record.h"

namespace board {

namespace {

// Absent members come back as one shared JSON null, so an absent member and an explicit null look
// the same to callers. As null is not an object, calls can be nested: member_of(member_of(data,
// "task"), "id") is null when either level is missing. Otherwise the reference points into data
// and must not outlive it.
const sdk::Json& member_of(const sdk::Json& data, const char* name) {
    static const sdk::Json absent;
    if (!data.is_object()) return absent;
    const auto it = data.find(name);
    return it == data.end() ? absent : *it;
}

// Missing, null and non-string values fail alike; an empty string passes.
sdk::Result<std::string> required_string(const sdk::Json& data, const char* name) {
    const auto& value = member_of(data, name);
    if (!value.is_string()) return sdk::Error::decode(std::string("missing or invalid string `") + name + "`");
    return value.get<std::string>();
}

// For fields whose absence must not stop the event. The caller cannot tell a missing value from an
// empty one.
std::string lenient_string(const sdk::Json& data, const char* name) {
    const auto& value = member_of(data, name);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// An integer within the signed 64-bit range.
std::optional<std::int64_t> whole_number(const sdk::Json& value) {
    // is_number_integer() is also true for unsigned values, so those are kept out here and
    // range-checked below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // 9223372036854775807 still fits and is returned; 9223372036854775808 would wrap to a
        // negative number in the cast, so it falls through to none. So does a floating-point value
        // such as 3.0.
        if (number <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::int64_t(number);
    }
    return std::nullopt;
}

// Absent or null: none; a whole number: it; anything else fails.
sdk::Result<std::optional<std::int64_t>> optional_count(const sdk::Json& data, const char* name) {
    // member_of turns an absent member into null, so the one check below covers both cases.
    const auto& value = member_of(data, name);
    if (value.is_null()) return std::optional<std::int64_t>();
    // The inner optional keeps "no count" apart from failure: a caller testing the result learns
    // only whether decoding worked and must look inside for the number.
    if (auto number = whole_number(value)) return std::optional<std::int64_t>(*number);
    return sdk::Error::decode(std::string("invalid type for `") + name + "`");
}

template <class T>
sdk::Result<T> typed(const sdk::Json& data, const char* name) {
    // An absent member reaches decode as JSON null, so decode settles whether that is an error.
    return sdk::decode<T>(member_of(data, name));
}

// A person as presence information describes it.
sdk::UserBrief presence_member(const std::string& id, const sdk::Json& info) {
    // The id comes from the caller, not from info, so a person can be matched by id even when info
    // is no object and the rest stays at its defaults.
    sdk::UserBrief person;
    person.id = id;
    if (!info.is_object()) return person;
    // A field of the wrong type counts as absent and does not fail the whole person.
    const auto text = [&](const char* name) -> std::optional<std::string> {
        const auto& value = member_of(info, name);
        if (value.is_string()) return value.get<std::string>();
        return std::nullopt;
    };
    // The single name fills both fields; without it both keep their defaults.
    if (auto name = text("name")) {
        person.email = *name;
        person.display_name = *name;
    }
    person.username = text("username");
    person.avatar_url = text("avatar_url");
    person.color = text("color");
    return person;
}

// Rewrites the attributes of every loaded task that carries the task type, on a copy of the task.
void rewrite_attributes(Columns& columns, const std::string& type_id,
                        const std::function<void(std::vector<sdk::TaskType>&)>& rewrite, RowLog& log) {
    // The ids are gathered before any edit, so the loops above the edits never walk columns and
    // tasks that edit_task is changing.
    std::vector<std::string> carriers;
    for (const auto& column : columns) {
        for (const auto& task : column->tasks) {
            const auto& attributes = task->attributes;
            if (attributes && std::any_of(attributes->begin(), attributes->end(),
                                          [&](const sdk::TaskType& held) { return held.id == type_id; }))
                carriers.push_back(task->id);
        }
    }
    // Only tasks that have attributes were gathered, which is what allows the unchecked
    // dereference in the callback.
    for (const auto& id : carriers)
        board_state::edit_task(columns, id, [&](sdk::Task& task) { rewrite(*task.attributes); }, &log);
}

}  // namespace

// Applies one task or column event to columns. Each branch reads all it needs before its first
// board_state call, so an error leaves columns as they were; handle_message relies on this.
// Changed means the event was recognised and passed on, not that a loaded row really differs.
// Names not listed here give Unchanged.
sdk::Result<Board::EventOutcome> Board::apply_task_event(Columns& columns, const std::string& name,
                                                         const sdk::Json& data,
                                                         const std::map<std::string, int>& moves, RowLog* log) {
    if (name == "TaskCreated" || name == "TaskUpdated") {
        auto task = read_card(member_of(data, "task"));
        if (!task) return task.error();
        // While the task has an entry in moves, the event's version of it is dropped, whatever
        // number the entry holds. Unchanged also keeps the caller from notifying or recording the
        // task as recent.
        if (moves.contains((*task)->id)) return EventOutcome::Unchanged;
        board_state::upsert_task(columns, std::move(*task), name == "TaskCreated", log);
        return EventOutcome::Changed;
    }
    if (name == "TaskDeleted") {
        auto id = required_string(data, "id");
        if (!id) return id.error();
        board_state::remove_task(columns, *id, log);
        return EventOutcome::Changed;
    }
    if (name == "TaskDescriptionUpdated") {
        const auto& excerpt = member_of(data, "excerpt");
        // Null or absent is valid and passes no excerpt on to the task; any other non-string fails
        // before the id is even read.
        if (!excerpt.is_null() && !excerpt.is_string()) return sdk::Error::decode("invalid type for `excerpt`");
        auto id = required_string(data, "id");
        if (!id) return id.error();
        board_state::set_excerpt(columns, *id,
                                 excerpt.is_string() ? std::optional(excerpt.get<std::string>()) : std::nullopt, log);
        return EventOutcome::Changed;
    }
    if (name == "TaskCommentCreated" || name == "TaskCommentDeleted") {
        // The event carries the total, so creation and deletion share this branch and a repeated
        // event cannot count twice. Without a count the task's own is overwritten with none.
        auto count = optional_count(data, "comments_count");
        if (!count) return count.error();
        auto id = required_string(data, "task_id");
        if (!id) return id.error();
        board_state::edit_task(columns, *id, [&](sdk::Task& task) { task.comments_count = *count; }, log);
        return EventOutcome::Changed;
    }
    if (name == "ColumnCreated" || name == "ColumnUpdated") {
        auto column = typed<sdk::Column>(data, "column");
        if (!column) return column.error();
        board_state::upsert_column(columns, std::move(*column), log);
        return EventOutcome::Changed;
    }
    if (name == "ColumnDeleted") {
        auto id = required_string(data, "id");
        if (!id) return id.error();
        board_state::remove_column(columns, *id, log);
        return EventOutcome::Changed;
    }
    if (name == "ColumnTaskMoveUpdated") {
        const auto& list = member_of(data, "columns");
        if (list.is_array()) {
            for (const auto& element : list) {
                const auto& id = member_of(element, "id");
                const auto count = whole_number(member_of(element, "tasks_count"));
                // A malformed element is skipped and the others still apply, so this event never
                // returns an error.
                if (!id.is_string() || !count) continue;
                board_state::set_count(columns, id.get_ref<const std::string&>(), *count, log);
            }
        }
        return EventOutcome::Changed;
    }
    return EventOutcome::Unchanged;
}

// A resync reloads whatever the channel. Member lists and messages count only for the board's
// current channel; with no channel set they are dropped.
void Board::handle_event(const realtime::RealtimeEvent& event) {
    if (std::holds_alternative<realtime::RealtimeEvent::Resynced>(event.value)) {
        reload();
    } else if (const auto* members = std::get_if<realtime::RealtimeEvent::Members>(&event.value)) {
        if (channel_ && *channel_ == members->channel) handle_members(*members);
    } else if (const auto* message = std::get_if<realtime::RealtimeEvent::Message>(&event.value)) {
        if (channel_ && *channel_ == message->channel) handle_message(*message);
    }
}

void Board::handle_message(const realtime::RealtimeEvent::Message& message) {
    const std::string& name = message.event;
    // Events handled here end here: they are not queued in pending_events_, even during a load.
    if (handle_project_event(name, message.data)) return;
    // During a load the event is queued and, if columns are already there, also applied to them
    // below, so the board on show keeps up meanwhile.
    if (loading_) pending_events_.emplace_back(name, message.data);
    if (loaded() && columns_) {
        // An event that fails to apply fails before it changes anything.
        sdk::Result<EventOutcome> outcome = EventOutcome::Unchanged;
        // The outcome is set inside the callback, so the checks below count on change_columns
        // having run it by the time it returns.
        change_columns([&](Columns& columns, RowLog& log) {
            outcome = apply_task_event(columns, name, message.data, moves_, &log);
        });
        if (!outcome) {
            view_failure::handle(outcome.error(), {.report = view_failure::Report::failure("apply the " + name + " event")});
        } else if (*outcome == EventOutcome::Changed) {
            if (name == "TaskCreated") {
                const auto& id = member_of(member_of(message.data, "task"), "id");
                if (id.is_string()) record_recent(id.get<std::string>());
            }
            notify();
        }
    }
    // Only counts were taken from this event, not the tasks themselves, so a reload follows. It
    // runs even when no columns were there to apply the counts to.
    if (name == "ColumnTaskMoveUpdated") reload();
}

// Returns true for each name it knows, even when the data is malformed, so that handle_message
// goes no further. False means the name is not one of these.
bool Board::handle_project_event(const std::string& name, const sdk::Json& data) {
    if (name == "client-presence") {
        const auto& id = member_of(data, "id");
        // Without an id the presence belongs to nobody, so the event is consumed with no effect.
        if (!id.is_string()) return true;
        const auto& task = member_of(data, "task_id");
        const auto& status = member_of(data, "status");
        // Only the exact status "away" counts as away; a missing or different status does not.
        PeerPresence next{task.is_string() ? std::optional(task.get<std::string>()) : std::nullopt,
                          status.is_string() && status.get_ref<const std::string&>() == "away"};
        // try_emplace leaves an existing entry alone, so the old value can still be compared with
        // the new one. A repeat of the same presence then causes no notification.
        auto [it, inserted] = peers_.try_emplace(id.get<std::string>(), next);
        if (inserted || it->second != next) {
            it->second = std::move(next);
            notify();
        }
        return true;
    }
    if (name == "ProjectUpdated") {
        load_project_again();
        return true;
    }
    if (name == "AgentPresenceChanged") {
        const std::string task_id = lenient_string(data, "task_id");
        const auto& member = member_of(data, "member");
        auto agent = presence_member(lenient_string(member, "id"), member);
        // Indexing creates the list if the task had none, which is why an empty list is erased
        // again below.
        auto& list = agents_[task_id];
        // Removing the agent first keeps it from being listed twice: with a and b listed, a
        // repeated "present" for a gives b, a.
        std::erase_if(list, [&](const sdk::UserBrief& person) { return person.id == agent.id; });
        const auto& present = member_of(data, "present");
        // Anything but a boolean true means the agent has left.
        if (present.is_boolean() && present.get<bool>()) list.push_back(std::move(agent));
        else if (list.empty()) agents_.erase(task_id);
        notify();
        return true;
    }
    if (name == "ProjectMemberCreated") {
        auto member = typed<sdk::UserBrief>(data, "member");
        if (!member) {
            view_failure::handle(member.error(), {.report = view_failure::Report::failure("apply the " + name + " event")});
            return true;
        }
        // A member already listed is kept as it is, neither duplicated nor updated.
        const bool known = std::any_of(members_.begin(), members_.end(),
                                       [&](const sdk::UserBrief& person) { return person.id == member->id; });
        if (!known) members_.push_back(std::move(*member));
        notify();
        return true;
    }
    if (name == "ProjectMemberDeleted") {
        const std::string user = lenient_string(data, "user_id");
        std::erase_if(members_, [&](const sdk::UserBrief& person) { return person.id == user; });
        notify();
        return true;
    }
    if (name == "TaskTypeCreated" || name == "TaskTypeUpdated") {
        auto type = typed<sdk::TaskType>(data, "task_type");
        if (!type) {
            view_failure::handle(type.error(), {.report = view_failure::Report::failure("apply the " + name + " event")});
            return true;
        }
        // The loaded tasks come first because the type is moved into the project's list further
        // down and could not be read afterwards.
        change_columns([&](Columns& columns, RowLog& log) {
            rewrite_attributes(columns, type->id, [&](std::vector<sdk::TaskType>& attributes) {
                for (auto& held : attributes)
                    if (held.id == type->id) held = *type;
            }, log);
        });
        if (project_) {
            auto& types = project_->task_types;
            // A project without a list gets one, so the type has somewhere to go. A known id is
            // replaced in place, keeping its position; a new one is appended.
            if (!types) types.emplace();
            const auto it = std::find_if(types->begin(), types->end(),
                                         [&](const sdk::TaskType& held) { return held.id == type->id; });
            if (it != types->end()) *it = std::move(*type);
            else types->push_back(std::move(*type));
        }
        notify();
        return true;
    }
    if (name == "TaskTypeDeleted") {
        const std::string id = lenient_string(data, "id");
        // One test serves both the tasks' attributes and the project's list. A task that loses its
        // last attribute keeps an empty list.
        const auto same = [&](const sdk::TaskType& held) { return held.id == id; };
        change_columns([&](Columns& columns, RowLog& log) {
            rewrite_attributes(columns, id, [&](std::vector<sdk::TaskType>& attributes) { std::erase_if(attributes, same); },
                               log);
        });
        if (project_ && project_->task_types) std::erase_if(*project_->task_types, same);
        notify();
        return true;
    }
    return false;
}

// Fetches the whole project, since the event's data is not used. If the reply fails to decode, the
// failure is reported and the project held so far stays.
void Board::load_project_again() {
    send(sdk::projects::get_call(project_key_), [this](Reply reply) {
        auto project = sdk::from_member<sdk::Project>(reply, "project");
        if (!project) {
            view_failure::handle(project.error(), {.report = view_failure::Report::api("load the project again")});
            return;
        }
        project_ = std::move(*project);
        notify();
    });
}

// ---- Presence

void Board::handle_members(const realtime::RealtimeEvent::Members& members) {
    // The event brings the full member list, so the viewers are rebuilt and not merged.
    viewers_.clear();
    viewers_.reserve(members.members.size());
    for (const auto& [id, info] : members.members) viewers_.push_back(presence_member(id, info));
    // Drops the presence of peers who are no longer members. This must follow the rebuild: checked
    // against the emptied list, every peer would go.
    std::erase_if(peers_, [&](const auto& entry) {
        return std::none_of(viewers_.begin(), viewers_.end(),
                            [&](const sdk::UserBrief& person) { return person.id == entry.first; });
    });
    announce_presence();
    notify();
}

}  // namespace board
