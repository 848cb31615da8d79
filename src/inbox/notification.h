#pragma once

// One notification of the inbox as the service sends it (the list answer and the realtime push
// carry the same flat object), and the list operations the inbox is made of.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/models/people.h"

namespace inbox {

struct Notification {
    std::string id;
    std::string kind;  // the "type" key; empty when missing or not a string
    sdk::Json data;    // the whole object as received; texts and opening read it by pointer
    std::optional<sdk::Instant> created_at;
    bool is_read = false;  // "read_at" present and not null
    // The "actor" object when it reads as a UserBrief (read once here: every row shows it).
    std::optional<sdk::UserBrief> actor;

    bool operator==(const Notification&) const = default;
};

// The "actor" member of a notification object when it reads as a UserBrief.
std::optional<sdk::UserBrief> actor_of(const sdk::Json& data);
// Only objects with a string "id" read; anything else gives nothing.
std::optional<Notification> notification_from_json(const sdk::Json& value);
// The valid entries of an array, in order; a value that is not an array gives none.
std::vector<Notification> parse_notifications(const sdk::Json& value);
// Removes every entry with that id, keeping the order of the rest.
void remove_notification(std::vector<Notification>& list, std::string_view id);
// Copies of the entries not read yet, in list order.
std::vector<Notification> unread(const std::vector<Notification>& list);

// The value at a JSON pointer made of object keys only ("/project/slug"), or nullptr.
const sdk::Json* at_pointer(const sdk::Json& value, std::string_view pointer);
// The string at a pointer, or nothing when it is absent or not a string.
std::optional<std::string> string_at(const sdk::Json& value, std::string_view pointer);

}  // namespace inbox
