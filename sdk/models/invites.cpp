// The reader and writer of the records in invites.h, compiled once here.
#include "sdk/models/invites.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectInviteRoleData)
VURO_SDK_CODEC(ProjectInvite)
VURO_SDK_CODEC(CreateInviteRequest)
VURO_SDK_CODEC(InvitesGetResultProject)
VURO_SDK_CODEC(InvitesGetResultInvitedBy)
VURO_SDK_CODEC(InvitesGetResult)
VURO_SDK_CODEC(InvitesAcceptResult)
VURO_SDK_VALUE_CODEC(InvitesGetResultStatus)

}  // namespace sdk
