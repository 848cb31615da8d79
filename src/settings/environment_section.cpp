/*
 * Keeps an editable copy of a project's environment record and two list models derived from it,
 * and sends edits to the service. Load and save answers meet in show(), which merges the record
 * into the inputs, refreshes the keys and refills both models. Inputs, last given values and
 * loaded record are kept apart so that typing can be told from what the service sent. Writes run
 * in free coroutines that return to the section only while it is alive. A grant changes the loaded
 * record before it is sent, and a failed one is followed by a new load.
 */
#include "settings/environment_section.h"

#include <QPointer>

#include <algorithm>
#include <unordered_set>

#include "bridge.h"
#include "i18n.h"
#include "sdk/api/project_environment.h"
#include "settings/project_environment.h"
#include "view_failure.h"
#include "view_notice.h"

namespace settings {

namespace {

kit::RecordRoles<EnvRequestRow> request_roles() {
    return {kit::role("request_id", &EnvRequestRow::id), kit::role("agent", &EnvRequestRow::agent),
            kit::role("text", &EnvRequestRow::text), kit::role("reason", &EnvRequestRow::reason)};
}

kit::RecordRoles<EnvKeyRow> key_roles() {
    return {kit::role("row_id", &EnvKeyRow::id),     kit::role("agent_id", &EnvKeyRow::agent_id),
            kit::role("label", &EnvKeyRow::label),   kit::role("keys", &EnvKeyRow::keys),
            kit::role("ticked", &EnvKeyRow::ticked), kit::role("first", &EnvKeyRow::first)};
}

EnvInputs inputs_of(const sdk::ProjectEnvironmentGetResultEnvironment& environment) {
    return {QString::fromStdString(environment.path), QString::fromStdString(environment.content),
            environment.shared_with_all_agents};
}

// The writes run to their end when the section goes meanwhile (a save is not cut off half way);
// only their answers are dropped then.
QCoro::Task<> send_save(QPointer<EnvironmentSection> section, std::shared_ptr<sdk::ApiClient> api, std::string project,
                        sdk::UpdateEnvironmentRequest body, EnvInputs sent) {
    auto pending = bridge::spawn_network(&sdk::project_environment::update, std::move(api), std::move(project),
                                         std::move(body));
    auto result = co_await std::move(pending);
    if (!bridge::alive(section)) co_return;
    section->apply_save(std::move(result), std::move(sent));
}

QCoro::Task<> send_grant(QPointer<EnvironmentSection> section, std::shared_ptr<sdk::ApiClient> api, std::string project,
                         std::string agent, std::vector<std::string> keys) {
    auto pending = bridge::spawn_network(&sdk::project_environment::update_agent_keys, std::move(api),
                                         std::move(project), std::move(agent), std::move(keys));
    auto result = co_await std::move(pending);
    if (!bridge::alive(section)) co_return;
    // The service's list is not taken: the boxes already show the list sent.
    if (result) co_return;
    view_failure::handle(result.error(), {.report = view_failure::Report::api("grant an agent's keys")});
    // grant_keys() wrote the list into the record ahead of the answer; the reload puts the
    // service's list back, so the boxes stop showing a refused grant.
    section->load();
}

QCoro::Task<> send_answer(QPointer<EnvironmentSection> section, std::shared_ptr<sdk::ApiClient> api,
                          std::string project, std::string request, bool approve) {
    auto pending = bridge::spawn_network(&sdk::project_environment::answer_request, std::move(api), std::move(project),
                                         std::move(request), approve);
    auto result = co_await std::move(pending);
    if (!bridge::alive(section)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("answer an agent's request"),
                                              .toast = view_failure::Toast::display_text()});
    }
    // Runs after a failure as well as a success. The answer's value isn't used, so requests, keys
    // and file text all come from a fresh record.
    section->load();
}

}  // namespace

EnvironmentSection::EnvironmentSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)), requests_(request_roles()),
      key_rows_(key_roles()) {
    load();
}

EnvironmentSection::~EnvironmentSection() = default;

// Reads the box as it stands in the input, not the saved record, so the card hides or returns
// before any save.
bool EnvironmentSection::keys_shown() const {
    return loaded_ && !loaded_->agents.empty() && !keys_.empty() && !inputs_.share_all;
}

