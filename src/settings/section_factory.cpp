/*
 * Turns a section's enum value into the object that holds its logic and the address of the QML
 * file that draws it. The object is created under the caller's `parent`, which owns it, and the
 * two must stay paired because the view is loaded with that object as its `section`. Making a slot
 * can already send a request: RepositorySection, for one, starts its load in its constructor.
 */
#include "settings/section_factory.h"

#include "settings/ai_connections_section.h"
#include "settings/app_section.h"
#include "settings/applications_section.h"
#include "settings/billing_section.h"
#include "settings/display_section.h"
#include "settings/environment_section.h"
#include "settings/general_section.h"
#include "settings/images_section.h"
#include "settings/profile_section.h"
#include "settings/project_notifications_section.h"
#include "settings/project_section.h"
#include "settings/repository_section.h"
#include "settings/servers_section.h"
#include "settings/sessions_section.h"

namespace settings {

namespace {

// The path is a resource inside the application, so a renamed QML file is not noticed at build
// time here, only when the view is loaded. QLatin1String suits the plain ASCII file names passed
// in.
QUrl view_url(const char* file) { return QUrl(QStringLiteral("qrc:/qt/qml/Vuro/Settings/") + QLatin1String(file)); }

}  // namespace

SectionSlot make_section(SettingsSection section, const SectionArgs& args, QObject* parent) {
    // A project section needs its project; without one the profile stands in.
    if (is_project_section(section) && !args.project) section = SettingsSection::Profile;
    // Has no default, so that compilers which check switches over enums can point out a new
    // section without a case.
    switch (section) {
    case SettingsSection::General:
        return {new GeneralSection(args.api, parent), view_url("GeneralSectionView.qml")};
    case SettingsSection::App:
        // Takes no client: this section works on the rail, sign-out function, cache and server
        // text from `args`. The rail and cache are plain pointers that the factory does not own.
        return {new AppSection({.rail = args.rail, .sign_out = args.sign_out, .cache = args.cache, .server = args.server},
                               parent),
                view_url("AppSectionView.qml")};
    case SettingsSection::Profile:
        return {new ProfileSection(args.api, parent), view_url("ProfileSectionView.qml")};
    case SettingsSection::Sessions:
        return {new SessionsSection(args.api, parent), view_url("SessionsSectionView.qml")};
    case SettingsSection::AiConnections:
        return {new AiConnectionsSection(args.api, parent), view_url("AiConnectionsSectionView.qml")};
    case SettingsSection::Billing:
        return {new BillingSection(args.api, parent), view_url("BillingSectionView.qml")};
    case SettingsSection::ProjectNotifications:
        // Dereferencing `args.project` here and in the cases below relies on the check at the top,
        // so a new case that uses the project must also be known to is_project_section().
        return {new ProjectNotificationsSection(args.api, args.project->slug, parent),
                view_url("ProjectNotificationsSectionView.qml")};
    case SettingsSection::ProjectDisplay:
        return {new DisplaySection(args.api, *args.project, parent), view_url("DisplaySectionView.qml")};
    case SettingsSection::Project:
        // Receives a copy of the whole project, as the display and images sections are handed
        // `*args.project`; the others that need a project are given only its slug.
        return {new ProjectSection(*args.project, args.api, parent), view_url("ProjectSectionView.qml")};
    case SettingsSection::ProjectRepository:
        return {new RepositorySection(args.api, args.project->slug, parent), view_url("RepositorySectionView.qml")};
    case SettingsSection::ProjectServers:
        return {new ServersSection(args.api, args.project->slug, parent), view_url("ServersSectionView.qml")};
    case SettingsSection::ProjectEnvironment:
        return {new EnvironmentSection(args.api, args.project->slug, parent), view_url("EnvironmentSectionView.qml")};
    case SettingsSection::ProjectImages:
        return {new ImagesSection(args.api, *args.project, parent), view_url("ImagesSectionView.qml")};
    case SettingsSection::ProjectApplications:
        return {new ApplicationsSection(args.api, args.project->slug, parent), view_url("ApplicationsSectionView.qml")};
    }
    // Reached only by a value without a case. The call cannot repeat itself endlessly, as Profile
    // has a case above.
    return make_section(SettingsSection::Profile, args, parent);
}

}  // namespace settings
