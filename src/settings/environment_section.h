#pragma once

// The environment page of a project's settings: the project's .env file (its path in the
// repository, whether every agent gets all of it, its text), the keys of the file each agent may
// read, and the agents' open requests (for keys, or for a change of the file).
//
//   auto* section = new settings::EnvironmentSection(api, "core");   // GET /p/core/environment
//   section->setProperty("content_text", "A=1\n");
//   section->save();                          // PUT {"path":…,"shared_with_all_agents":…,"content":…}
//   section->toggle_key("agent-1", "A", true); // PUT /p/core/environment/agents/agent-1 {"env_keys":[…]}
//   section->answer_request("r1", true);      // POST …/requests/r1/approve, then a reload
//
// The keys offered are those of the file as last loaded or saved, not of the text being edited.
// A box shows its new state at once and the whole list of the agent is sent; a refused grant
// reloads. The "whole file" box stays local until Save. A load or a save answer replaces an
// input (and the box) only while it still holds what the service last gave, or what this save
// sent: text typed meanwhile survives a reload.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api_client.h"
#include "sdk/models/environment.h"
#include "sdk/result.h"

namespace settings {

// A request card: the agent, the line after it and the reason when there is one.
struct EnvRequestRow {
    std::string id;
    std::string agent;
    std::string text;
    std::optional<std::string> reason;
    bool operator==(const EnvRequestRow&) const = default;
};

// A row of the agents' keys card: an agent's label, or a run of the boxes of one agent (the rows
// are made as they scroll into view, so a long file makes many short rows). `ticked` holds the
// keys of the run that the agent's list holds.
struct EnvKeyRow {
    std::string id;
    std::string agent_id;
    std::string label;  // the agent's label on its head row, else empty
    std::vector<std::string> keys;
    std::vector<std::string> ticked;
    bool first = false;  // the head row of the first agent
    bool operator==(const EnvKeyRow&) const = default;
};

// What the inputs hold: the path and content as typed and the "whole file" box.
struct EnvInputs {
    QString path;
    QString content;
    bool share_all = false;
};

class EnvironmentSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // Failed only while no record came: a later failed load keeps the record shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool share_all READ share_all WRITE set_share_all NOTIFY inputs_changed)
    Q_PROPERTY(QString path_text READ path_text WRITE set_path_text NOTIFY inputs_changed)
    Q_PROPERTY(QString content_text READ content_text WRITE set_content_text NOTIFY inputs_changed)
    // Whether the agents' keys card is shown: agents, keys in the loaded file, and not shared.
    Q_PROPERTY(bool keys_shown READ keys_shown NOTIFY changed)
    Q_PROPERTY(bool has_requests READ has_requests NOTIFY changed)
    // Rows: request_id, agent, text, reason (undefined without one).
    Q_PROPERTY(QObject* requests READ requests_object CONSTANT)
    // Rows: row_id, agent_id, label, keys, ticked, first.
    Q_PROPERTY(QObject* key_rows READ key_rows_object CONSTANT)

public:
    // Boxes in one row of the keys card.
    static constexpr std::size_t keys_per_row = 12;

    EnvironmentSection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);
    ~EnvironmentSection() override;

    kit::LoadState load_state() const { return load_; }
    bool saving() const { return saves_in_flight_ > 0; }
    bool share_all() const { return inputs_.share_all; }
    QString path_text() const { return inputs_.path; }
    QString content_text() const { return inputs_.content; }
    bool keys_shown() const;
    bool has_requests() const { return loaded_ && !loaded_->requests.empty(); }
    QObject* requests_object() { return &requests_; }
    QObject* key_rows_object() { return &key_rows_; }
    const std::vector<EnvKeyRow>& key_rows() const { return key_rows_.records(); }
    const std::vector<EnvRequestRow>& request_rows() const { return requests_.records(); }
    const std::optional<sdk::ProjectEnvironmentGetResult>& record() const { return loaded_; }
    // The keys the card offers: those of the loaded file.
    const std::vector<std::string>& offered_keys() const { return keys_; }

    void set_share_all(bool on);
    void set_path_text(const QString& text);
    void set_content_text(const QString& text);

    // The Save button.
    Q_INVOKABLE void save();
    // A key box of an agent, with the state asked for.
    Q_INVOKABLE void toggle_key(const QString& agent_id, const QString& key, bool ticked);
    // Shows the list as the agent's at once and sends it.
    void grant_keys(const std::string& agent_id, std::vector<std::string> keys);
    // A request's Apply (approve) or Decline button.
    Q_INVOKABLE void answer_request(const QString& request_id, bool approve);

    // GET /p/{project}/environment.
    void load();
    // A load's answer.
    void apply_load(sdk::Result<sdk::ProjectEnvironmentGetResult> result);
    // A save's answer; `sent` is what the inputs held when it was sent.
    void apply_save(sdk::Result<sdk::ProjectEnvironmentGetResult> result, EnvInputs sent);

Q_SIGNALS:
    void changed();
    void inputs_changed();

private:
    // Takes the record; each input (and the box) that still holds what the service gave last, or
    // what `sent` says, gets the record's value.
    void show(sdk::ProjectEnvironmentGetResult record, const std::optional<EnvInputs>& sent);
    void rebuild_key_rows();
    // Reports the failure and shows the service's words, else the error as it reads.
    void report_failure(const sdk::Error& error, const char* action);

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<sdk::ProjectEnvironmentGetResult> loaded_;
    std::vector<std::string> keys_;  // file_keys of the loaded content
    EnvInputs inputs_;
    EnvInputs given_;  // what the service gave last, as the inputs would hold it
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    int saves_in_flight_ = 0;
    kit::RecordListModel<EnvRequestRow> requests_;
    kit::RecordListModel<EnvKeyRow> key_rows_;
};

}  // namespace settings
