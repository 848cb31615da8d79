#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/invites.h"
#include "sdk/result.h"

namespace sdk::project_invites {

QCoro::Task<Result<ProjectInvite>> create(std::shared_ptr<ApiClient> client, std::string project,
                                          CreateInviteRequest request);

// The request of the invite form: the e-mail field without surrounding white space, and no
// e-mail at all when nothing is left (a link anyone may use).
CreateInviteRequest request_from_form(std::string_view email_field);

}  // namespace sdk::project_invites
