/*
 * Turns a project's permissions and role values into panel rows, turns an edited role into a save
 * request, and runs the form that creates a role. For an edit, RoleEdit::from copies the loaded
 * role, save_body completes it into JSON, and save_request decodes that into the typed request.
 * The create form builds a smaller body of its own, decodes it and hands it to a network
 * coroutine, whose answer comes back through finish. unsendable is a separate step after decoding,
 * because a request can decode and still carry an icon or scope the service does not know.
 */
#include "project_pages/roles_editor.h"

#include <algorithm>

#include "bridge.h"
#include "color.h"
#include "i18n.h"
#include "kit/dialog_slot.h"
#include "project_pages/roles.h"
#include "view_failure.h"
#include "rich_text/unicode.h"
#include "sdk/api/project_roles.h"
#include "sdk/record_table.h"

namespace project_pages {

namespace {

constexpr std::array<std::string_view, 16> icon_names{"shield", "user",    "users",     "eye",    "star",   "crown",
                                                      "code",   "bug",     "pen",       "palette", "briefcase",
                                                      "rocket", "wrench",  "book",      "sparkles", "bot"};

// Folds only A to Z, whatever the locale; digits, "#" and other bytes pass unchanged, so "#16a878"
// matches "#16A878".
char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool is_scope(const std::string& text) { return text == "none" || text == "own" || text == "all"; }

}  // namespace

bool is_role_icon(std::string_view name) {
    return std::find(icon_names.begin(), icon_names.end(), name) != icon_names.end();
}

// Only the shown icon falls back. The edit record keeps the role's own name, so an unknown one
// still reaches the save, where unsendable can refuse it.
std::string role_icon(const std::optional<std::string>& name) {
    return name && is_role_icon(*name) ? *name : std::string("shield");
}

bool same_color(std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

QStringList palette_texts() {
    QStringList out;
    for (const auto colour : role_palette) out << QString::fromUtf8(colour.data(), qsizetype(colour.size()));
    return out;
}

QColor swatch_fill(std::string_view text) { return color::parse_hex(text).value_or(QColor(Qt::transparent)); }

namespace role_abilities {

// The three scoped entries are the ones unsendable checks by member, so a new scoped ability has
// to be added there too.
const std::array<AbilityKind, 23> request_abilities{{
    {"tasks_create", false},      {"tasks_title", true},         {"tasks_description", true},
    {"tasks_dates", true},        {"tasks_priority", false},     {"tasks_move", false},
    {"tasks_assign", false},      {"tasks_attributes", false},   {"tasks_parent", false},
    {"tasks_delete", false},      {"comments_create", false},    {"comments_delete_any", false},
    {"columns_manage", false},    {"attributes_manage", false},  {"members_manage", false},
    {"settings_view", false},     {"settings_manage", false},    {"history_view", false},
    {"history_revert", false},    {"automations_manage", false}, {"automations_run", false},
    {"repository_github", false}, {"repository_ssh", false},
}};

std::vector<Block> blocks(const std::vector<sdk::ProjectRolesListResultPermission>& permissions) {
    std::vector<Block> out;
    for (const auto& permission : permissions) {
        // The empty test must come first, since back() needs an element. Permissions of groups A,
        // A, B, A give three blocks: A with two, B with one, A with one.
        if (out.empty() || out.back().group != permission.group) out.push_back({permission.group, {}});
        out.back().permissions.push_back(permission);
    }
    return out;
}

sdk::Json value_of(const sdk::ProjectRolesListResultPermission& permission, const sdk::Json* values) {
    // A null pointer means full rights, but a JSON value that is not an object falls through to
    // the least, "none" or false.
    if (values == nullptr) return permission.scoped ? sdk::Json("all") : sdk::Json(true);
    if (values->is_object()) {
        const auto found = values->find(permission.key);
        if (found != values->end()) return *found;
    }
    return permission.scoped ? sdk::Json("none") : sdk::Json(false);
}

// The kind is tested before the read, so the text "true" or the number 1 counts as off.
bool switch_on(const sdk::Json& value) { return value.is_boolean() && value.get<bool>(); }

std::string marked_scope(const sdk::Json& value) {
    if (!value.is_string()) return {};
    const auto& text = value.get_ref<const std::string&>();
    return is_scope(text) ? text : std::string();
}

std::vector<Row> rows(const std::vector<sdk::ProjectRolesListResultPermission>& permissions, const sdk::Json* values) {
    std::vector<Row> out;
    int position = 0;
    int block_index = 0;
    for (const auto& block : blocks(permissions)) {
        Row heading;
        // Numbering the blocks keeps ids distinct when a group returns. The ability position runs
        // on across blocks: two abilities then one give h0, a0, a1, h1, a2, each ability id
        // followed by its key.
        heading.id = "h" + std::to_string(block_index++);
        heading.kind = Row::Kind::Heading;
        heading.key = block.group;
        heading.text = rich_text::unicode::to_upper(i18n::translate("roles.groups." + block.group));
        out.push_back(std::move(heading));
        for (const auto& permission : block.permissions) {
            const sdk::Json value = value_of(permission, values);
            Row row;
            row.id = "a" + std::to_string(position++) + ":" + permission.key;
            row.kind = permission.scoped ? Row::Kind::Scoped : Row::Kind::Switch;
            row.key = permission.key;
            row.text = i18n::translate("roles.abilities." + permission.key);
            row.on = !permission.scoped && switch_on(value);
            row.scope = permission.scoped ? marked_scope(value) : std::string();
            out.push_back(std::move(row));
        }
    }
    return out;
}

std::vector<ScopeChoice> scope_choices() {
    std::vector<ScopeChoice> out;
    for (std::string_view scope : {"none", "own", "all"}) {
        out.push_back({std::string(scope), i18n::translate("roles.scopes." + std::string(scope))});
    }
    return out;
}

}  // namespace role_abilities

RoleEdit RoleEdit::from(const sdk::ProjectRole& role) {
    RoleEdit edit;
    edit.role_id = role.id;
    edit.name = role.name;
    // A role without a colour gets the default here, so saving it sends that colour even if nobody
    // picked one.
    edit.color = role.color.value_or(std::string(default_role_color));
    edit.icon = role.icon;
    edit.is_default = role.is_default;
    // Keys outside request_abilities are copied as well, and save_body keeps them.
    for (const auto& [key, value] : role.abilities) edit.abilities[key] = value;
    return edit;
}

namespace roles_editor {

sdk::Json save_body(const RoleEdit& edit) {
    // Works on a copy, so filling the gaps leaves the edit record as it was; a value that is not
    // an object starts empty.
    sdk::Json abilities = edit.abilities.is_object() ? edit.abilities : sdk::Json::object();
    for (const auto& ability : role_abilities::request_abilities) {
        const std::string key(ability.key);
        // Only absent keys are filled. With just tasks_title at "own", that stays, tasks_dates
        // becomes "none" and tasks_create false. A present value of the wrong kind is left for the
        // decode to reject.
        if (!abilities.contains(key)) abilities[key] = ability.scoped ? sdk::Json("none") : sdk::Json(false);
    }
    sdk::Json body = sdk::Json::object();
    body["name"] = std::string(rich_text::unicode::trim(edit.name));
    body["color"] = edit.color;
    body["icon"] = edit.icon ? sdk::Json(*edit.icon) : sdk::Json(nullptr);
    body["is_default"] = edit.is_default;
    body["abilities"] = std::move(abilities);
    return body;
}

sdk::Result<sdk::SaveProjectRoleRequest> save_request(const RoleEdit& edit) {
    return sdk::decode<sdk::SaveProjectRoleRequest>(save_body(edit));
}

std::optional<sdk::Error> unsendable(const sdk::SaveProjectRoleRequest& request) {
    // A request without an icon passes; only a name that is set is checked.
    if (request.icon && !is_role_icon(request.icon->wire()))
        return sdk::Error::decode("the role icon \"" + std::string(request.icon->wire()) + "\" is not one the service knows");
    if (request.abilities) {
        const auto& a = *request.abilities;
        for (const auto* scope : {&a.tasks_title, &a.tasks_description, &a.tasks_dates}) {
            if (scope->is_unrecognized())
                return sdk::Error::decode("the ability scope \"" + std::string(scope->wire()) + "\" is not one the service knows");
        }
    }
    return std::nullopt;
}

}  // namespace roles_editor

namespace {

// The arguments are taken by value because the coroutine outlives the call that started it. A
// refused request returns as an ordinary error result, so the form shows it like a failed answer.
QCoro::Task<sdk::Result<sdk::ProjectRole>> create_role(std::shared_ptr<sdk::ApiClient> api, std::string slug,
                                                       sdk::SaveProjectRoleRequest request) {
    // A body the service would refuse to read never leaves.
    if (auto error = roles_editor::unsendable(request)) co_return sdk::Result<sdk::ProjectRole>(std::move(*error));
    co_return co_await sdk::project_roles::create(std::move(api), std::move(slug), std::move(request));
}

// The request runs to its end even when the form closes first; its answer is then dropped.
QCoro::Task<> send_create(QPointer<RoleCreate> form, std::shared_ptr<sdk::ApiClient> api, std::string slug,
                          sdk::SaveProjectRoleRequest request) {
    auto pending = bridge::spawn_network(&create_role, std::move(api), std::move(slug), std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(form)) co_return;
    form->finish(std::move(result));
}

}  // namespace

RoleCreate::RoleCreate(std::shared_ptr<sdk::ApiClient> api, std::string project, std::vector<std::string> icons,
                       RolesPage* page, QObject* parent)
    : QObject(parent), api_(std::move(api)), slug_(std::move(project)), icons_(std::move(icons)), page_(page) {}

void RoleCreate::set_name(const QString& name) {
    std::string text = name.toStdString();
    // Unchanged text emits nothing, which keeps a field bound both ways from echoing its own
    // update.
    if (text == name_) return;
    name_ = std::move(text);
    Q_EMIT changed();
}

QStringList RoleCreate::icon_sources() const {
    QStringList out;
    for (const auto& name : icons()) out << icon_of(name);
    return out;
}

QStringList RoleCreate::icons() const {
    QStringList out;
    for (const auto& icon : icons_) out << QString::fromStdString(icon);
    return out;
}

void RoleCreate::set_color(const QString& color) {
    color_ = color.toStdString();
    Q_EMIT changed();
}

void RoleCreate::set_icon(const QString& icon) {
    icon_ = icon.toStdString();
    Q_EMIT changed();
}

QColor RoleCreate::swatch_color(const QString& color) const { return swatch_fill(color.toStdString()); }

bool RoleCreate::is_color(const QString& color) const { return same_color(color.toStdString(), color_); }

// The name is tested after trimming, so "   " becomes "" and nothing is sent. saving_ is set
// before the request starts and holds until finish clears it, which turns a second click into a
// no-op.
void RoleCreate::save() {
    sdk::Json body = sdk::Json::object();
    body["name"] = std::string(rich_text::unicode::trim(name_));
    body["color"] = color_;
    body["icon"] = icon_;
    auto request = sdk::decode<sdk::SaveProjectRoleRequest>(body);
    if (!request) return;
    if (request->name.empty() || saving_ || !api_) return;
    saving_ = true;
    Q_EMIT changed();
    send_create(this, api_, slug_, std::move(request.value()));
}

// saving_ is cleared on both outcomes, so a failed form can be sent again. The page and window are
// weak handles and may be gone by now, hence the tests.
void RoleCreate::finish(sdk::Result<sdk::ProjectRole> result) {
    saving_ = false;
    if (result) {
        if (page_) page_->load(result->id);
        if (window_) kit::DialogSlot::instance().close(window_);
    } else {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("create a role")});
        // The error's user message is preferred; when it is missing or empty its general text is
        // used, so the form has a reason to show.
        const auto message = result.error().user_message();
        error_ = message && !message->empty() ? std::string(*message) : result.error().to_string();
    }
    Q_EMIT changed();
}

}  // namespace project_pages
