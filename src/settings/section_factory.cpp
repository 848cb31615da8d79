#include "settings/section_factory.h"

#include "settings/app_section.h"
#include "settings/general_section.h"

namespace settings {

namespace {

QUrl view_url(const char* file) { return QUrl(QStringLiteral("qrc:/qt/qml/Vuro/Settings/") + QLatin1String(file)); }

SectionSlot pending(SettingsSection section, QObject* parent) {
    return {new PendingSection(section, parent), view_url("PendingSectionView.qml")};
}

}  // namespace

QString PendingSection::section_id() const {
    const auto id = section_info(section_).id;
    return QString::fromUtf8(id.data(), qsizetype(id.size()));
}

SectionSlot make_section(SettingsSection section, const SectionArgs& args, QObject* parent) {
    // A project section needs its project; without one the profile stands in.
    if (is_project_section(section) && !args.project) section = SettingsSection::Profile;
    switch (section) {
    case SettingsSection::General:
        return {new GeneralSection(args.api, parent), view_url("GeneralSectionView.qml")};
    case SettingsSection::App:
        return {new AppSection({.rail = args.rail, .sign_out = args.sign_out, .cache = args.cache, .server = args.server},
                               parent),
                view_url("AppSectionView.qml")};
    // The account sections built beside this page.
    case SettingsSection::Profile:
    case SettingsSection::Sessions:
    case SettingsSection::AiConnections:
    case SettingsSection::Billing:
        return pending(section, parent);
    // The project's sections: until they are built, what a project section without its
    // project shows.
    case SettingsSection::Project:
    case SettingsSection::ProjectImages:
    case SettingsSection::ProjectApplications:
    case SettingsSection::ProjectNotifications:
    case SettingsSection::ProjectDisplay:
    case SettingsSection::ProjectRepository:
    case SettingsSection::ProjectServers:
    case SettingsSection::ProjectEnvironment:
        return make_section(SettingsSection::Profile, {}, parent);
    }
    return pending(section, parent);
}

}  // namespace settings