void EnvironmentSection::set_share_all(bool on) {
    if (inputs_.share_all == on) return;
    inputs_.share_all = on;
    Q_EMIT inputs_changed();
    // keys_shown depends on the box but is announced by changed(), so inputs_changed() alone would
    // leave the keys card as it was.
    Q_EMIT changed();
}

void EnvironmentSection::set_path_text(const QString& text) {
    if (inputs_.path == text) return;
    inputs_.path = text;
    Q_EMIT inputs_changed();
}

void EnvironmentSection::set_content_text(const QString& text) {
    if (inputs_.content == text) return;
    inputs_.content = text;
    Q_EMIT inputs_changed();
}

void EnvironmentSection::load() {
    if (!api_) return;
    // The answer is applied only if its number is still the newest. With loads 1 and 2 under way,
    // answer 1 is dropped whether it comes first or last, and so is its failure.
    const std::uint64_t generation = ++load_generation_;
    // A record already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::project_environment::get(api, project); },
        [generation](EnvironmentSection& self, sdk::Result<sdk::ProjectEnvironmentGetResult> result) {
            if (generation == self.load_generation_) self.apply_load(std::move(result));
        });
}

// Emits changed() for its callers too, so they must set the load state or lower the save count
// before calling it.
void EnvironmentSection::report_failure(const sdk::Error& error, const char* action) {
    view_failure::handle(error, {.report = view_failure::Report::api(action), .toast = view_failure::Toast::own_words()});
    Q_EMIT changed();
}

