/*
 * Runs the roles page: the list of roles, the edit record of the chosen one, and the requests that
 * save, copy and delete. list_ holds the last answer and editing_ what was typed, tied to the list
 * only by role_id; no record means that the owner row is selected. A new list or choice ends in
 * refresh, which rebuilds the models and signals changed, while typing rebuilds the ability rows
 * at most. Saving and deleting reload the list whatever the answer was, copying only after
 * success, and both kinds of load share one counter, so only the newest answer is applied.
 */
#include "project_pages/roles.h"

#include <QQmlEngine>

#include <charconv>

#include "bridge.h"
#include "color.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "sdk/api/project_roles.h"
#include "task/page_openers.h"
#include "view_failure.h"
#include "view_notice.h"

namespace project_pages {

// What the requests' continuations change in the page.
struct RolesPageAccess {
    static void saved(RolesPage& page, std::int64_t id, bool ok) {
        page.saving_ = false;
        // A refused save keeps what was typed: the reload refreshes only the list.
        if (ok)
            page.load(id);
        else
            page.load_keeping_edit(id);
        // With a list already shown, a load signals nothing until its answer comes, so this signal
        // is what tells the view that saving has ended.
        Q_EMIT page.changed();
    }
};

namespace {

// role_id is text, so that the owner row, which has no number, can carry "owner" in the same
// column.
kit::RecordRoles<RoleRow> role_row_roles() {
    return {
        kit::role("role_id", &RoleRow::id),
        kit::role("name", &RoleRow::name),
        kit::role("owner", &RoleRow::owner),
        kit::role("members", &RoleRow::members),
        kit::role("badge_key", &RoleRow::badge_key),
        kit::role("icon", &RoleRow::icon),
        kit::role<RoleRow>("tint", [](const RoleRow& row) { return QVariant(row.color); }),
        kit::role("selected", &RoleRow::selected),
    };
}

kit::RecordRoles<role_abilities::Row> ability_roles() {
    using role_abilities::Row;
    return {
        kit::role("kind", &Row::kind),
        kit::role("key", &Row::key),
        kit::role("text", &Row::text),
        kit::role("on", &Row::on),
        kit::role("scope", &Row::scope),
    };
}

kit::RecordRoles<role_abilities::ScopeChoice> scope_roles() {
    using role_abilities::ScopeChoice;
    return {
        kit::role("scope", &ScopeChoice::scope),
        kit::role("scope_text", &ScopeChoice::text),
    };
}

// A toast only while the page's window (when it had one) is still there.
bool window_gone(bool had_window, const QPointer<QQuickWindow>& window) { return had_window && !window; }

// The save: the body is refused before sending when it holds an icon or a scope the service
// does not know.
QCoro::Task<sdk::Result<sdk::ProjectRole>> update_role(std::shared_ptr<sdk::ApiClient> api, std::string slug,
                                                       std::int64_t id, sdk::SaveProjectRoleRequest request) {
    // The error goes back in the request's own result type, so send_save reports it and shows its
    // toast just as for a failed request.
    if (auto error = roles_editor::unsendable(request)) co_return sdk::Result<sdk::ProjectRole>(std::move(*error));
    co_return co_await sdk::project_roles::update(std::move(api), std::move(slug), id, std::move(request));
}

// The requests below run to their end even when the page goes first: their toasts still show
// while the window is there; only the page's own changes are dropped.
QCoro::Task<> send_save(QPointer<RolesPage> page, QPointer<QQuickWindow> window, std::shared_ptr<sdk::ApiClient> api,
                        std::string slug, std::int64_t id, sdk::SaveProjectRoleRequest request) {
    // Noted before the wait, because a null pointer afterwards could mean either that there never
    // was a window or that it has gone, and only the second case ends the work early.
    const bool had_window = !window.isNull();
    auto pending = bridge::spawn_network(&update_role, std::move(api), std::move(slug), id, std::move(request));
    auto result = co_await std::move(pending);
    if (QCoreApplication::closingDown() || window_gone(had_window, window)) co_return;
    if (result) {
        view_notice::show(view_notice::Kind::Success, "roles.saved");
    } else {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("save a role"),
                                              .toast = view_failure::Toast::user_message("settings.save_failed")});
    }
    // This check comes after the toast, which does not need the page.
    if (!bridge::alive(page)) co_return;
    RolesPageAccess::saved(*page, id, bool(result));
}

