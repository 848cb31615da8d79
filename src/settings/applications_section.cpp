/*
 * Shows the applications installed in a project and lets one be revoked after a confirmation. A
 * load keeps the service's records in applications_, and refresh_rows turns them into translated
 * rows; a language change repeats only that second step, without a request. A revoke goes from the
 * confirmation dialog through send_revoke to apply_revoke, which loads again whatever the outcome.
 * Each load takes a new load_generation_, so a slow older answer cannot overwrite a newer list.
 */
#include "settings/applications_section.h"

#include <QPointer>
#include <QQuickItem>

#include "bridge.h"
#include "i18n.h"
#include "i18n_qml.h"
#include "sdk/api/project_applications.h"
#include "task/page_openers.h"
#include "view_failure.h"

namespace settings {

namespace project_applications {

QString status_label(const std::string& status) {
    return QString::fromStdString(i18n::translate("project_applications.status." + status));
}

QStringList scope_labels(const std::vector<std::string>& scopes) {
    QStringList out;
    out.reserve(qsizetype(scopes.size()));
    for (const auto& scope : scopes)
        out.append(QString::fromStdString(i18n::translate("project_applications.scopes." + scope)));
    return out;
}

QString scopes_line(const std::vector<std::string>& scopes) {
    return scope_labels(scopes).join(QStringLiteral(" \u00b7 "));
}

}  // namespace project_applications

namespace {

kit::RecordRoles<ApplicationRow> application_roles() {
    return {kit::role("application_id", &ApplicationRow::id), kit::role("name", &ApplicationRow::name),
            kit::role("status", &ApplicationRow::status),     kit::role("available", &ApplicationRow::available),
            kit::role("availability", &ApplicationRow::availability),
            kit::role("scopes", &ApplicationRow::scopes)};
}

// Not tied to the section's life: the service carries the revoke out whatever the page does; its
// answer only reaches a section that is still there.
QCoro::Task<> send_revoke(QPointer<ApplicationsSection> section, std::shared_ptr<sdk::ApiClient> api,
                          std::string project, std::string id) {
    // The client, project and id are moved into the request, so it borrows nothing from the
    // section while it runs.
    auto pending = bridge::spawn_network(&sdk::project_applications::revoke, std::move(api), std::move(project),
                                         std::move(id));
    auto result = co_await std::move(pending);
    // The section can be destroyed during the wait, so this test has to come after the co_await; a
    // test made earlier would prove nothing by now.
    if (!bridge::alive(section)) co_return;
    section->apply_revoke(std::move(result));
}

}  // namespace

ApplicationsSection::ApplicationsSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)), rows_(application_roles()) {
    // The labels follow the language.
    connect(i18n::I18n::instance(), &i18n::I18n::changed, this, &ApplicationsSection::refresh_rows);
    load();
}

ApplicationsSection::~ApplicationsSection() = default;

void ApplicationsSection::load() {
    if (!api_) return;
    // With two loads under way holding 1 and 2, load_generation_ is 2, so answer 1 fails the
    // comparison below and is dropped, even when it comes last or is an error.
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::project_applications::list(api, project); },
        [generation](ApplicationsSection& self, sdk::Result<std::vector<sdk::ProjectApplicationsListResult>> result) {
            if (generation == self.load_generation_) self.apply_load(std::move(result));
        });
}

void ApplicationsSection::apply_load(sdk::Result<std::vector<sdk::ProjectApplicationsListResult>> result) {
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the project's applications")});
        // A list already shown stays as it was.
        if (!load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
        // Emitted here because a failure does not pass through refresh_rows, which does the
        // emitting on the success path.
        Q_EMIT changed();
        return;
    }
    applications_ = std::move(result.value());
    // Set before refresh_rows, whose closing changed() then announces the new state, count and
    // rows together.
    load_ = kit::LoadState::done();
    refresh_rows();
}

void ApplicationsSection::confirm_revoke(QQuickItem* over, const QString& id) {
    // The dialog's callback may run after the section is destroyed, so it holds a QPointer, which
    // turns null then, instead of a bare this.
    QPointer<ApplicationsSection> self(this);
    page_openers::open_confirmation(over, page_openers::revoke_application(id.toStdString()),
                                    [self](const std::string& subject) {
                                        if (self) self->revoke(subject);
                                    });
}

void ApplicationsSection::revoke(std::string id) {
    if (!api_) return;
    // The returned task can be dropped: a QCoro coroutine starts at the call and runs on without
    // its task object.
    send_revoke(this, api_, project_, std::move(id));
}

void ApplicationsSection::apply_revoke(sdk::Result<void> result) {
    if (!result) {
        // The error's own text, untranslated.
        view_failure::handle(result.error(), {.report = view_failure::Report::api("revoke an application"),
                                              .toast = view_failure::Toast::display_text()});
    }
    // Either way the service says what holds now.
    load();
}

// Rebuilds the whole row list from applications_, which holds untranslated records so that labels
// can be made again in another language. Before any list has arrived the rows are simply emptied,
// and changed() is still emitted.
void ApplicationsSection::refresh_rows() {
    std::vector<ApplicationRow> rows;
    if (applications_) {
        rows.reserve(applications_->size());
        const QString enabled = QString::fromStdString(i18n::translate("project_applications.available"));
        const QString disabled = QString::fromStdString(i18n::translate("project_applications.unavailable"));
        for (const auto& app : *applications_)
            rows.push_back({.id = app.id,
                            .name = app.name,
                            .status = project_applications::status_label(app.status),
                            .available = app.available,
                            .availability = app.available ? enabled : disabled,
                            .scopes = project_applications::scopes_line(app.scopes)});
    }
    rows_.replace(std::move(rows));
    Q_EMIT changed();
}

}  // namespace settings
