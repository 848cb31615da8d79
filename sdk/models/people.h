#pragma once

// The person record of the API, embedded everywhere: assignees, authors, agents, the signed-in
// user.

#include <optional>
#include <string>
#include <string_view>

#include "sdk/json_document.h"
#include "sdk/record_table.h"
#include "sdk/result.h"

namespace sdk {

struct UserBrief {
    std::string id;
    std::string email;
    std::optional<std::string> display_name;
    std::optional<std::string> username;
    std::optional<std::string> avatar_url;
    bool is_agent = false;
    std::optional<std::string> color;          // the avatar colour as the service keeps it
    std::optional<std::string> last_seen_at;   // the service's text, not parsed


    // The member `key` of an answer as a UserBrief; an absent member reads as null.
    static Result<UserBrief> from_member(const JsonDocument& answer, std::string_view key);
    static Result<UserBrief> from_member(Result<JsonDocument> answer, std::string_view key);

    // The name shown for the person: the display name when it holds anything but whitespace (as
    // stored, untrimmed), else the username whenever there is one (even empty), else the email.
    const std::string& display_label() const;

    bool operator==(const UserBrief&) const = default;
};

// Read and written by sdk/models/people.cpp.
VURO_SDK_EXTERN_CODEC(UserBrief)

}  // namespace sdk
