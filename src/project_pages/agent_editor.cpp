/*
 * Holds the state of the agent dialog and derives labels, menus and the save request from it. Free
 * functions do the work on plain values, and the editor's methods feed them its fields. The
 * agent's own connection fills the list at first, and the loaded options are merged in later, so
 * the dialog has something to show before they arrive. What the chosen connection allows is looked
 * up afresh from its id on each call instead of being stored. Setters change a field and emit
 * changed(), and a save runs in a coroutine that reports back through apply_save.
 */
#include "project_pages/agent_editor.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <limits>

#include "bridge.h"
#include "color.h"
#include "i18n.h"
#include "project_pages/agents.h"
#include "sdk/api/project_agents.h"
#include "sdk/json_equal.h"
#include "sdk/record_table.h"
#include "view_failure.h"

namespace project_pages {

namespace agent_editor {

namespace {

// Only A to Z are folded; other bytes, those of UTF-8 letters included, must match exactly. So
// "#FF00aa" equals "#ff00AA". The size test comes first because the loop indexes both texts by the
// length of one.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The member `key` of an object when it is a non-empty text.
std::optional<std::string> filled_text(const sdk::Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    auto text = found->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// Takes a pointer so that the result of chosen() can be passed directly: with no connection chosen
// the answer is false. A number 1 or the text "true" is false as well.
bool is_true(const sdk::Json* object, const char* key) {
    if (!object || !object->is_object()) return false;
    const auto found = object->find(key);
    return found != object->end() && found->is_boolean() && found->get<bool>();
}

// The result points into the object passed in, so it is valid only while that object lives and is
// not changed.
const sdk::Json* member(const sdk::Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

// The "id" of a connection as merging compares it: null when it has none.
sdk::Json id_of(const sdk::Json& connection) {
    const sdk::Json* id = member(&connection, "id");
    return id ? *id : sdk::Json(nullptr);
}

// "@" and white space taken off the front, white space off the end.
std::string bare_username(const std::string& text) {
    std::string out = trim(text);
    // Loops because white space can hide further signs: "@ @ann" becomes "@ann" after one pass and
    // "ann" after the second. A text of "@" signs alone is erased whole, which ends the loop with
    // an empty name.
    while (!out.empty() && out.front() == '@') {
        out.erase(0, out.find_first_not_of('@'));
        out = trim(out);
    }
    return out;
}

constexpr std::array<std::int64_t, 3> preset_counts{20, 50, 100};

}  // namespace

std::vector<sdk::Json> initial_connections(const sdk::Json* connection) {
    if (!connection || !connection->is_object()) return {};
    return {*connection};
}

std::vector<sdk::Json> collect_ai_connections(const std::vector<sdk::AiConnection>& connections) {
    std::vector<sdk::Json> out;
    out.reserve(connections.size());
    for (const auto& connection : connections) {
        sdk::Json object = sdk::to_json(connection);
        // Entries that do not turn into an object are dropped here, since the readers look members
        // up by key.
        if (object.is_object()) out.push_back(std::move(object));
    }
    return out;
}

void merge_connections(std::vector<sdk::Json>& list, const std::vector<sdk::Json>& fresh) {
    // The ids are collected once, before the removal, so each entry of the list is compared with
    // ready values. Because a missing id becomes null, one fresh entry without an id removes every
    // listed entry without one.
    std::vector<sdk::Json> fresh_ids;
    fresh_ids.reserve(fresh.size());
    for (const auto& connection : fresh) fresh_ids.push_back(id_of(connection));
    std::erase_if(list, [&](const sdk::Json& connection) {
        const sdk::Json id = id_of(connection);
        return std::any_of(fresh_ids.begin(), fresh_ids.end(), [&](const sdk::Json& other) { return sdk::json_equal(id, other); });
    });
}

std::string connection_label(const sdk::Json& connection) {
    // An empty text counts as missing, so the search moves on: name "" with hint "work key" gives
    // the title "work key".
    auto title = filled_text(connection, "name");
    if (!title) title = filled_text(connection, "hint");
    if (!title) title = filled_text(connection, "base_url");
    std::optional<std::string> owner;
    const sdk::Json* mine = member(&connection, "is_mine");
    // The owner is added only when the flag is present and exactly false. A connection without the
    // flag shows no owner, even if it carries an owner name.
    if (mine && mine->is_boolean() && !mine->get<bool>()) owner = filled_text(connection, "owner_name");
    return agents::join_dot(agents::present_texts(
        std::array<std::optional<std::string>, 3>{filled_text(connection, "provider_label"), title, owner}));
}

std::vector<TextChoice> connection_items(const std::vector<sdk::Json>& connections, const std::string& chosen) {
    std::vector<TextChoice> out;
    out.reserve(connections.size());
    for (const auto& connection : connections) {
        const auto id = agents::text_at(connection, "/id");
        // The mark compares the optional id, not the "" put in its place, so a connection without
        // an id stays unmarked even when nothing is chosen.
        out.push_back({id.value_or(""), connection_label(connection), id == chosen});
    }
    return out;
}

std::vector<std::string> model_names(const sdk::Json* models) {
    std::vector<std::string> out;
    if (!models || !models->is_array()) return out;
    for (const auto& model : *models)
        if (model.is_string()) out.push_back(model.get<std::string>());
    return out;
}

std::optional<std::string> extra_model(const std::vector<std::string>& models, const std::string& model) {
    // An empty model stands for "no model picked", which the default entry already covers.
    if (model.empty()) return std::nullopt;
    for (const auto& listed : models)
        if (equal_ignoring_ascii_case(listed, model)) return std::nullopt;
    return model;
}

std::vector<std::string> with_extra_model(std::vector<std::string> models, const std::optional<std::string>& extra) {
    if (extra) models.push_back(*extra);
    return models;
}

std::vector<TextChoice> model_items(std::optional<TextChoice> first, const std::vector<std::string>& models,
                                    const std::optional<std::string>& model) {
    std::vector<TextChoice> out;
    if (first) out.push_back(std::move(*first));
    // The mark needs an exact match, and an absent model equals no name, so in that case only the
    // first entry can be marked.
    for (const auto& name : models) out.push_back({name, name, model == name});
    return out;
}

std::vector<TextChoice> effort_items(const std::optional<std::string>& effort) {
    // The absent level stands for the default: it compares equal to an agent without an effort,
    // and takes its label from the "default" key.
    static const std::array<std::optional<std::string>, 6> levels{std::nullopt, "low", "medium", "high", "xhigh", "max"};
    std::vector<TextChoice> out;
    for (const auto& level : levels) {
        // Normal is offered only to an agent already set to it.
        if (level == "medium" && effort != "medium") continue;
        out.push_back({level, i18n::translate("agents.efforts." + level.value_or("default")), level == effort});
    }
    return out;
}

std::vector<std::int64_t> turn_counts(const std::optional<std::int64_t>& max_turns) {
    std::vector<std::int64_t> out(preset_counts.begin(), preset_counts.end());
    // The current limit may repeat a preset or be out of order here; sorted_counts settles both. A
    // limit of 30 gives 20, 50, 100, 30 and then 20, 30, 50, 100, while a limit of 50 leaves just
    // the three presets.
    if (max_turns) out.push_back(*max_turns);
    return out;
}

std::vector<std::int64_t> sorted_counts(std::vector<std::int64_t> counts) {
    std::sort(counts.begin(), counts.end());
    // std::unique drops only neighbouring repeats, so the sort has to come first.
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

std::vector<CountChoice> turns_items(const std::vector<std::int64_t>& counts, const std::optional<std::int64_t>& max_turns) {
    std::vector<CountChoice> out;
    // The default is an entry without a value, marked when no limit is set. A set limit is found
    // among the counts because turn_counts added it.
    out.push_back({std::nullopt, i18n::translate("agents.turns_default"), !max_turns});
    for (const auto n : counts)
        out.push_back({n, i18n::translate_with("agents.turns_count", {{"count", std::to_string(n)}}), max_turns == n});
    return out;
}

std::optional<std::string> extra_color(const std::vector<std::string>& palette, const std::string& color) {
    if (color.empty()) return std::nullopt;
    for (const auto& entry : palette)
        if (equal_ignoring_ascii_case(entry, color)) return std::nullopt;
    return color;
}

std::vector<std::string> color_list(const std::vector<std::string>& palette, const std::optional<std::string>& extra) {
    std::vector<std::string> out = palette;
    if (extra) out.push_back(*extra);
    return out;
}

std::optional<std::int64_t> read_max_turns(const sdk::Json& agent) {
    const sdk::Json* value = member(&agent, "max_turns");
    if (!value) return std::nullopt;
    // Unsigned values are tested first so that one above the signed range gives no limit instead
    // of wrapping to a negative number. 30 gives 30, while 30.5 and "30" give nothing.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::string trim(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

sdk::SaveAgentRequest save_request(const SaveInputs& inputs) {
    sdk::SaveAgentRequest request;
    request.name = trim(inputs.name);
    // A username of nothing but "@" and white space leaves the field unset.
    if (auto username = bare_username(inputs.username); !username.empty()) request.username = std::move(username);
    request.color = inputs.color;
    request.ai_connection_id = inputs.ai_connection_id;
    // A connection that takes custom models uses the typed text alone and ignores the menu's pick;
    // the others do the reverse. The editor keeps both values, so switching connections does not
    // mix them up. A blank typed text leaves the model unset.
    if (inputs.allows_custom_model) {
        if (auto typed = trim(inputs.model_text); !typed.empty()) request.model = std::move(typed);
    } else {
        request.model = inputs.model;
    }
    // The effort is kept in the editor even when the chosen connection does not support it, and is
    // left out only here. Switching back to a connection that supports it brings the earlier
    // choice back.
    if (inputs.effort && inputs.supports_effort) {
        const auto effort = sdk::AgentEffort::from_wire(*inputs.effort);
        // A level that this client does not recognize is left out of the request.
        if (!effort.is_unrecognized()) request.effort = effort;
    }
    request.max_turns = inputs.max_turns;
    if (auto instructions = trim(inputs.instructions); !instructions.empty()) request.instructions = std::move(instructions);
    return request;
}

}  // namespace agent_editor

namespace {

using agent_editor::CountChoice;
using agent_editor::TextChoice;

std::string text_or_empty(const sdk::Json& agent, const char* pointer) {
    return agents::text_at(agent, pointer).value_or("");
}

// The save outlives a closed dialog on the service's side: it is not stopped, only its answer
// is dropped once the editor went.
QCoro::Task<> send_save(QPointer<AgentEditor> editor, std::shared_ptr<sdk::ApiClient> api, std::string project,
                        std::string agent, sdk::SaveAgentRequest request) {
    // The coroutine owns its arguments by value, because it goes on after save() has returned and
    // references to the editor's fields could dangle by then.
    auto pending = bridge::spawn_network(&sdk::project_agents::update, std::move(api), std::move(project),
                                         std::move(agent), std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(editor)) co_return;
    // The error belongs to this coroutine's result, so apply_save may use the pointer only during
    // the call.
    editor->apply_save(result ? nullptr : &result.error());
}

// Shared by the four menus, whose values are either texts or counts. Each action copies its value,
// so it does not depend on the choices, which are temporaries at the calls. The guarded pointer
// turns an activation after the editor is gone into nothing.
template <class V, class Pick>
void fill_menu(kit::PopupMenu& menu, const std::vector<agent_editor::Choice<V>>& choices, QPointer<AgentEditor> editor,
               Pick pick) {
    int n = 0;
    for (const auto& choice : choices) {
        kit::MenuAction action;
        action.label = QString::fromStdString(choice.label);
        action.checked = choice.selected;
        // The key is the entry's position, which is unique within the menu even when two values
        // are equal.
        action.key = QString::number(n++);
        action.on_activate = [editor, value = choice.value, pick] {
            if (editor) pick(*editor, value);
        };
        menu.add_action(std::move(action));
    }
}

}  // namespace

// Copies what it needs out of the agent's object, with absent texts becoming empty or unset. The
// title is built once from the name at opening, so typing a new name does not change it.
AgentEditor::AgentEditor(std::shared_ptr<sdk::ApiClient> api, std::string project, sdk::Json agent, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)) {
    name_ = text_or_empty(agent, "/agent/name");
    title_ = QString::fromStdString(i18n::translate_with("agents.edit_title", {{"name", name_}}));
    username_ = text_or_empty(agent, "/agent/username");
    // Kept apart from the picked colour, which changes with each choice. This one stays, so the
    // agent's original colour can still be offered after another was picked.
    agent_color_ = text_or_empty(agent, "/agent/color");
    color_ = agent_color_;
    colors_ = {agent_color_};
    agent_id_ = text_or_empty(agent, "/id");
    model_ = agents::text_at(agent, "/model");
    effort_ = agents::text_at(agent, "/effort");
    instructions_ = text_or_empty(agent, "/instructions");
    // The typed model and the picked one start out equal and then change independently; the chosen
    // connection decides which one is sent.
    model_text_ = model_.value_or("");
    if (agent.is_object()) {
        const auto connection = agent.find("connection");
        connections_ = agent_editor::initial_connections(connection == agent.end() ? nullptr : &*connection);
        max_turns_ = agent_editor::read_max_turns(agent);
    }
    // Without a connection the id stays empty, and can_save refuses until one is chosen.
    if (!connections_.empty()) ai_connection_id_ = text_or_empty(connections_.front(), "/id");

    // The builders read the editor each time a menu is filled, so a menu shows the options loaded
    // by then. They hold a guarded pointer because a callback could still run while the editor is
    // being torn down.
    QPointer<AgentEditor> self(this);
    connection_menu_ = new dropdown::MenuBuilder(
        [self](kit::PopupMenu& menu) {
            if (!self) return;
            fill_menu(menu, self->connection_choices(), self, [](AgentEditor& editor, const std::optional<std::string>& id) {
                editor.choose_connection(QString::fromStdString(id.value_or("")));
            });
        },
        this);
    model_menu_ = new dropdown::MenuBuilder(
        [self](kit::PopupMenu& menu) {
            if (!self) return;
            fill_menu(menu, self->model_choices(), self,
                      [](AgentEditor& editor, const std::optional<std::string>& model) { editor.choose_model(model); });
        },
        this);
    effort_menu_ = new dropdown::MenuBuilder(
        [self](kit::PopupMenu& menu) {
            if (!self) return;
            fill_menu(menu, self->effort_choices(), self,
                      [](AgentEditor& editor, const std::optional<std::string>& effort) { editor.choose_effort(effort); });
        },
        this);
    turns_menu_ = new dropdown::MenuBuilder(
        [self](kit::PopupMenu& menu) {
            if (!self) return;
            fill_menu(menu, self->turns_choices(), self,
                      [](AgentEditor& editor, const std::optional<std::int64_t>& turns) { editor.choose_turns(turns); });
        },
        this);

    // Comes last, once every field and menu is set, since the answer is merged into the fields
    // filled above.
    load_options();
}

// The pointer leads into the connection list, which apply_options rearranges. Use it at once and
// do not keep it across calls that change the list.
const sdk::Json* AgentEditor::chosen() const {
    for (const auto& connection : connections_)
        if (agents::text_at(connection, "/id") == ai_connection_id_) return &connection;
    return nullptr;
}

namespace {
const sdk::Json* models_of(const sdk::Json* connection) {
    if (!connection || !connection->is_object()) return nullptr;
    const auto found = connection->find("models");
    return found == connection->end() ? nullptr : &*found;
}
}  // namespace

// Only the JSON value true counts.
bool AgentEditor::custom_model() const { return agent_editor::is_true(chosen(), "allows_custom_model"); }

bool AgentEditor::shows_effort() const { return agent_editor::is_true(chosen(), "supports_effort"); }

std::vector<TextChoice> AgentEditor::connection_choices() const {
    return agent_editor::connection_items(connections_, ai_connection_id_);
}

std::vector<TextChoice> AgentEditor::model_choices() const {
    const auto names = agent_editor::model_names(models_of(chosen()));
    const std::string first_name = names.empty() ? std::string() : names.front();
    TextChoice first{std::nullopt, i18n::translate_with("agents.default_model", {{"model", first_name}}), !model_};
    // A model that the connection does not list gets an entry of its own at the end, so the
    // current setting stays visible. With names "a" and "b" and model "c" the menu holds the
    // default (named after "a"), a, b and c, with c marked.
    const auto listed = agent_editor::with_extra_model(names, agent_editor::extra_model(names, model_.value_or("")));
    return agent_editor::model_items(std::move(first), listed, model_);
}

std::vector<TextChoice> AgentEditor::effort_choices() const { return agent_editor::effort_items(effort_); }

std::vector<CountChoice> AgentEditor::turns_choices() const {
    return agent_editor::turns_items(agent_editor::sorted_counts(agent_editor::turn_counts(max_turns_)), max_turns_);
}

QString AgentEditor::chosen_label() const {
    const sdk::Json* connection = chosen();
    return connection ? QString::fromStdString(agent_editor::connection_label(*connection)) : QString();
}

QString AgentEditor::model_label() const {
    if (model_) return QString::fromStdString(*model_);
    // With no model picked, the label names the first model of the chosen connection as the
    // default, just as the menu's first entry does. Without any listed models that name is empty.
    const auto names = agent_editor::model_names(models_of(chosen()));
    return QString::fromStdString(
        i18n::translate_with("agents.default_model", {{"model", names.empty() ? std::string() : names.front()}}));
}

QString AgentEditor::effort_label() const {
    return QString::fromStdString(i18n::translate("agents.efforts." + effort_.value_or("default")));
}

QString AgentEditor::turns_label() const {
    if (!max_turns_) return QString::fromStdString(i18n::translate("agents.turns_default"));
    return QString::fromStdString(i18n::translate_with("agents.turns_count", {{"count", std::to_string(*max_turns_)}}));
}

QVariantList AgentEditor::swatches() const {
    QVariantList out;
    // The original colour is added last when the palette lacks it. This is worked out on each
    // read, so replacing the palette cannot lose it.
    const auto list = agent_editor::color_list(colors_, agent_editor::extra_color(colors_, agent_color_));
    for (const auto& text : list) {
        const auto fill = color::parse_hex(text);
        QVariantMap swatch;
        swatch.insert(QStringLiteral("color"), QString::fromStdString(text));
        // A text that is not a colour keeps its swatch but gets an invalid fill, and its check
        // mark is then not dark.
        swatch.insert(QStringLiteral("fill"), fill ? QVariant::fromValue(*fill) : QVariant());
        swatch.insert(QStringLiteral("selected"), agent_editor::equal_ignoring_ascii_case(text, color_));
        // The check mark is black on light fills, white on dark ones.
        swatch.insert(QStringLiteral("dark_check"), fill && fill->toHsl().lightnessF() > 0.6);
        out.push_back(swatch);
    }
    return out;
}

// The name is trimmed the same way as in save_request, so a name that passes here is not empty
// when sent.
bool AgentEditor::can_save() const {
    return !saving_ && !ai_connection_id_.empty() && !agent_editor::trim(name_).empty();
}

sdk::SaveAgentRequest AgentEditor::request() const {
    agent_editor::SaveInputs inputs;
    inputs.name = name_;
    inputs.username = username_;
    inputs.model_text = model_text_;
    inputs.instructions = instructions_;
    inputs.color = color_;
    inputs.ai_connection_id = ai_connection_id_;
    inputs.model = model_;
    inputs.effort = effort_;
    inputs.max_turns = max_turns_;
    // These flags come from the connection chosen now, so the same typed and picked values can
    // give a different request after a switch.
    inputs.allows_custom_model = custom_model();
    inputs.supports_effort = shows_effort();
    return agent_editor::save_request(inputs);
}

// The setters pass one of the editor's own fields by reference. Texts are stored as typed and
// trimmed only for the request, so the input does not change under the user's cursor.
void AgentEditor::set_text(std::string& field, const QString& text) {
    field = text.toStdString();
    error_.reset();
    Q_EMIT changed();
}

void AgentEditor::set_name(const QString& text) { set_text(name_, text); }
void AgentEditor::set_username(const QString& text) { set_text(username_, text); }
void AgentEditor::set_model_text(const QString& text) { set_text(model_text_, text); }
void AgentEditor::set_instructions(const QString& text) { set_text(instructions_, text); }

void AgentEditor::choose_color(const QString& color) {
    color_ = color.toStdString();
    Q_EMIT changed();
}

void AgentEditor::choose_model(std::optional<std::string> model) {
    model_ = std::move(model);
    Q_EMIT changed();
}

void AgentEditor::choose_effort(std::optional<std::string> effort) {
    effort_ = std::move(effort);
    Q_EMIT changed();
}

void AgentEditor::choose_turns(std::optional<std::int64_t> max_turns) {
    max_turns_ = max_turns;
    Q_EMIT changed();
}

void AgentEditor::choose_connection(const QString& id) {
    ai_connection_id_ = id.toStdString();
    // The new id must be stored before this, because custom_model() and chosen() look the
    // connection up by it. If "b" was picked and the new connection lists only "a" and "c", the
    // pick is dropped and the default applies. An id that matches no connection lists no models,
    // so it drops the pick too.
    if (!custom_model() && model_) {
        const auto names = agent_editor::model_names(models_of(chosen()));
        if (std::find(names.begin(), names.end(), *model_) == names.end()) model_.reset();
    }
    error_.reset();
    Q_EMIT changed();
}

void AgentEditor::save() {
    if (!can_save() || !api_) return;
    // Set before the request starts, so that a second call is refused by can_save() until
    // apply_save clears the flag.
    saving_ = true;
    Q_EMIT changed();
    send_save(this, api_, project_, agent_id_, request());
}

void AgentEditor::apply_save(const sdk::Error* error) {
    // Cleared on success and on failure alike; otherwise a failed save could not be tried again.
    saving_ = false;
    if (!error) {
        Q_EMIT saved();
        Q_EMIT changed();
        return;
    }
    view_failure::handle(*error, {.report = view_failure::Report::failure("save an agent")});
    error_ = view_failure::toast_text(error, view_failure::Toast::user_message("agents.save_failed"));
    Q_EMIT changed();
}

void AgentEditor::load_options() {
    if (!api_) return;
    // The request works on copies of the client and the project, not on the editor's fields.
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::project_agents::options(api, project); },
        [](AgentEditor& self, sdk::Result<sdk::ProjectAgentsOptionsResult> result) {
            if (!result) {
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the agent options")});
                // A failure is reported but sets no error text in the editor. The agent's own
                // connection and colour remain, so it can still be edited and saved.
                return;
            }
            self.apply_options(std::move(result.value()));
        });
}

void AgentEditor::apply_options(sdk::ProjectAgentsOptionsResult options) {
    auto fresh = agent_editor::collect_ai_connections(options.connections);
    // Entries with the same id must go before the fresh ones are added, or the connection would
    // appear twice. With c-1 listed, fresh c-1 and c-2 give the new c-1 and c-2, while fresh c-2
    // alone gives the old c-1 followed by c-2. The chosen id is not touched, so a replaced
    // connection stays chosen.
    agent_editor::merge_connections(connections_, fresh);
    for (auto& connection : fresh) connections_.push_back(std::move(connection));
    colors_ = std::move(options.colors);
    Q_EMIT changed();
}

}  // namespace project_pages
