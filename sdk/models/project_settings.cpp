// The reader and writer of the records in project_settings.h, compiled once here.
#include "sdk/models/project_settings.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectApplicationsListResult> = sdk::record("ProjectApplicationsListResult",
    sdk::required("id", &ProjectApplicationsListResult::id),
    sdk::required("name", &ProjectApplicationsListResult::name),
    sdk::required("scopes", &ProjectApplicationsListResult::scopes),
    sdk::required("status", &ProjectApplicationsListResult::status),
    sdk::required("available", &ProjectApplicationsListResult::available));

// The chosen events, the defaults and the customized flag are read as separate keys. Nothing here
// works out customized by comparing the two lists.
template <>
constexpr auto record_table<ProjectPreferencesGetResult> = sdk::record("ProjectPreferencesGetResult",
    sdk::required("events", &ProjectPreferencesGetResult::events),
    sdk::required("default_events", &ProjectPreferencesGetResult::default_events),
    sdk::required("customized", &ProjectPreferencesGetResult::customized),
    sdk::required("event_options", &ProjectPreferencesGetResult::event_options),
    sdk::required("show_task_descriptions", &ProjectPreferencesGetResult::show_task_descriptions));

// The event list is written as "notification_events", although it is read as "events" above, and
// it holds NotificationEvent values rather than strings. A list that is set but empty is sent as
// [], while an unset one leaves the key out, so the two mean different requests.
template <>
constexpr auto record_table<UpdateProjectPreferencesRequest> = sdk::record("UpdateProjectPreferencesRequest",
    sdk::optional("notification_events", &UpdateProjectPreferencesRequest::notification_events),
    sdk::optional("show_task_descriptions", &UpdateProjectPreferencesRequest::show_task_descriptions));

// SetProjectImageRequest is an alias of this type, so this table serves both names, and a second
// one for the alias would be a redefinition.
template <>
constexpr auto record_table<UpdateProjectImageRequest> = sdk::record("UpdateProjectImageRequest",
    sdk::required("image", &UpdateProjectImageRequest::image));

// The readers and writers.

VURO_SDK_CODEC(ProjectApplicationsListResult)
VURO_SDK_CODEC(ProjectPreferencesGetResult)
VURO_SDK_CODEC(UpdateProjectPreferencesRequest)
VURO_SDK_CODEC(UpdateProjectImageRequest)

}  // namespace sdk
