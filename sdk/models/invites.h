/*
 * Plain data records that pass between JSON and the caller, with no logic beyond a status kept as
 * an enum. A std::optional member stands for a key that may be missing, a plain one for a key that
 * is required. A member reaches the wire through its entry in the tables of invites.cpp, so a new
 * field needs a change in both places.
 */
#pragma once

// Invitations to a project: creating one, and reading and accepting one by its token.

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/enums.h"
#include "sdk/instant.h"
#include "sdk/models/people.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectInviteRoleData {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> color;
    std::optional<std::string> icon;
};

struct ProjectInvite {
    std::string id;
    std::string token;
    std::string url;  // the complete link, as the service builds it
    std::optional<std::string> email;
    // The numeric id, the role text and the nested role_data are independent optionals. Nothing
    // here keeps them in agreement, so test the one you use.
    std::optional<std::int64_t> role_id;
    std::optional<std::string> role;
    std::optional<ProjectInviteRoleData> role_data;
    std::optional<UserBrief> invited_by;
    // Test for a value before comparing: an empty std::optional orders before any value, so an
    // invite without an expiry would look already past.
    std::optional<Instant> expires_at;
    std::optional<Instant> accepted_at;
    std::optional<Instant> created_at;
};

struct CreateInviteRequest {
    std::optional<std::string> email;
    // A duration, unlike ProjectInvite::expires_at, which is a point in time: one day is 1440.
    std::optional<std::int64_t> expires_in_minutes;
    std::optional<std::int64_t> role_id;
    std::optional<std::string> role;
};

struct InvitesGetResultStatus : StringEnum<InvitesGetResultStatus> {
    // The order matches wire_names by position: WrongRecipient is 3, and entry 3 is
    // "wrong_recipient". Unrecognized is 6, one past the last name, so a new status goes before
    // it.
    enum Value : std::uint16_t { Valid, Expired, Used, WrongRecipient, AlreadyMember, Invalid, Unrecognized };
    // Raise the size along with the names. Too many names fail to compile, but too few leave empty
    // strings at the end without an error.
    static constexpr std::array<std::string_view, 6> wire_names{"valid", "expired", "used", "wrong_recipient",
                                                                "already_member", "invalid"};
    using StringEnum::StringEnum;
};

struct InvitesGetResultProject {
    std::string name;
    std::string slug;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::int64_t members_count = 0;
};

struct InvitesGetResultInvitedBy {
    std::string name;
    std::optional<std::string> avatar_url;
    std::optional<std::string> color;
};

struct InvitesGetResult {
    InvitesGetResultStatus status;
    std::optional<InvitesGetResultProject> project;
    std::optional<InvitesGetResultInvitedBy> invited_by;
    std::optional<std::string> email;
};

struct InvitesAcceptResult {
    std::string id;
    std::string slug;
    std::string name;
};

// Read and written by sdk/models/invites.cpp.
VURO_SDK_EXTERN_CODEC(ProjectInviteRoleData)
VURO_SDK_EXTERN_CODEC(ProjectInvite)
VURO_SDK_EXTERN_CODEC(CreateInviteRequest)
VURO_SDK_EXTERN_CODEC(InvitesGetResultProject)
VURO_SDK_EXTERN_CODEC(InvitesGetResultInvitedBy)
VURO_SDK_EXTERN_CODEC(InvitesGetResult)
VURO_SDK_EXTERN_CODEC(InvitesAcceptResult)
VURO_SDK_EXTERN_VALUE_CODEC(InvitesGetResultStatus)

}  // namespace sdk
