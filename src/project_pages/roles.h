#pragma once

// The project's roles page: the loaded roles with the fixed owner entry on top, the role being
// edited (its edit record), and the page's requests (load, save, delete, duplicate) with what
// their answers do. Made by the shell for a project's roles route; it loads at once.
//
//   auto* page = new project_pages::RolesPage(api, "atlas");   // GET /p/atlas/roles
//   page->select_role("12");            // a new edit record of role 12 ("owner": the owner entry)
//   page->set_ability_scope("tasks_title", "own");
//   page->save();                       // PATCH /p/atlas/roles/12, then a reload that keeps it open
//
// Each load chooses the role to open with its answer: the asked-for one, else the one open, else
// the first; an unsaved edit record is replaced then, except after a save the service refused,
// which keeps it so nothing typed is lost.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QColor>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "project_pages/roles_editor.h"
#include "sdk/models/roles.h"
#include "shell/page.h"
#include "task/page_openers.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

// One entry of the roles list: the owner entry or a role.
struct RoleRow {
    std::string id;        // "owner" or the role id in decimal
    std::string name;      // "" for the owner (the view shows "roles.owner")
    bool owner = false;
    std::int64_t members = 0;
    std::string badge_key;  // "roles.system", "roles.default_badge" or ""
    std::string icon;       // the icon shown: "lock" for the owner, else role_icon
    QColor color;           // the tile's colour; invalid: the theme's fallback
    bool selected = false;
    bool operator==(const RoleRow&) const = default;
};

// The list's entries for a loaded list, `editing` the role id of the edit record (none: no
// record). The owner entry is selected only without a record; a record whose role the list lacks
// selects no entry.
std::vector<RoleRow> role_rows(const sdk::ProjectRolesListResult& list, std::optional<std::int64_t> editing);

// Which role a load opens: `wanted` when the list has it, else the first role; none for an empty
// list.
std::optional<sdk::ProjectRole> chosen_role(const sdk::ProjectRolesListResult& list, std::optional<std::int64_t> wanted);

class RolesPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's roles route")
    // Failed only while no list came: a later failed load keeps the list shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // The list is loaded and the user may manage roles: the editing controls work.
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(QAbstractItemModel* abilities READ abilities CONSTANT)
    // The buttons of a scoped ability, in order. Roles: scope, scope_text.
    Q_PROPERTY(QAbstractItemModel* scopes READ scopes CONSTANT)
    Q_PROPERTY(QStringList icons READ icons NOTIFY changed)
    // The icon each of `icons` shows, in the same order.
    Q_PROPERTY(QStringList icon_sources READ icon_sources NOTIFY changed)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)
    // The editor shows the owner: no edit record, or its role is not in the list.
    Q_PROPERTY(bool owner_view READ owner_view NOTIFY changed)
    // Counts the edit records made, so the name field takes each new record's name.
    Q_PROPERTY(int edit_serial READ edit_serial NOTIFY changed)
    Q_PROPERTY(QString edit_name READ edit_name NOTIFY changed)
    Q_PROPERTY(QString edit_color READ edit_color NOTIFY changed)
    // The edit record's colour; invalid when its text is not a colour.
    Q_PROPERTY(QColor edit_tint READ edit_tint NOTIFY changed)
    Q_PROPERTY(QString edit_icon READ edit_icon NOTIFY changed)
    Q_PROPERTY(bool edit_default READ edit_default NOTIFY changed)
    // Of the shown role as loaded: a role the service keeps itself, the agents' role, and whether
    // it may be deleted and its default switch used.
    Q_PROPERTY(bool shown_system READ shown_system NOTIFY changed)
    Q_PROPERTY(bool shown_agent READ shown_agent NOTIFY changed)
    Q_PROPERTY(bool delete_enabled READ delete_enabled NOTIFY changed)
    Q_PROPERTY(bool default_locked READ default_locked NOTIFY changed)

