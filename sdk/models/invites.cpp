// The reader and writer of the records in invites.h, compiled once here.
#include "sdk/models/invites.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectInviteRoleData> = record("ProjectInviteRoleData",
    required("id", &ProjectInviteRoleData::id),
    required("name", &ProjectInviteRoleData::name),
    optional("color", &ProjectInviteRoleData::color),
    optional("icon", &ProjectInviteRoleData::icon));

// The three plain strings are listed as required and the eight std::optional members as optional,
// and the two must stay in step. role_data is read through the ProjectInviteRoleData table above,
// while invited_by relies on the UserBrief codec compiled in people.cpp.
template <>
constexpr auto record_table<ProjectInvite> = record("ProjectInvite",
    required("id", &ProjectInvite::id),
    required("token", &ProjectInvite::token),
    required("url", &ProjectInvite::url),
    optional("email", &ProjectInvite::email),
    optional("role_id", &ProjectInvite::role_id),
    optional("role", &ProjectInvite::role),
    optional("role_data", &ProjectInvite::role_data),
    optional("invited_by", &ProjectInvite::invited_by),
    optional("expires_at", &ProjectInvite::expires_at),
    optional("accepted_at", &ProjectInvite::accepted_at),
    optional("created_at", &ProjectInvite::created_at));

// With four optional entries and no required one, a body carries just what the caller set: an
// invite with email alone is written with the single key "email", and one with nothing set is {}.
template <>
constexpr auto record_table<CreateInviteRequest> = record("CreateInviteRequest",
    optional("email", &CreateInviteRequest::email),
    optional("expires_in_minutes", &CreateInviteRequest::expires_in_minutes),
    optional("role_id", &CreateInviteRequest::role_id),
    optional("role", &CreateInviteRequest::role));

// A smaller record than Project, with its own table: here members_count is required, while Project
// has it optional.
template <>
constexpr auto record_table<InvitesGetResultProject> = record("InvitesGetResultProject",
    required("name", &InvitesGetResultProject::name),
    required("slug", &InvitesGetResultProject::slug),
    optional("description", &InvitesGetResultProject::description),
    optional("color", &InvitesGetResultProject::color),
    required("members_count", &InvitesGetResultProject::members_count));

// Holds no id, email or is_agent, which the UserBrief table requires, so an inviter read here
// cannot be treated as a UserBrief.
template <>
constexpr auto record_table<InvitesGetResultInvitedBy> = record("InvitesGetResultInvitedBy",
    required("name", &InvitesGetResultInvitedBy::name),
    optional("avatar_url", &InvitesGetResultInvitedBy::avatar_url),
    optional("color", &InvitesGetResultInvitedBy::color));

// Status is the one required key. Project, invited_by and email may each be missing, so callers
// have to test them before use whatever the status says. The status is a string value rather than
// an object, which is why it has a value codec at the end and no table.
template <>
constexpr auto record_table<InvitesGetResult> = record("InvitesGetResult",
    required("status", &InvitesGetResult::status),
    optional("project", &InvitesGetResult::project),
    optional("invited_by", &InvitesGetResult::invited_by),
    optional("email", &InvitesGetResult::email));

// These entries match plain std::string members, so a caller has no optional to test after
// accepting.
template <>
constexpr auto record_table<InvitesAcceptResult> = record("InvitesAcceptResult",
    required("id", &InvitesAcceptResult::id),
    required("slug", &InvitesAcceptResult::slug),
    required("name", &InvitesAcceptResult::name));

// The readers and writers.

VURO_SDK_CODEC(ProjectInviteRoleData)
VURO_SDK_CODEC(ProjectInvite)
VURO_SDK_CODEC(CreateInviteRequest)
VURO_SDK_CODEC(InvitesGetResultProject)
VURO_SDK_CODEC(InvitesGetResultInvitedBy)
VURO_SDK_CODEC(InvitesGetResult)
VURO_SDK_CODEC(InvitesAcceptResult)
VURO_SDK_VALUE_CODEC(InvitesGetResultStatus)

}  // namespace sdk
