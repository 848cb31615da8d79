#pragma once

// Small records of a project's settings: installed applications, notification and display
// preferences, and the body that sets a project picture.

#include <optional>
#include <string>
#include <vector>

#include "sdk/models/account.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectApplicationsListResult {
    std::string id;
    std::string name;
    std::vector<std::string> scopes;
    std::string status;  // free text
    bool available = false;

    using R = ProjectApplicationsListResult;
    bool operator==(const R&) const = default;
};

// Event names stay the service's strings, known to NotificationEvent or not.
struct ProjectPreferencesGetResult {
    std::vector<std::string> events;
    std::vector<std::string> default_events;
    bool customized = false;
    std::vector<std::string> event_options;
    bool show_task_descriptions = false;

    using R = ProjectPreferencesGetResult;
    bool operator==(const R&) const = default;
};

// Body of PATCH /p/{project}/preferences; nothing set is {}.
struct UpdateProjectPreferencesRequest {
    std::optional<std::vector<NotificationEvent>> notification_events;
    std::optional<bool> show_task_descriptions;
};

// Body of POST /p/{project}/images/{kind}: the id of the upload that becomes the picture.
struct UpdateProjectImageRequest {
    std::string image;
};
using SetProjectImageRequest = UpdateProjectImageRequest;

// Read and written by sdk/models/project_settings.cpp.
VURO_SDK_EXTERN_CODEC(ProjectApplicationsListResult)
VURO_SDK_EXTERN_CODEC(ProjectPreferencesGetResult)
VURO_SDK_EXTERN_CODEC(UpdateProjectPreferencesRequest)
VURO_SDK_EXTERN_CODEC(UpdateProjectImageRequest)

}  // namespace sdk