QCoro::Task<> send_delete(QPointer<RolesPage> page, QPointer<QQuickWindow> window, std::shared_ptr<sdk::ApiClient> api,
                          std::string slug, std::int64_t id) {
    const bool had_window = !window.isNull();
    auto pending = bridge::spawn_network(&sdk::project_roles::delete_, std::move(api), std::move(slug), id);
    auto result = co_await std::move(pending);
    if (QCoreApplication::closingDown() || window_gone(had_window, window)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("delete a role"),
                                              .toast = view_failure::Toast::own_words()});
    }
    // Reloads after a failure too, which brings back a role that is still there. No id is passed,
    // so the role chosen meanwhile stays chosen, or else the first of the list is taken.
    if (bridge::alive(page)) page->load();
}

QCoro::Task<> send_duplicate(QPointer<RolesPage> page, QPointer<QQuickWindow> window,
                             std::shared_ptr<sdk::ApiClient> api, std::string slug, std::int64_t id) {
    const bool had_window = !window.isNull();
    auto pending = bridge::spawn_network(&sdk::project_roles::duplicate, std::move(api), std::move(slug), id);
    auto result = co_await std::move(pending);
    if (QCoreApplication::closingDown() || window_gone(had_window, window)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("copy a role"),
                                              .toast = view_failure::Toast::display_text()});
        // A failed copy leaves the list as it was, so there is nothing to reload.
        co_return;
    }
    view_notice::show(view_notice::Kind::Success, "roles.duplicated");
    // Passing the new id makes the copy the chosen role once the list that holds it arrives.
    if (bridge::alive(page)) page->load(result->id);
}

}  // namespace

std::vector<RoleRow> role_rows(const sdk::ProjectRolesListResult& list, std::optional<std::int64_t> editing) {
    std::vector<RoleRow> rows;
    // One more than the roles, for the owner row put in front at the end.
    rows.reserve(list.roles.size() + 1);
    bool any_selected = false;
    for (const auto& role : list.roles) {
        RoleRow row;
        row.id = std::to_string(role.id);
        row.name = role.name;
        row.members = role.members_count.value_or(0);
        // A role that is both a system role and the default one gets the system badge.
        row.badge_key = role.system_key ? "roles.system" : role.is_default ? "roles.default_badge" : "";
        row.icon = role_icon(role.icon);
        // A role without a colour takes the default one, while a colour text that does not parse
        // gives an invalid QColor.
        const auto parsed = color::parse_hex(role.color.value_or(std::string(default_role_color)));
        row.color = parsed ? *parsed : QColor();
        // The first row of the role is the selected one when an id repeats.
        row.selected = !any_selected && editing && *editing == role.id;
        any_selected = any_selected || row.selected;
        rows.push_back(std::move(row));
    }
    RoleRow owner;
    owner.id = "owner";
    owner.owner = true;
    owner.badge_key = "roles.system";
    owner.icon = "lock";
    owner.color = *color::parse_hex("#F6B100");
    // An edited id that is no longer in the list selects no row at all, not the owner row.
    owner.selected = !editing;
    rows.insert(rows.begin(), std::move(owner));
    return rows;
}

// With the roles 4 and 7, wanting 7 gives 7, while wanting 9 or nothing gives 4. The role is
// returned by value, because apply_load moves the list away right after choosing.
std::optional<sdk::ProjectRole> chosen_role(const sdk::ProjectRolesListResult& list, std::optional<std::int64_t> wanted) {
    if (list.roles.empty()) return std::nullopt;
    if (wanted) {
        for (const auto& role : list.roles)
            if (role.id == *wanted) return role;
    }
    return list.roles.front();
}

