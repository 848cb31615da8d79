#pragma once

// The display section of a project's settings: whether task cards show the first lines of the
// description. Starts from the project record (no load); each click is applied at once, emitted
// and saved on its own; a failed save puts back the negation of the value it sent and emits that.
//
//   auto* section = new settings::DisplaySection(api, project);
//   connect(section, &DisplaySection::value_changed, view, &SettingsView::on_display_event);
//   section->set_show_descriptions(true);   // PATCH /p/{slug}/preferences {"show_task_descriptions":true}

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "sdk/result.h"

namespace settings {

class DisplaySection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(bool show_task_descriptions READ show_task_descriptions NOTIFY value_changed)

public:
    DisplaySection(std::shared_ptr<sdk::ApiClient> api, const sdk::Project& project, QObject* parent = nullptr);
    ~DisplaySection() override;

    const std::string& project() const { return project_; }
    bool show_task_descriptions() const { return show_; }

    // A click on the switch: applied, emitted, then saved.
    Q_INVOKABLE void set_show_descriptions(bool value);
    // After a failed save of `sent`: shows and emits its negation.
    void revert(bool sent);

Q_SIGNALS:
    void value_changed(bool show_descriptions);

private:
    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    bool show_ = false;
};

}  // namespace settings
