#pragma once

// The two-stage picture changes of the settings: upload the chosen file, then tell the service
// to use the upload. A failed upload sends nothing further; a failed second stage leaves the
// upload on the service. Both stages' failures come back as one uploads::Failure.

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "uploads.h"

namespace settings {

// The profile section's "change the profile picture": upload (kind "image"), then POST
// /settings/avatar; the new address is dropped.
QCoro::Task<uploads::Result<void>> change_profile_picture(std::shared_ptr<sdk::ApiClient> client, std::string path);

// The images section's "set a picture": upload, then POST /p/{project}/images/{kind}
// (kind "avatar" or "background"); gives the changed project.
QCoro::Task<uploads::Result<sdk::Project>> set_project_picture(std::shared_ptr<sdk::ApiClient> client,
                                                                std::string project, std::string kind,
                                                                std::string path);

}  // namespace settings
