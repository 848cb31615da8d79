/*
 * Turns activity events into display rows, each with a translation key, its translated label and
 * the values that changed. change_rows steps through the events with next_change_row, which passes
 * over moves that went nowhere and hands the rest to change_row. There build picks the key and the
 * shape of the value from the verb and the field, and ids become names through the maps in
 * Context, with a translated fallback for an id missing from its map. icon makes its own choice
 * from verb and field, so a new kind of change may need a branch in both places.
 */
#include "task/changes.h"

#include <algorithm>
#include <set>

#include "i18n.h"
#include "sdk/json_equal.h"
#include "task/history_feed.h"

namespace changes {

namespace {

// Shown in place of a text that is absent, empty or not a string.
const std::string em_dash = "\u2014";

ChangeValue none() { return ChangeValue{}; }

ChangeValue single(std::string text) {
    ChangeValue value;
    value.kind = ChangeValue::Kind::Single;
    value.single = std::move(text);
    return value;
}

ChangeValue pair(std::string old_text, std::string new_text) {
    ChangeValue value;
    value.kind = ChangeValue::Kind::Pair;
    value.old_text = std::move(old_text);
    value.new_text = std::move(new_text);
    return value;
}

// Two arrays with the same ids give an empty diff. The value is then still of kind Lists, but
// chips returns nothing for it.
ChangeValue lists(IdDiff diff) {
    ChangeValue value;
    value.kind = ChangeValue::Kind::Lists;
    value.removed = std::move(diff.removed);
    value.added = std::move(diff.added);
    return value;
}

// Gives nothing when the event has no payload or the payload lacks the name. A member that is JSON
// null comes back as a value holding null, so callers still have to check the type.
std::optional<sdk::Json> payload_member(const sdk::ActivityEvent& event, const std::string& name) {
    if (!event.payload) return std::nullopt;
    const auto found = event.payload->find(name);
    if (found == event.payload->end()) return std::nullopt;
    return found->second;
}

struct Built {
    std::string key;
    ChangeValue value;
};

// The order of the tests decides the row. The four verbs at the top win even if the event carries
// a field; after them a known field wins over the remaining verbs. A field not listed here, such
// as priority, falls through to those verbs and, if none fits, to task.edited.
Built build(const sdk::ActivityEvent& event, const Context& context) {
    const auto& verb = event.verb;
    // Each side is resolved by itself: a null or unknown old column shows the deleted-column text
    // beside the name of the new one.
    if (verb == "task_moved")
        return {"task.status", pair(column_label(context.column_names, event.old_value),
                                    column_label(context.column_names, event.new_value))};
    if (verb == "task_restored") return {"task.restored", none()};
    // The column of a new task is read from the payload's column_id, not from new_value.
    if (verb == "task_created")
        return {"task.created_in", single(column_label(context.column_names, payload_member(event, "column_id")))};
    if (verb == "task_deleted") return {"task.deleted", none()};

    if (event.field) {
        const auto& field = *event.field;
        const auto& old_value = event.old_value;
        const auto& new_value = event.new_value;
        if (field == "title") return {"task.title_field", pair(value_text(old_value), value_text(new_value))};
        if (field == "end_date")
            return {"task.due", pair(history_feed::format_date_value(old_value), history_feed::format_date_value(new_value))};
        if (field == "end_time")
            return {"task.end_time", pair(history_feed::short_id(old_value), history_feed::short_id(new_value))};
        if (field == "body_doc") {
            // With both sides null a pair would be two em dashes, so the label stands alone. If
            // just one side is null, that side shows the dash.
            if (old_value.is_null() && new_value.is_null()) return {"task.description_edited", none()};
            return {"task.description_edited", pair(value_text(old_value), value_text(new_value))};
        }
        if (field == "parent_id") return {"task.parent_changed", none()};
        if (field == "start_date")
            return {"task.start",
                    pair(history_feed::format_date_value(old_value), history_feed::format_date_value(new_value))};
        if (field == "start_time")
            return {"task.start_time", pair(history_feed::short_id(old_value), history_feed::short_id(new_value))};
        // member_label and attribute_label differ in their fallback text, so each list is passed
        // the function that fits its names.
        if (field == "assignee_ids")
            return {"task.assignees", lists(id_diff(old_value, new_value, context.member_names, member_label))};
        if (field == "attribute_ids")
            return {"task.attributes", lists(id_diff(old_value, new_value, context.attribute_labels, attribute_label))};
    }

    if (verb == "task_commented") return {"history.verbs.task_commented", none()};
    if (verb == "column_created") return {"history.verbs.column_created", single(column_name(event))};
    if (verb == "column_deleted") return {"history.verbs.column_deleted", single(column_name(event))};
    if (verb == "column_tasks_moved") return {"history.verbs.column_tasks_moved", none()};
    if (verb == "task_comment_deleted") return {"history.verbs.task_comment_deleted", none()};
    return {"task.edited", none()};
}

}  // namespace

std::vector<ValueChip> ChangeValue::chips() const {
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Single:
        return {ValueChip{single, false, false}};
    case Kind::Pair:
        return {ValueChip{old_text, false, false}, ValueChip{new_text, true, false}};
    // Removed names come before added ones. Removing "bug" and adding "urgent" and "later" gives
    // three chips: "− bug" struck, then "+ urgent" and "+ later" in accent.
    case Kind::Lists: {
        std::vector<ValueChip> out;
        out.reserve(removed.size() + added.size());
        for (const auto& name : removed) out.push_back(ValueChip{"\u2212 " + name, false, true});
        for (const auto& name : added) out.push_back(ValueChip{"+ " + name, true, false});
        return out;
    }
    }
    return {};
}

