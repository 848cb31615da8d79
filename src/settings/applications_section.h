#pragma once

// The applications installed in a project: every installation the service lists, in its order
// (revoked and suspended ones too), with its state and the permissions it holds, and a revoke
// button on each row behind a confirmation. Nothing is installed from here.
//
//   auto* section = new settings::ApplicationsSection(api, "acme");   // GET /p/acme/applications
//   section->confirm_revoke(item, "inst-1");   // the dialog; confirming sends
//                                              // DELETE /p/acme/applications/inst-1, then loads again
//
// A revoke answered after the section has gone is dropped (no toast, no reload); the service
// still carries it out.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api_client.h"
#include "sdk/models/project_settings.h"
#include "sdk/result.h"

class QQuickItem;

namespace settings {

namespace project_applications {

// The text of an installation's state: "project_applications.status.<status>", the key itself
// when no locale has it.
QString status_label(const std::string& status);
// The text of each permission, in list order: "project_applications.scopes.<scope>" (the key
// itself when missing).
QStringList scope_labels(const std::vector<std::string>& scopes);
// The permissions line of a row: the labels joined with " · "; "" without scopes.
QString scopes_line(const std::vector<std::string>& scopes);

}  // namespace project_applications

// One row as drawn: the record's name as it comes, its texts in the current language.
struct ApplicationRow {
    std::string id;
    std::string name;
    QString status;        // the state's label
    bool available = false;
    QString availability;  // "Access enabled" or "Access disabled"
    QString scopes;        // the permissions line
    bool operator==(const ApplicationRow&) const = default;
};

class ApplicationsSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // Ready once a list (possibly empty) arrived; failed only while none did.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Rows: application_id, name, status, available, availability, scopes.
    Q_PROPERTY(QObject* rows READ rows_object CONSTANT)

public:
    ApplicationsSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);
    ~ApplicationsSection() override;

    const std::string& project() const { return project_; }
    kit::LoadState load_state() const { return load_; }
    int count() const { return applications_ ? int(applications_->size()) : 0; }
    QObject* rows_object() { return &rows_; }
    const std::vector<ApplicationRow>& application_rows() const { return rows_.records(); }

    // The revoke button of a row: the confirmation over `over`'s window; confirming revokes
    // that installation while this section lives.
    Q_INVOKABLE void confirm_revoke(QQuickItem* over, const QString& id);
    // DELETE /p/{project}/applications/{id}; then, success or not, loads again.
    void revoke(std::string id);

    // GET /p/{project}/applications; the list on screen stays until the answer.
    void load();
    void apply_load(sdk::Result<std::vector<sdk::ProjectApplicationsListResult>> result);
    void apply_revoke(sdk::Result<void> result);

Q_SIGNALS:
    void changed();

private:
    void refresh_rows();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<std::vector<sdk::ProjectApplicationsListResult>> applications_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    kit::RecordListModel<ApplicationRow> rows_;
};

}  // namespace settings
