#pragma once

// The pieces of the roles screens that show and change a role's looks and abilities: the icon
// and colour rules, the abilities panel's rows (grouped by adjacency, each a switch or three
// scope buttons), the body of a role's save, and the new-role form `RoleCreate`.
//
//   auto rows = role_abilities::rows(list.permissions, &edit.abilities);   // or nullptr: the owner
//   auto request = roles_editor::save_request(edit);   // nothing when the record cannot form one
//
//   auto* form = new project_pages::RoleCreate(api, "atlas", icons, page);
//   form->set_name(" Design ");
//   form->save();             // POST /p/atlas/roles {"name":"Design","color":"#16A878","icon":"shield"}

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.h"
#include "sdk/json.h"
#include "sdk/models/roles.h"
#include "sdk/result.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

class RolesPage;

// The roles' colours, in the order the pickers offer them.
inline constexpr std::array<std::string_view, 8> role_palette{"#3984FF", "#16A878", "#7C4DFF", "#E9781B",
                                                             "#D73A69", "#00A7D4", "#F6B100", "#79747E"};
// The palette as QML reads it.
QStringList palette_texts();
// The colour of a role that has none.
inline constexpr std::string_view default_role_color = "#3984FF";

// The icon a role's icon name shows: one of the sixteen names the service knows, else "shield".
std::string role_icon(const std::optional<std::string>& name);
// Whether the icon name is one of those sixteen.
bool is_role_icon(std::string_view name);
// Two colour texts are the same colour: equal with ASCII letters folded to one case.
bool same_color(std::string_view a, std::string_view b);
// A swatch's fill: the colour of "#" and six hexadecimal digits, else fully transparent.
QColor swatch_fill(std::string_view text);

// What a row of the abilities panel is; in QML by the name AbilityRowKind (AbilityRowKind.Scoped).
namespace ability_row_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(AbilityRowKind)
enum class Kind : int { Heading = 0, Switch = 1, Scoped = 2 };
Q_ENUM_NS(Kind)
}  // namespace ability_row_kind

namespace role_abilities {

// The 23 abilities of a role's save, in its order, and whether each takes a scope.
struct AbilityKind {
    std::string_view key;
    bool scoped = false;
};
extern const std::array<AbilityKind, 23> request_abilities;

// A run of adjacent permissions of one group; a group that comes back later starts another.
struct Block {
    std::string group;
    std::vector<sdk::ProjectRolesListResultPermission> permissions;
};
std::vector<Block> blocks(const std::vector<sdk::ProjectRolesListResultPermission>& permissions);

// The value a row shows: with no values object every ability at its most ("all", true); with
// one, the object's member as it is, a missing one "none" or false.
sdk::Json value_of(const sdk::ProjectRolesListResultPermission& permission, const sdk::Json* values);
// A switch is on only for the boolean true.
bool switch_on(const sdk::Json& value);
// The scope a row marks: the value when it is exactly "none", "own" or "all", else "".
std::string marked_scope(const sdk::Json& value);

// One row of the panel: a block's heading or one ability.
struct Row {
    using Kind = ability_row_kind::Kind;
    std::string id;    // unique in the panel: "h{block}" or "a{position}:{key}"
    Kind kind = Kind::Heading;
    std::string key;   // the ability; the group for a heading
    std::string text;  // the heading upper-cased, or the ability's label
    bool on = false;            // Switch
    std::string scope;          // Scoped: "none", "own", "all" or ""
    bool operator==(const Row&) const = default;
};
// The panel's rows for the permissions in order, the values read from `values` (nullptr: none).
std::vector<Row> rows(const std::vector<sdk::ProjectRolesListResultPermission>& permissions, const sdk::Json* values);

// One of the buttons a scoped ability offers: the scope it sets and its text.
struct ScopeChoice {
    std::string scope;  // "none", "own" or "all"
    std::string text;
    bool operator==(const ScopeChoice&) const = default;
};
// The scopes from the least to the most, with their texts in the current language.
std::vector<ScopeChoice> scope_choices();

}  // namespace role_abilities

// The editable copy of one role.
struct RoleEdit {
    std::int64_t role_id = 0;
    std::string name;
    std::string color;                // the role's, or "#3984FF"
    std::optional<std::string> icon;
    bool is_default = false;
    sdk::Json abilities = sdk::Json::object();  // members keep their order; new ones go last

    static RoleEdit from(const sdk::ProjectRole& role);
};

namespace roles_editor {

// The JSON the save reads its request from: the name trimmed of Unicode white space, the colour,
// the icon or null, the default flag and the abilities, any of the 23 keys the record lacks
// filled with what the panel shows for it ("none" or false).
sdk::Json save_body(const RoleEdit& edit);
// The request of a save; an error when the body does not read (a member of the wrong kind).
sdk::Result<sdk::SaveProjectRoleRequest> save_request(const RoleEdit& edit);
// Why a request cannot be sent: an icon outside the sixteen names or a scope outside the three,
// as an error of the decode kind; nothing when it can.
std::optional<sdk::Error> unsendable(const sdk::SaveProjectRoleRequest& request);

}  // namespace roles_editor

// The new-role form: a name, one of the eight colours and one of the icons the service offers.
// "Create" sends it; on success the roles page reloads with the new role open and the window's
// dialog closes, on failure the form stays open with the reason.
class RoleCreate final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the roles page")
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY changed)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)
    // The icon each of `icons` shows, in the same order.
    Q_PROPERTY(QStringList icon_sources READ icon_sources CONSTANT)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    RoleCreate(std::shared_ptr<sdk::ApiClient> api, std::string project, std::vector<std::string> icons,
               RolesPage* page, QObject* parent = nullptr);

    QString name() const { return QString::fromStdString(name_); }
    void set_name(const QString& name);
    QString color() const { return QString::fromStdString(color_); }
    QString icon() const { return QString::fromStdString(icon_); }
    QStringList icons() const;
    QStringList icon_sources() const;
    QStringList palette() const { return palette_texts(); }
    QString error() const { return QString::fromStdString(error_.value_or(std::string())); }
    bool saving() const { return saving_; }
    const std::optional<std::string>& error_text() const { return error_; }

    // The window whose dialog closes after a success.
    void set_window(QQuickWindow* window) { window_ = window; }

    Q_INVOKABLE void set_color(const QString& color);
    Q_INVOKABLE void set_icon(const QString& icon);
    // Sends the form; nothing for an empty name or while a request is under way.
    Q_INVOKABLE void save();
    // Whether the swatch's colour is the chosen one.
    Q_INVOKABLE bool is_color(const QString& color) const;
    // A swatch's fill: the colour, or transparent when the text is not one.
    Q_INVOKABLE QColor swatch_color(const QString& color) const;
    // The icon a role icon name shows (role_icon).
    Q_INVOKABLE QString icon_of(const QString& name) const {
        return QString::fromStdString(role_icon(name.toStdString()));
    }

    // The create request's answer: the page reloads and the dialog closes, or the error shows.
    void finish(sdk::Result<sdk::ProjectRole> result);

Q_SIGNALS:
    void changed();

private:

    std::shared_ptr<sdk::ApiClient> api_;
    std::string slug_;
    std::vector<std::string> icons_;
    std::string color_ = "#16A878";
    std::string icon_ = "shield";
    std::optional<std::string> error_;
    std::string name_;
    QPointer<RolesPage> page_;
    QPointer<QQuickWindow> window_;
    bool saving_ = false;
};

}  // namespace project_pages
