#pragma once

// The notifications page of a project's settings: which of this project's events notify the
// signed-in user. The project either follows the user's general choice or has its own; every
// change is shown at once and sent at once (PATCH /p/{project}/preferences with
// {"notification_events": [...]} or, to follow the general choice again, null).
//
//   auto* section = new settings::ProjectNotificationsSection(api, "core");   // loads
//   section->toggle_event(rendered_events, "assigned", true);
//   section->reset();
//
// A failed save restores the record it replaced, unless a later save has started since: then
// the record on screen is not that save's to undo, and the section loads the service's record.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api_client.h"
#include "sdk/models/project_settings.h"
#include "sdk/result.h"

namespace settings {

// The events of a project that can get a check box, in the order shown.
const std::vector<std::string>& project_events();

// The list a box click makes from the list the box was drawn with: every entry equal to `name`
// taken out (the others, known or not, kept in order), and `name` appended when checked.
std::vector<std::string> toggled_events(const std::vector<std::string>& from, const std::string& name, bool checked);

// The save body: {"notification_events": [...]} or, without a list, {"notification_events": null}.
nlohmann::ordered_json project_events_body(const std::optional<std::vector<std::string>>& events);

// A project event box.
struct ProjectEventRow {
    std::string id;
    bool checked = false;
    bool operator==(const ProjectEventRow&) const = default;
};

class ProjectNotificationsSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // Failed only while no record came: a later failed load keeps the record shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool customized READ customized NOTIFY changed)
    // The events list the boxes are drawn with.
    Q_PROPERTY(QStringList events READ events_list NOTIFY changed)
    // Rows: event_id, checked.
    Q_PROPERTY(QObject* rows READ rows_object CONSTANT)

public:
    ProjectNotificationsSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);
    ~ProjectNotificationsSection() override;

    kit::LoadState load_state() const { return load_; }
    bool customized() const { return preferences_ && preferences_->customized; }
    QStringList events_list() const;
    QObject* rows_object() { return &rows_; }
    const std::vector<ProjectEventRow>& event_rows() const { return rows_.records(); }
    const std::optional<sdk::ProjectPreferencesGetResult>& preferences() const { return preferences_; }

    // A box click, with the events list the box was drawn with.
    Q_INVOKABLE void toggle_event(const QStringList& rendered, const QString& name, bool checked);
    // Back to the general choice.
    Q_INVOKABLE void reset();
    // Shows the change at once and sends it; nothing while nothing is loaded. Without a list:
    // follow the general choice.
    void save(std::optional<std::vector<std::string>> events);

    // GET /p/{project}/preferences.
    void load();
    void apply_load(sdk::Result<sdk::ProjectPreferencesGetResult> result);
    // The answer of the save numbered `save`, which replaced `snapshot`.
    void apply_save(std::uint64_t save, sdk::ProjectPreferencesGetResult snapshot,
                    sdk::Result<sdk::ProjectPreferencesGetResult> result);

Q_SIGNALS:
    void changed();

private:
    void show(sdk::ProjectPreferencesGetResult preferences);

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<sdk::ProjectPreferencesGetResult> preferences_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    std::uint64_t saves_ = 0;  // saves started
    std::uint64_t unanswered_ = 0;  // saves and loads sent and not answered yet
    // The last save started while no other request was unanswered: its snapshot is what the
    // service holds. Any later one's snapshot may hold a change the service refused, or be
    // replaced by a load's answer.
    std::uint64_t trusted_save_ = 0;
    kit::RecordListModel<ProjectEventRow> rows_;
};

}  // namespace settings
