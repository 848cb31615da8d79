#include "settings/project_notifications_section.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "bridge.h"
#include "sdk/api/path.h"
#include "sdk/api/project_preferences.h"
#include "sdk/record_table.h"
#include "settings/general_section.h"
#include "view_failure.h"

namespace settings {

namespace {

kit::RecordRoles<ProjectEventRow> project_event_roles() {
    return {kit::role("event_id", &ProjectEventRow::id), kit::role("checked", &ProjectEventRow::checked)};
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The PATCH as the section sends it: the typed request cannot carry null, so the body goes as
// it is. Made before the first suspension so that its send is this task's.
QCoro::Task<sdk::Result<sdk::ProjectPreferencesGetResult>> send_events(std::shared_ptr<sdk::ApiClient> api,
                                                                       std::string path, sdk::Json body) {
    auto sending = api->send("PATCH", std::move(path), sdk::QueryList(), std::move(body));
    auto answer = co_await std::move(sending);
    if (!answer) co_return sdk::Result<sdk::ProjectPreferencesGetResult>(answer.error());
    co_return sdk::decode<sdk::ProjectPreferencesGetResult>(*answer);
}

// Runs to its end when the section is gone; its answer is then dropped.
QCoro::Task<> save_events(QPointer<ProjectNotificationsSection> section, std::shared_ptr<sdk::ApiClient> api,
                          std::string path, sdk::Json body, std::uint64_t save,
                          sdk::ProjectPreferencesGetResult snapshot) {
    auto pending = bridge::spawn_network(&send_events, api, std::move(path), std::move(body));
    auto result = co_await std::move(pending);
    if (!bridge::alive(section)) co_return;
    section->apply_save(save, std::move(snapshot), std::move(result));
}

}  // namespace

const std::vector<std::string>& project_events() { return shown_events(); }

std::vector<std::string> toggled_events(const std::vector<std::string>& from, const std::string& name, bool checked) {
    auto out = list_without(from, name);
    if (checked) out.push_back(name);
    return out;
}

nlohmann::ordered_json project_events_body(const std::optional<std::vector<std::string>>& events) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["notification_events"] = events ? nlohmann::ordered_json(*events) : nlohmann::ordered_json(nullptr);
    return body;
}

ProjectNotificationsSection::ProjectNotificationsSection(std::shared_ptr<sdk::ApiClient> api, std::string project,
                                                         QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)), rows_(project_event_roles()) {
    load();
}

ProjectNotificationsSection::~ProjectNotificationsSection() = default;

QStringList ProjectNotificationsSection::events_list() const {
    QStringList out;
    if (preferences_)
        for (const auto& name : preferences_->events) out.append(QString::fromStdString(name));
    return out;
}

void ProjectNotificationsSection::load() {
    if (!api_) return;
    ++unanswered_;
    const std::uint64_t generation = ++load_generation_;
    // A record already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::project_preferences::get(api, project); },
        [generation](ProjectNotificationsSection& self, sdk::Result<sdk::ProjectPreferencesGetResult> result) {
            if (generation == self.load_generation_) {
                self.apply_load(std::move(result));
            } else if (self.unanswered_ > 0) {
                --self.unanswered_;  // answered, though too late to be shown
            }
        });
}

void ProjectNotificationsSection::apply_load(sdk::Result<sdk::ProjectPreferencesGetResult> result) {
    if (unanswered_ > 0) --unanswered_;
    if (!result) {
        view_failure::handle(result.error(),
                             {.report = view_failure::Report::api("load the project notification settings")});
        // A reload after a failed save keeps the record on screen.
        if (!load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
        Q_EMIT changed();
        return;
    }
    show(std::move(result.value()));
}

void ProjectNotificationsSection::toggle_event(const QStringList& rendered, const QString& name, bool checked) {
    std::vector<std::string> from;
    from.reserve(rendered.size());
    for (const auto& entry : rendered) from.push_back(entry.toStdString());
    save(toggled_events(from, name.toStdString(), checked));
}

void ProjectNotificationsSection::reset() { save(std::nullopt); }

void ProjectNotificationsSection::save(std::optional<std::vector<std::string>> events) {
    if (!preferences_) return;
    auto snapshot = *preferences_;
    auto next = *preferences_;
    next.customized = events.has_value();
    next.events = events ? *events : next.default_events;
    auto body = project_events_body(events);
    show(std::move(next));
    if (!api_) return;
    if (unanswered_ == 0) trusted_save_ = saves_ + 1;
    ++unanswered_;
    save_events(this, api_, sdk::api::path("/p/{}/preferences", project_), std::move(body), ++saves_,
                std::move(snapshot));
}

void ProjectNotificationsSection::apply_save(std::uint64_t save, sdk::ProjectPreferencesGetResult snapshot,
                                             sdk::Result<sdk::ProjectPreferencesGetResult> result) {
    if (unanswered_ > 0) --unanswered_;
    if (result) {
        show(std::move(result.value()));
        return;
    }
    view_failure::handle(result.error(), {.report = view_failure::Report::api("save the project notification settings"),
                                          .toast = view_failure::Toast::text("settings.save_failed")});
    // The snapshot is the record this save replaced. It is put back only when it is what the
    // service holds: no later save has shown its own change on top of it since, and no earlier
    // request was unanswered when it was taken (a refused change, a load's answer). Otherwise
    // only the service knows what holds now.
    if (save == saves_ && save == trusted_save_) show(std::move(snapshot));
    else load();
}

void ProjectNotificationsSection::show(sdk::ProjectPreferencesGetResult preferences) {
    preferences_ = std::move(preferences);
    load_ = kit::LoadState::done();
    std::vector<ProjectEventRow> rows;
    for (const auto& name : project_events()) {
        if (!contains(preferences_->event_options, name)) continue;
        rows.push_back({name, contains(preferences_->events, name)});
    }
    rows_.replace(std::move(rows));
    Q_EMIT changed();
}

}  // namespace settings
