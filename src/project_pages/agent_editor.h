#pragma once

// The editor of one project agent (the dialog of the agents page): colour, name, username, AI
// connection, model, effort, actions per task and instructions. It starts from the agent's JSON
// object as the agents list sent it, loads the options (the user's AI connections and the colour
// palette) once, and saves with one PATCH of the agent; a successful save raises saved(), and the
// page that opened it closes the dialog and reloads.
//
//   auto* editor = new project_pages::AgentEditor(api, "atlas", agent_object);
//   editor->choose_connection("c-2");   // the model stays only when the connection offers it
//   editor->save();                     // PATCH /p/atlas/agents/{id}; saved() or `error`
//
// Connections are JSON objects read by pointer: the agent's own connection (which may carry
// "is_mine" and another member's "owner_name") and the options' connections written back as
// objects.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dropdown.h"
#include "sdk/json.h"
#include "sdk/models/project_agents.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

namespace agent_editor {

// One entry of a menu: its value, its label and whether it is the current one.
template <class V>
struct Choice {
    V value;
    std::string label;
    bool selected = false;
    bool operator==(const Choice&) const = default;
};
using TextChoice = Choice<std::optional<std::string>>;
using CountChoice = Choice<std::optional<std::int64_t>>;

// The editor's first connections: the agent's "connection" alone when it is an object.
std::vector<sdk::Json> initial_connections(const sdk::Json* connection);
// The options' connections as JSON objects, in order.
std::vector<sdk::Json> collect_ai_connections(const std::vector<sdk::AiConnection>& connections);
// Removes from `list` every entry whose "id" equals (as JSON values) the "id" of an entry of
// `fresh`; an entry that is not an object or has no "id" counts as having null. The rest keep
// their order; the caller appends `fresh`.
void merge_connections(std::vector<sdk::Json>& list, const std::vector<sdk::Json>& fresh);
// The label of a connection: provider label, title (name, else hint, else base URL) and, for
// another member's connection ("is_mine" false), its owner; the non-empty ones joined by " · ".
std::string connection_label(const sdk::Json& connection);
// One entry per connection: value its "/id" ("" without one), marked when it equals `chosen`.
std::vector<TextChoice> connection_items(const std::vector<sdk::Json>& connections, const std::string& chosen);

// The texts of a connection's "models" array, in order; none without an array.
std::vector<std::string> model_names(const sdk::Json* models);
// The editor's model when it is not empty and not among `models` (ignoring ASCII case).
std::optional<std::string> extra_model(const std::vector<std::string>& models, const std::string& model);
std::vector<std::string> with_extra_model(std::vector<std::string> models, const std::optional<std::string>& extra);
// The optional first entry, then one per model name (marked when equal to `model` exactly).
std::vector<TextChoice> model_items(std::optional<TextChoice> first, const std::vector<std::string>& models,
                                    const std::optional<std::string>& model);

// The effort levels: default, low, (medium only when it is the current one), high, xhigh, max.
std::vector<TextChoice> effort_items(const std::optional<std::string>& effort);

// The preset counts 20, 50 and 100, then the current limit when set.
std::vector<std::int64_t> turn_counts(const std::optional<std::int64_t>& max_turns);
// Ascending, without repeats.
std::vector<std::int64_t> sorted_counts(std::vector<std::int64_t> counts);
// "As many as the server allows" first, then one entry per count.
std::vector<CountChoice> turns_items(const std::vector<std::int64_t>& counts, const std::optional<std::int64_t>& max_turns);

// The agent's colour when it is not empty and the palette has no equal text (ignoring ASCII case).
std::optional<std::string> extra_color(const std::vector<std::string>& palette, const std::string& color);
std::vector<std::string> color_list(const std::vector<std::string>& palette, const std::optional<std::string>& extra);

// The agent's "max_turns" when it is a JSON integer that fits 64 signed bits.
std::optional<std::int64_t> read_max_turns(const sdk::Json& agent);

// Text without Unicode white space at either end.
std::string trim(const std::string& text);

// What the save sends, from the editor's state.
struct SaveInputs {
    std::string name;          // the inputs' texts as typed
    std::string username;
    std::string model_text;
    std::string instructions;
    std::string color;
    std::string ai_connection_id;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<std::int64_t> max_turns;
    bool allows_custom_model = false;  // of the chosen connection
    bool supports_effort = false;
};
sdk::SaveAgentRequest save_request(const SaveInputs& inputs);

}  // namespace agent_editor

