/*
 * Turns the service's JSON into Notification records and offers small helpers on lists of them.
 * at_pointer() finds a value, string_at() adds a type check, and the parsing builds on both, so
 * malformed input yields an empty result instead of an exception.
 */
#include "inbox/notification.h"

#include <algorithm>

#include "sdk/record_table.h"

namespace inbox {

// Walks one key per turn: "/task/title" looks up "task", leaves "/title", then looks up "title".
// Only objects are entered, not arrays, and escapes in keys are not decoded. An empty pointer
// gives the value itself. The result points into value, so it is valid only while that lives
// unchanged.
const sdk::Json* at_pointer(const sdk::Json& value, std::string_view pointer) {
    const sdk::Json* current = &value;
    while (!pointer.empty()) {
        if (pointer.front() != '/' || !current->is_object()) return nullptr;
        pointer.remove_prefix(1);
        const auto end = std::min(pointer.find('/'), pointer.size());
        const auto it = current->find(std::string(pointer.substr(0, end)));
        if (it == current->end()) return nullptr;
        current = &*it;
        pointer.remove_prefix(end);
    }
    return current;
}

std::optional<std::string> string_at(const sdk::Json& value, std::string_view pointer) {
    const sdk::Json* found = at_pointer(value, pointer);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<sdk::UserBrief> actor_of(const sdk::Json& data) {
    const sdk::Json* actor = at_pointer(data, "/actor");
    if (!actor || !actor->is_object()) return std::nullopt;
    auto user = sdk::decode<sdk::UserBrief>(*actor);
    if (!user) return std::nullopt;
    return std::move(*user);
}

std::optional<Notification> notification_from_json(const sdk::Json& value) {
    auto id = string_at(value, "/id");
    // The id is the one required field, and it must be a string; a number is rejected too.
    if (!id) return std::nullopt;
    Notification n;
    n.id = std::move(*id);
    n.kind = string_at(value, "/type").value_or(std::string());
    if (const auto created = string_at(value, "/created_at")) {
        // A time that does not parse leaves created_at unset, and the row then shows no time.
        if (auto instant = sdk::Instant::parse(*created)) n.created_at = *instant;
    }
    const sdk::Json* read_at = at_pointer(value, "/read_at");
    // Both a missing and a null read_at mean unread.
    n.is_read = read_at && !read_at->is_null();
    n.actor = actor_of(value);
    n.data = value;
    return n;
}

std::vector<Notification> parse_notifications(const sdk::Json& value) {
    std::vector<Notification> list;
    if (!value.is_array()) return list;
    list.reserve(value.size());
    for (const auto& element : value) {
        if (auto n = notification_from_json(element)) list.push_back(std::move(*n));
    }
    return list;
}

void remove_notification(std::vector<Notification>& list, std::string_view id) {
    std::erase_if(list, [id](const Notification& n) { return n.id == id; });
}

std::vector<Notification> unread(const std::vector<Notification>& list) {
    std::vector<Notification> found;
    std::copy_if(list.begin(), list.end(), std::back_inserter(found), [](const Notification& n) { return !n.is_read; });
    return found;
}

}  // namespace inbox