bool is_shown(const sdk::ActivityEvent& event) {
    // The comparison applies to moves alone; a title edit with equal old and new values is still
    // shown.
    return !(event.verb == "task_moved" && sdk::json_equal(event.old_value, event.new_value));
}

std::string value_text(const sdk::Json& value) {
    if (value.is_string() && !value.get_ref<const std::string&>().empty()) return value.get<std::string>();
    return em_dash;
}

std::string column_name(const sdk::ActivityEvent& event) {
    // A label that is present but empty is returned as it is; the payload is tried when the label
    // is absent.
    if (event.subject_label) return *event.subject_label;
    if (const auto name = payload_member(event, "name"); name && name->is_string()) return name->get<std::string>();
    return em_dash;
}

std::string column_label(const Names& column_names, const std::optional<sdk::Json>& value) {
    if (value && value->is_string()) {
        const auto found = column_names.find(value->get_ref<const std::string&>());
        if (found != column_names.end()) return found->second;
    }
    // Reached for a missing value, a value that is not a string and an id the map does not know.
    return i18n::translate("task.deleted_column");
}

std::string member_label(const Names& member_names, const std::string& id) {
    const auto found = member_names.find(id);
    return found != member_names.end() ? found->second : i18n::translate("task.former_member");
}

std::string attribute_label(const Names& attribute_labels, const std::string& id) {
    const auto found = attribute_labels.find(id);
    return found != attribute_labels.end() ? found->second : i18n::translate("task.deleted_label");
}

std::vector<std::string> distinct_ids(const sdk::Json& value) {
    std::vector<std::string> ids;
    if (!value.is_array()) return ids;
    std::set<std::string> seen;
    for (const auto& element : value) {
        if (!element.is_string()) continue;
        const auto& id = element.get_ref<const std::string&>();
        // insert reports true the first time an id is seen, so ["a", "b", "a", 3] gives a, b.
        if (seen.insert(id).second) ids.push_back(id);
    }
    return ids;
}

// The sets answer membership while the vectors keep the order of the arrays. Old [a, b, c] and new
// [c, d, a] give d as added and b as removed; a mere change of order gives nothing. A side that is
// not an array, such as null, counts as an empty list, so the ids of the other side all come out
// as added or removed.
IdDiff id_diff(const sdk::Json& old_value, const sdk::Json& new_value, const Names& names, const LabelOf& label) {
    const auto old_ids = distinct_ids(old_value);
    const auto new_ids = distinct_ids(new_value);
    const std::set<std::string> old_set(old_ids.begin(), old_ids.end());
    const std::set<std::string> new_set(new_ids.begin(), new_ids.end());
    IdDiff diff;
    for (const auto& id : new_ids)
        if (!old_set.contains(id)) diff.added.push_back(label(names, id));
    for (const auto& id : old_ids)
        if (!new_set.contains(id)) diff.removed.push_back(label(names, id));
    return diff;
}

ChangeRow change_row(const sdk::ActivityEvent& event, const Context& context) {
    auto built = build(event, context);
    // The label is translated while built.key still holds its text; the key is moved into the row
    // afterwards.
    auto label = i18n::translate(built.key);
    return ChangeRow{event, std::move(built.key), std::move(label), std::move(built.value)};
}

std::optional<ChangeRow> next_change_row(const std::vector<sdk::ActivityEvent>& events, std::size_t& position,
                                         const Context& context) {
    while (position < events.size()) {
        // The position moves on before the test, so hidden events are passed as well and a caller
        // can resume where it stopped. At the end it stays at events.size(), and further calls
        // give nothing.
        const auto& event = events[position++];
        if (is_shown(event)) return change_row(event, context);
    }
    return std::nullopt;
}

std::vector<ChangeRow> change_rows(const std::vector<sdk::ActivityEvent>& events, const Context& context) {
    std::vector<ChangeRow> rows;
    std::size_t position = 0;
    while (auto row = next_change_row(events, position, context)) rows.push_back(std::move(*row));
    return rows;
}

std::string icon(const sdk::ActivityEvent& event) {
    if (event.verb == "task_created") return "icons/circle-plus.svg";
    if (event.verb == "task_deleted") return "icons/trash.svg";
    if (event.verb == "task_moved") return "icons/columns-3.svg";
    // Field tests sit between two groups of verbs: creation, deletion and moves are settled above,
    // while comment and column verbs count when no listed field matched. A task_restored event
    // without a listed field ends at the pencil.
    if (event.field) {
        const std::string& field = *event.field;
        if (field == "start_date" || field == "end_date" || field == "start_time" || field == "end_time")
            return "icons/calendar.svg";
        if (field == "assignee_ids") return "icons/users.svg";
        if (field == "attribute_ids") return "icons/tag.svg";
        if (field == "title" || field == "body_doc" || field == "priority" || field == "parent_id") return "icons/pencil.svg";
    }
    if (event.verb == "task_commented" || event.verb == "task_comment_deleted") return "icons/message-square.svg";
    if (event.verb == "column_created" || event.verb == "column_deleted" || event.verb == "column_tasks_moved")
        return "icons/columns-3.svg";
    return "icons/pencil.svg";
}

}  // namespace changes