class AgentEditor final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the agents page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name_text READ name_text NOTIFY changed)
    Q_PROPERTY(QString username_text READ username_text NOTIFY changed)
    Q_PROPERTY(QString model_text READ model_text NOTIFY changed)
    Q_PROPERTY(QString instructions_text READ instructions_text NOTIFY changed)
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
    Q_PROPERTY(QString connection_label READ chosen_label NOTIFY changed)
    Q_PROPERTY(bool custom_model READ custom_model NOTIFY changed)
    Q_PROPERTY(bool shows_effort READ shows_effort NOTIFY changed)
    Q_PROPERTY(QString model_label READ model_label NOTIFY changed)
    Q_PROPERTY(QString effort_label READ effort_label NOTIFY changed)
    Q_PROPERTY(QString turns_label READ turns_label NOTIFY changed)
    Q_PROPERTY(QString error READ error_text NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool can_save READ can_save NOTIFY changed)
    Q_PROPERTY(dropdown::MenuBuilder* connection_menu READ connection_menu CONSTANT)
    Q_PROPERTY(dropdown::MenuBuilder* model_menu READ model_menu CONSTANT)
    Q_PROPERTY(dropdown::MenuBuilder* effort_menu READ effort_menu CONSTANT)
    Q_PROPERTY(dropdown::MenuBuilder* turns_menu READ turns_menu CONSTANT)

public:
    // Builds the editor from a copy of the agent's object and starts loading the options.
    AgentEditor(std::shared_ptr<sdk::ApiClient> api, std::string project, sdk::Json agent, QObject* parent = nullptr);

    QString title() const { return title_; }
    QString name_text() const { return QString::fromStdString(name_); }
    QString username_text() const { return QString::fromStdString(username_); }
    QString model_text() const { return QString::fromStdString(model_text_); }
    QString instructions_text() const { return QString::fromStdString(instructions_); }
    // The palette drawn: {color, fill (invalid when not a colour), selected, dark_check}.
    QVariantList swatches() const;
    QString chosen_label() const;
    bool custom_model() const;
    bool shows_effort() const;
    QString model_label() const;
    QString effort_label() const;
    QString turns_label() const;
    QString error_text() const { return QString::fromStdString(error_.value_or("")); }
    bool saving() const { return saving_; }
    bool can_save() const;

    dropdown::MenuBuilder* connection_menu() const { return connection_menu_; }
    dropdown::MenuBuilder* model_menu() const { return model_menu_; }
    dropdown::MenuBuilder* effort_menu() const { return effort_menu_; }
    dropdown::MenuBuilder* turns_menu() const { return turns_menu_; }

    // The state, for tests and the menus.
    const std::string& agent_id() const { return agent_id_; }
    const std::string& color() const { return color_; }
    const std::vector<std::string>& colors() const { return colors_; }
    const std::vector<sdk::Json>& connections() const { return connections_; }
    const std::string& ai_connection_id() const { return ai_connection_id_; }
    const std::optional<std::string>& model() const { return model_; }
    const std::optional<std::string>& effort() const { return effort_; }
    const std::optional<std::int64_t>& max_turns() const { return max_turns_; }
    const std::optional<std::string>& error() const { return error_; }
    // The chosen connection: the first whose "/id" is the chosen id; nullptr when none is.
    const sdk::Json* chosen() const;
    // What the menus offer now.
    std::vector<agent_editor::TextChoice> connection_choices() const;
    std::vector<agent_editor::TextChoice> model_choices() const;
    std::vector<agent_editor::TextChoice> effort_choices() const;
    std::vector<agent_editor::CountChoice> turns_choices() const;
    // The body a save sends now.
    sdk::SaveAgentRequest request() const;

    // The inputs' texts, as the user changes them: each clears the shown error.
    Q_INVOKABLE void set_name(const QString& text);
    Q_INVOKABLE void set_username(const QString& text);
    Q_INVOKABLE void set_model_text(const QString& text);
    Q_INVOKABLE void set_instructions(const QString& text);
    // Picks; none of them touches the error.
    Q_INVOKABLE void choose_color(const QString& color);
    void choose_model(std::optional<std::string> model);
    void choose_effort(std::optional<std::string> effort);
    void choose_turns(std::optional<std::int64_t> max_turns);
    // The connection menu's pick: keeps the model only when the connection offers it or takes a
    // typed one; clears the error.
    Q_INVOKABLE void choose_connection(const QString& id);
    // PATCH /p/{project}/agents/{id}; nothing with a blank name, no connection or while saving.
    Q_INVOKABLE void save();

    // GET /p/{project}/agents/options (the constructor starts it).
    void load_options();
    void apply_options(sdk::ProjectAgentsOptionsResult options);
    void apply_save(const sdk::Error* error);

Q_SIGNALS:
    void changed();
    // A save succeeded.
    void saved();

private:
    void set_text(std::string& field, const QString& text);

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::string agent_id_;
    QString title_;
    std::string agent_color_;   // the agent's own, kept in the palette when the options lack it
    std::string color_;
    std::vector<std::string> colors_;
    std::vector<sdk::Json> connections_;
    std::string ai_connection_id_;
    std::optional<std::string> model_;
    std::optional<std::string> effort_;
    std::optional<std::int64_t> max_turns_;
    std::optional<std::string> error_;
    bool saving_ = false;
    std::string name_;
    std::string username_;
    std::string model_text_;
    std::string instructions_;
    dropdown::MenuBuilder* connection_menu_;
    dropdown::MenuBuilder* model_menu_;
    dropdown::MenuBuilder* effort_menu_;
    dropdown::MenuBuilder* turns_menu_;
};

}  // namespace project_pages