public:
    RolesPage(std::shared_ptr<sdk::ApiClient> api, std::string slug, QObject* parent = nullptr);

    const std::string& slug() const { return slug_; }
    const std::optional<sdk::ProjectRolesListResult>& list() const { return list_; }
    const std::optional<RoleEdit>& editing() const { return editing_; }
    // The role the editor shows: the list's role of the edit record.
    const sdk::ProjectRole* shown_role() const;

    kit::LoadState load_state() const { return load_; }
    bool editable() const { return list_ && list_->can_manage; }
    bool saving() const { return saving_; }
    QAbstractItemModel* rows() { return &rows_; }
    QAbstractItemModel* abilities() { return &abilities_; }
    QAbstractItemModel* scopes() { return &scopes_; }
    const std::vector<role_abilities::ScopeChoice>& scope_records() const { return scopes_.records(); }
    const std::vector<RoleRow>& row_records() const { return rows_.records(); }
    const std::vector<role_abilities::Row>& ability_records() const { return abilities_.records(); }
    QStringList icons() const;
    QStringList icon_sources() const;
    QStringList palette() const;
    bool owner_view() const { return shown_role() == nullptr; }
    int edit_serial() const { return edit_serial_; }
    QString edit_name() const;
    QString edit_color() const;
    QColor edit_tint() const;
    QString edit_icon() const;
    bool edit_default() const { return editing_ && editing_->is_default; }
    bool shown_system() const;
    bool shown_agent() const;
    bool delete_enabled() const;
    bool default_locked() const;

    // The window the page is shown in: its dialogs and the toasts of answers go there.
    void set_window(QQuickWindow* window) { window_ = window; }

    // GET /p/{slug}/roles; the answer opens `select` when given (else the open role, else the
    // first).
    void load(std::optional<std::int64_t> select = std::nullopt);
    Q_INVOKABLE void reload() { load(); }
    // Opens a role by its id in decimal in a new edit record, or "owner" (or an id the list does
    // not have): the owner entry. Unsaved edits are dropped.
    Q_INVOKABLE void select_role(const QString& id);
    void select_role(const std::optional<sdk::ProjectRole>& role);

    // Edits of the open record; nothing without one.
    Q_INVOKABLE void set_name(const QString& name);
    Q_INVOKABLE void set_color(const QString& color);
    Q_INVOKABLE void set_icon(const QString& icon);
    Q_INVOKABLE void set_default(bool on);
    void set_ability(const std::string& key, sdk::Json value);
    Q_INVOKABLE void set_ability_scope(const QString& key, const QString& scope);
    Q_INVOKABLE void set_ability_on(const QString& key, bool on);
    // Whether a swatch's colour is the record's.
    Q_INVOKABLE bool is_color(const QString& color) const;
    // A swatch's fill: the colour, or transparent when the text is not one.
    Q_INVOKABLE QColor swatch_color(const QString& color) const;
    // The icon a role icon name shows (role_icon).
    Q_INVOKABLE QString icon_of(const QString& name) const {
        return QString::fromStdString(role_icon(name.toStdString()));
    }

    // PATCH /p/{slug}/roles/{id} with the record, then a reload that keeps the role open.
    Q_INVOKABLE void save();
    // POST /p/{slug}/roles/{id}/duplicate; the copy opens.
    Q_INVOKABLE void duplicate();
    // DELETE /p/{slug}/roles/{id}; the owner entry shows until the reload opens the first role.
    void delete_role(std::int64_t id);
    // The delete button: the deletion's confirmation of the shown role as the editor showed it,
    // over the page's window.
    Q_INVOKABLE void ask_delete();
    // Opens a confirmation over the page's window; its confirm button deletes its role while
    // the page lives (the dialog holds only a weak handle of the page).
    void open_confirmation(page_openers::Confirmation confirmation);
    // The new-role form, for the dialog the view opens; the page keeps it while it lives.
    Q_INVOKABLE project_pages::RoleCreate* open_create();
    // The form's dialog closed: the form goes (an answer on its way is dropped).
    Q_INVOKABLE void drop_create(project_pages::RoleCreate* form);

Q_SIGNALS:
    void changed();

private:
    friend struct RolesPageAccess;
    void apply_load(sdk::ProjectRolesListResult list, std::optional<std::int64_t> select, bool keep_edit);
    void load_keeping_edit(std::int64_t saved);
    void refresh();
    void edited();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string slug_;
    std::optional<sdk::ProjectRolesListResult> list_;
    std::optional<RoleEdit> editing_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    bool saving_ = false;
    int edit_serial_ = 0;
    kit::RecordListModel<RoleRow, &RoleRow::id> rows_;
    kit::RecordListModel<role_abilities::Row, &role_abilities::Row::id> abilities_;
    kit::RecordListModel<role_abilities::ScopeChoice, &role_abilities::ScopeChoice::scope> scopes_;
    QPointer<QQuickWindow> window_;
    std::function<void()> delete_click_;  // of the shown role; none without one
};

}  // namespace project_pages
