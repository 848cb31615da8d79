/*
 * Holds one on/off setting of a project, shows a click at once and saves it in the background. A
 * click goes from set_show_descriptions() to the save_display() coroutine, which owns its client
 * and project name; a failure comes back through revert(), while a success changes nothing more.
 */
#include "settings/display_section.h"

#include <QCoreApplication>
#include <QPointer>

#include "bridge.h"
#include "sdk/api/project_preferences.h"
#include "view_failure.h"

namespace settings {

namespace {

// Not tied to the section's life: a save started goes on when the user opens another section,
// and its failure is still told.
QCoro::Task<> save_display(QPointer<DisplaySection> section, std::shared_ptr<sdk::ApiClient> api,
                           std::string project, bool value) {
    sdk::UpdateProjectPreferencesRequest request;
    request.show_task_descriptions = value;
    auto pending = bridge::spawn_network(&sdk::project_preferences::update, api, std::move(project), std::move(request));
    auto result = co_await std::move(pending);
    // A success needs no follow-up; during shutdown a failure is dropped too, before a toast is
    // raised.
    if (QCoreApplication::closingDown() || result) co_return;
    view_failure::handle(result.error(), {.report = view_failure::Report::api("save the display settings"),
                                          .toast = view_failure::Toast::text("settings.save_failed")});
    if (bridge::alive(section)) section->revert(value);
}

}  // namespace

// A project record without the setting starts as off.
DisplaySection::DisplaySection(std::shared_ptr<sdk::ApiClient> api, const sdk::Project& project, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(project.slug),
      show_(project.show_task_descriptions.value_or(false)) {}

DisplaySection::~DisplaySection() = default;

void DisplaySection::set_show_descriptions(bool value) {
    show_ = value;
    Q_EMIT value_changed(show_);
    // Without a client the change stays local.
    if (api_) save_display(this, api_, project_, value);
}

void DisplaySection::revert(bool sent) {
    show_ = !sent;
    Q_EMIT value_changed(show_);
}

}  // namespace settings