void EnvironmentSection::apply_load(sdk::Result<sdk::ProjectEnvironmentGetResult> result) {
    if (!result) {
        if (!load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
        report_failure(result.error(), "load the project's environment");
        return;
    }
    show(std::move(result.value()), std::nullopt);
}

void EnvironmentSection::save() {
    if (!api_) return;
    sdk::UpdateEnvironmentRequest body;
    body.path = inputs_.path.trimmed().toStdString();
    body.shared_with_all_agents = inputs_.share_all;
    body.content = inputs_.content.toStdString();
    // A count, not a flag: a second save may start before the first is answered, and saving must
    // stay true until both are.
    ++saves_in_flight_;
    Q_EMIT changed();
    // The inputs go along untrimmed because show() compares them with the fields. With " .env"
    // typed, the body says ".env" but `sent` keeps the space, so the field still matches and takes
    // the service's path.
    send_save(this, api_, project_, std::move(body), inputs_);
}

void EnvironmentSection::apply_save(sdk::Result<sdk::ProjectEnvironmentGetResult> result, EnvInputs sent) {
    saves_in_flight_ = std::max(0, saves_in_flight_ - 1);
    if (!result) {
        // The typed texts stay as they are.
        report_failure(result.error(), "save the project's environment");
        return;
    }
    view_notice::show_for(view_notice::Kind::Success, QString::fromStdString(i18n::translate("settings.saved")));
    show(std::move(result.value()), sent);
}

void EnvironmentSection::show(sdk::ProjectEnvironmentGetResult record, const std::optional<EnvInputs>& sent) {
    const EnvInputs next = inputs_of(record.environment);
    const bool first = !loaded_;
    // An input is the service's while it holds what the service gave last (or what this save
    // sent); once typed into, it is the user's until saved.
    const auto untouched = [&](const auto& now, const auto& given, const auto& sent_value) {
        return first || now == given || (sent && now == sent_value);
    };
    const EnvInputs before = inputs_;
    // Say the service gave "A=1", the user typed "A=2" and saved, and the answer holds "A=2" plus
    // a newline. An input still at "A=2" equals `sent` and takes the answer; one typed on to "A=3"
    // matches neither value and stays. The defaults passed when `sent` is empty are not compared.
    if (untouched(inputs_.path, given_.path, sent ? sent->path : QString())) inputs_.path = next.path;
    if (untouched(inputs_.content, given_.content, sent ? sent->content : QString())) inputs_.content = next.content;
    if (untouched(inputs_.share_all, given_.share_all, sent ? sent->share_all : false)) inputs_.share_all = next.share_all;
    // Moves on even for an input that kept its typed text, so it must come after the three
    // comparisons with the old values.
    given_ = next;

    // Needs the old record, so it runs before loaded_ is overwritten; `first` keeps an empty
    // loaded_ from being read.
    if (first || record.environment.content != loaded_->environment.content)
        keys_ = project_environment::file_keys(record.environment.content);
    loaded_ = std::move(record);
    load_ = kit::LoadState::done();

    std::vector<EnvRequestRow> requests;
    requests.reserve(loaded_->requests.size());
    for (const auto& request : loaded_->requests)
        requests.push_back({request.id, request.agent, project_environment::request_text(request), request.reason});
    requests_.replace(std::move(requests));
    rebuild_key_rows();

    if (before.path != inputs_.path || before.content != inputs_.content || before.share_all != inputs_.share_all)
        Q_EMIT inputs_changed();
    Q_EMIT changed();
}

void EnvironmentSection::rebuild_key_rows() {
    std::vector<EnvKeyRow> rows;
    if (loaded_ && !keys_.empty()) {
        // One head row for each agent plus its runs, rounded up: 25 keys give (25 + 11) / 12 = 3
        // runs, so 4 rows an agent, the last run holding one key.
        rows.reserve(loaded_->agents.size() * (1 + (keys_.size() + keys_per_row - 1) / keys_per_row));
        for (std::size_t a = 0; a < loaded_->agents.size(); ++a) {
            const auto& agent = loaded_->agents[a];
            // Ids join the agent's index with "agent" or the run's number, such as "1:agent" and
            // "1:0", so rows of different agents stay distinct.
            const std::string prefix = std::to_string(a) + ":";
            rows.push_back({.id = prefix + "agent",
                            .agent_id = agent.id,
                            .label = project_environment::agent_label(agent),
                            .keys = {},
                            .ticked = {},
                            .first = a == 0});
            const std::unordered_set<std::string> granted(agent.env_keys.begin(), agent.env_keys.end());
            for (std::size_t at = 0; at < keys_.size(); at += keys_per_row) {
                EnvKeyRow row{.id = prefix + std::to_string(at / keys_per_row), .agent_id = agent.id};
                const std::size_t end = std::min(keys_.size(), at + keys_per_row);
                row.keys.assign(keys_.begin() + std::ptrdiff_t(at), keys_.begin() + std::ptrdiff_t(end));
                // Ticked keys follow the file's order. A granted key that the file doesn't hold
                // gets no box, but stays in the agent's list in the record.
                for (const auto& key : row.keys)
                    if (granted.contains(key)) row.ticked.push_back(key);
                rows.push_back(std::move(row));
            }
        }
    }
    key_rows_.replace(std::move(rows));
}

void EnvironmentSection::toggle_key(const QString& agent_id, const QString& key, bool ticked) {
    if (!loaded_) return;
    const std::string id = agent_id.toStdString();
    const auto agent = std::find_if(loaded_->agents.begin(), loaded_->agents.end(),
                                    [&](const auto& a) { return a.id == id; });
    if (agent == loaded_->agents.end()) return;
    // Starts from the record's list, which grant_keys() has already changed for earlier clicks, so
    // a second box ticked before the first answer builds on the first.
    grant_keys(id, project_environment::toggled_keys(agent->env_keys, key.toStdString(), ticked));
}

void EnvironmentSection::grant_keys(const std::string& agent_id, std::vector<std::string> keys) {
    if (loaded_) {
        const auto agent = std::find_if(loaded_->agents.begin(), loaded_->agents.end(),
                                        [&](const auto& a) { return a.id == agent_id; });
        if (agent != loaded_->agents.end()) {
            // Copied, as the list is still to be sent. For an agent missing from the record
            // nothing is shown, yet the list is sent.
            agent->env_keys = keys;
            rebuild_key_rows();
            Q_EMIT changed();
        }
    }
    if (!api_) return;
    send_grant(this, api_, project_, agent_id, std::move(keys));
}

void EnvironmentSection::answer_request(const QString& request_id, bool approve) {
    if (!api_) return;
    send_answer(this, api_, project_, request_id.toStdString(), approve);
}

}  // namespace settings