RolesPage::RolesPage(std::shared_ptr<sdk::ApiClient> api, std::string slug, QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/ProjectPages/RolesView.qml")), parent),
      api_(std::move(api)),
      slug_(std::move(slug)),
      rows_(role_row_roles()),
      abilities_(ability_roles()),
      scopes_(scope_roles()) {
    scopes_.replace(role_abilities::scope_choices());
    // The scope choices hold finished texts, so they are made again when the language changes.
    i18n::on_language_changed(this, [this] { scopes_.replace(role_abilities::scope_choices()); });
    load();
}

// Null when no list came, when the owner row is selected, or when the record's role has left the
// list. The pointer leads into list_, so it must not be kept past the next load.
const sdk::ProjectRole* RolesPage::shown_role() const {
    if (!list_ || !editing_) return nullptr;
    for (const auto& role : list_->roles)
        if (role.id == editing_->role_id) return &role;
    return nullptr;
}

QStringList RolesPage::icon_sources() const {
    QStringList out;
    for (const auto& name : icons()) out << icon_of(name);
    return out;
}

QStringList RolesPage::icons() const {
    QStringList out;
    if (list_)
        for (const auto& icon : list_->icons) out << QString::fromStdString(icon);
    return out;
}

QStringList RolesPage::palette() const { return palette_texts(); }

QString RolesPage::edit_name() const { return editing_ ? QString::fromStdString(editing_->name) : QString(); }
QString RolesPage::edit_color() const { return editing_ ? QString::fromStdString(editing_->color) : QString(); }
QColor RolesPage::edit_tint() const {
    if (!editing_) return {};
    // A half-typed colour need not parse; the tint is then an invalid QColor while edit_color
    // still gives the text as typed.
    return color::parse_hex(editing_->color).value_or(QColor());
}
QString RolesPage::edit_icon() const {
    return editing_ && editing_->icon ? QString::fromStdString(*editing_->icon) : QString();
}

bool RolesPage::shown_system() const {
    const auto* role = shown_role();
    return role && role->system_key;
}

bool RolesPage::shown_agent() const {
    const auto* role = shown_role();
    // A role without a system key compares unequal here, so custom roles need no separate check.
    return role && role->system_key == "agent";
}

// The owner row has no shown role, so it cannot be deleted either.
bool RolesPage::delete_enabled() const {
    const auto* role = shown_role();
    return role && !role->system_key && !role->is_default;
}

// Asks the role in the list, not the record: switching the default on in the form locks nothing
// until a saved list comes back.
bool RolesPage::default_locked() const {
    const auto* role = shown_role();
    return role && role->is_default;
}

void RolesPage::load(std::optional<std::int64_t> select) {
    if (!api_) return;
    // load_keeping_edit raises the same counter, so whichever of the two was called last wins.
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, slug = slug_] { return sdk::project_roles::list(api, slug); },
        [select, generation](RolesPage& self, sdk::Result<sdk::ProjectRolesListResult> result) {
            if (generation != self.load_generation_) return;
            if (!result) {
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the project's roles")});
                if (!self.load_.ready())
                    self.load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
                Q_EMIT self.changed();
                return;
            }
            self.apply_load(std::move(result.value()), select, false);
        });
}

// Unlike load, it neither touches the load state nor signals on failure: the list and the typed
// text simply stay, and saved() signals for the save itself.
void RolesPage::load_keeping_edit(std::int64_t saved) {
    if (!api_) return;
    const std::uint64_t generation = ++load_generation_;
    bridge::spawn_for(
        this, [api = api_, slug = slug_] { return sdk::project_roles::list(api, slug); },
        [saved, generation](RolesPage& self, sdk::Result<sdk::ProjectRolesListResult> result) {
            if (generation != self.load_generation_) return;
            if (!result) {
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the project's roles")});
                return;
            }
            self.apply_load(std::move(result.value()), saved, true);
        });
}

void RolesPage::apply_load(sdk::ProjectRolesListResult list, std::optional<std::int64_t> select, bool keep_edit) {
    // The record is kept only while its role is still there; otherwise the load chooses as usual.
    bool keep = false;
    if (keep_edit && editing_) {
        // Looks for the record's own role rather than the saved one, since another role may have
        // been chosen while the save ran.
        for (const auto& role : list.roles) keep = keep || role.id == editing_->role_id;
    }
    std::optional<std::int64_t> wanted = select;
    // The order of choice is the role asked for, then the one being edited, then the first of the
    // list.
    if (!wanted && editing_) wanted = editing_->role_id;
    // This has to happen before the next line, which moves the roles out of `list`.
    const auto chosen = keep ? std::nullopt : chosen_role(list, wanted);
    list_ = std::move(list);
    load_ = kit::LoadState::done();
    // The choice applies with the answer: a role chosen replaces the record; none leaves it.
    if (chosen) {
        editing_ = RoleEdit::from(*chosen);
        // The serial rises when a record is put in place and not while it is edited, so it tells a
        // fresh record from typed changes even for the same role.
        ++edit_serial_;
    }
    refresh();
}

void RolesPage::select_role(const std::optional<sdk::ProjectRole>& role) {
    if (role) {
        // Starts again from the role as the list has it, so anything typed and not saved is lost.
        editing_ = RoleEdit::from(*role);
        ++edit_serial_;
    } else {
        editing_.reset();
    }
    refresh();
}

// The ids are compared as text, so "owner", or any text that is no role's id, falls through to the
// end and selects the owner row.
void RolesPage::select_role(const QString& id) {
    if (list_) {
        const std::string text = id.toStdString();
        for (const auto& role : list_->roles) {
            if (std::to_string(role.id) == text) {
                // Wrapping the role in an optional picks the other overload, which gets its own
                // copy.
                select_role(std::optional(role));
                return;
            }
        }
    }
    select_role(std::optional<sdk::ProjectRole>());
}

