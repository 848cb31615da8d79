#pragma once

// The section factory of the settings page: one entity per opened section and the QML file that
// draws it (loaded with { section: entity }).
//
//   auto slot = settings::make_section(settings::SettingsSection::General, args, view);
//   // slot.entity: a GeneralSection, loading; slot.view: GeneralSectionView.qml
//
// A project section asked for without a project gets the profile section.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "settings/settings_section.h"

#include <QQuickWindow>

namespace shell {
class Rail;
}
namespace attachment_cache {
class AttachmentCache;
}

namespace settings {

struct SectionArgs {
    std::shared_ptr<sdk::ApiClient> api;   // the session's client
    std::optional<sdk::Project> project;   // the view's project, copied into project sections
    QPointer<QQuickWindow> window;
    // The application section's: the rail, its sign-out, the attachment cache, the origin shown.
    shell::Rail* rail = nullptr;
    std::function<void()> sign_out;
    attachment_cache::AttachmentCache* cache = nullptr;
    std::string server;
    // What the shell does once a project is deleted (its list again, then the dashboard): run
    // when the deletion is answered after the settings page has gone.
    std::function<void()> project_gone;
};

struct SectionSlot {
    QObject* entity = nullptr;  // owned by `parent`
    QUrl view;
};

SectionSlot make_section(SettingsSection section, const SectionArgs& args, QObject* parent);

}  // namespace settings