void RolesPage::refresh() {
    const auto* shown = shown_role();
    // The confirmation is made from the name in the list, not the one being typed. Without a shown
    // role the click is empty and ask_delete does nothing.
    delete_click_ = shown ? page_openers::on_click(QPointer(this), page_openers::delete_role(shown->id, shown->name),
                                                   &RolesPage::open_confirmation)
                          : std::function<void()>();
    if (list_) {
        rows_.replace(role_rows(*list_, editing_ ? std::optional(editing_->role_id) : std::nullopt));
        const bool owner = shown_role() == nullptr;
        // A shown role implies a record, so editing_ holds one whenever it is read here. The null
        // pointer stands for the owner row, which has no abilities of its own to pass.
        abilities_.replace(role_abilities::rows(list_->permissions, owner ? nullptr : &editing_->abilities));
    } else {
        rows_.replace({});
        abilities_.replace({});
    }
    Q_EMIT changed();
}

// The rows of the role list are left alone: they are built from list_, so typed changes reach them
// only after a save and a reload.
void RolesPage::edited() {
    if (list_ && shown_role())
        abilities_.replace(role_abilities::rows(list_->permissions, &editing_->abilities));
    Q_EMIT changed();
}

void RolesPage::set_name(const QString& name) {
    if (!editing_) return;
    std::string text = name.toStdString();
    // Stops the round trip of a field that writes back the text it was just given, which would
    // otherwise signal changed again.
    if (text == editing_->name) return;
    editing_->name = std::move(text);
    Q_EMIT changed();
}

void RolesPage::set_color(const QString& color) {
    if (!editing_) return;
    editing_->color = color.toStdString();
    edited();
}

void RolesPage::set_icon(const QString& icon) {
    if (!editing_) return;
    editing_->icon = icon.toStdString();
    edited();
}

void RolesPage::set_default(bool on) {
    if (!editing_) return;
    editing_->is_default = on;
    edited();
}

void RolesPage::set_ability(const std::string& key, sdk::Json value) {
    if (!editing_) return;
    // A key holds one value, a boolean or a scope text, and the newest replaces whichever kind was
    // there; a key the record lacks is added.
    editing_->abilities[key] = std::move(value);
    edited();
}

void RolesPage::set_ability_scope(const QString& key, const QString& scope) {
    set_ability(key.toStdString(), sdk::Json(scope.toStdString()));
}

void RolesPage::set_ability_on(const QString& key, bool on) { set_ability(key.toStdString(), sdk::Json(on)); }

bool RolesPage::is_color(const QString& color) const {
    return editing_ && same_color(color.toStdString(), editing_->color);
}

QColor RolesPage::swatch_color(const QString& color) const { return swatch_fill(color.toStdString()); }

void RolesPage::save() {
    if (!editing_ || !api_) return;
    auto request = roles_editor::save_request(*editing_);
    // A record that forms no request (a scope held as a boolean ...) sends and shows nothing.
    if (!request) return;
    // Set only once the request has been formed, because it is the answer to a sent request that
    // clears it, through saved().
    saving_ = true;
    Q_EMIT changed();
    // The id and the request go by value, so typing on or choosing another role meanwhile does not
    // change what is sent.
    send_save(this, window_, api_, slug_, editing_->role_id, std::move(request.value()));
}

void RolesPage::duplicate() {
    if (!editing_ || !api_) return;
    // Only the id is sent, so the copy does not include changes that are typed but not saved.
    send_duplicate(this, window_, api_, slug_, editing_->role_id);
}

void RolesPage::delete_role(std::int64_t id) {
    if (!api_) return;
    // The record goes before the request is sent, so the page shows the owner row while the
    // deletion runs and the form cannot save the role meanwhile.
    editing_.reset();
    refresh();
    send_delete(this, window_, api_, slug_, id);
}

void RolesPage::ask_delete() {
    // A copy: opening may render the page again.
    const auto click = delete_click_;
    if (click) click();
}

void RolesPage::open_confirmation(page_openers::Confirmation confirmation) {
    if (!window_) return;
    QPointer<RolesPage> page(this);
    page_openers::open_confirmation(window_->contentItem(), confirmation, [page](const std::string& subject) {
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(subject.data(), subject.data() + subject.size(), id);
        // The whole subject must be one number that fits: "12" gives 12, while "12x", an empty
        // text or a number beyond 64 bits deletes nothing.
        if (error != std::errc() || end != subject.data() + subject.size()) return;
        if (page) page->delete_role(id);
    });
}

RoleCreate* RolesPage::open_create() {
    // Before the first list has come the form gets no icons to offer.
    auto* form = new RoleCreate(api_, slug_, list_ ? list_->icons : std::vector<std::string>{}, this, this);
    form->set_window(window_);
    // The page is the form's parent and drop_create ends it, so the QML engine must not collect
    // it.
    QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
    return form;
}

void RolesPage::drop_create(RoleCreate* form) {
    // Ignores null and a form of another page, and deletes later, so a handler of the form that is
    // still running can return first.
    if (form && form->parent() == this) form->deleteLater();
}

}  // namespace project_pages
