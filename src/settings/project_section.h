#pragma once

// The project's own settings: name, description and agents' instructions, colour, access
// switches and deletion. Made from the settings view's copy of the project; loads nothing.
//
//   auto* section = new settings::ProjectSection(project, api);
//   section->set_listener([view](settings::ProjectSectionEvent e) { ... });
//   section->save_general();          // PATCH {"name":…,"description":…,"agent_instructions":…}
//   section->pick_color("#6750A4");   // PATCH {"color":"#6750A4"}
//
// Every click sends its own request at once; each answer is applied as it arrives. A successful
// update replaces the project (the inputs keep what was typed) and tells the listener `Saved`;
// a deletion tells it `Deleted`, also when the section has gone meanwhile, so that the shell
// still leaves the deleted project.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <string>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "sdk/result.h"

class QQuickItem;

namespace settings {

// What the section tells the settings view; the values are those of
// SettingsView::on_project_section_event.
enum class ProjectSectionEvent : std::uint8_t { Saved = 0, Deleted = 1 };

// The palette offered, in display order; an entry is sent as written.
const QStringList& project_colors();

// The palette entry equal to `color` ignoring ASCII case, or "" (also for no colour).
QString chosen_color(const std::optional<std::string>& color);

// Whether the user may edit the project's settings: the "settings_manage" ability, else
// `can_manage`.
bool may_edit(const sdk::Project& project);

// The body of the Save button: the three texts trimmed, all three always present.
sdk::ProjectUpdate general_update(const QString& name, const QString& description, const QString& instructions);

class ProjectSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // The inputs' texts as typed.
    Q_PROPERTY(QString name_text MEMBER name_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString description_text MEMBER description_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString instructions_text MEMBER instructions_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString instructions_placeholder READ instructions_placeholder CONSTANT)
    Q_PROPERTY(bool can_edit READ can_edit NOTIFY changed)
    Q_PROPERTY(bool can_delete READ can_delete NOTIFY changed)
    // The switch states: public_link moves on the click, disable_tests on the answer.
    Q_PROPERTY(bool public_link READ public_link NOTIFY changed)
    Q_PROPERTY(bool disable_tests READ disable_tests NOTIFY changed)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)
    // The palette entry shown as chosen, "" for none.
    Q_PROPERTY(QString chosen_color READ chosen NOTIFY changed)

public:
    using Listener = std::function<void(ProjectSectionEvent)>;

    ProjectSection(sdk::Project project, std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    void set_listener(Listener listener) { listener_ = std::move(listener); }

    const sdk::Project& project() const { return project_; }
    QString instructions_placeholder() const { return instructions_placeholder_; }
    bool can_edit() const { return may_edit(project_); }
    bool can_delete() const { return project_.can_delete; }
    bool public_link() const { return public_link_; }
    bool disable_tests() const { return project_.disable_tests; }
    QStringList colors() const { return project_colors(); }
    QString chosen() const { return chosen_color(project_.color); }

    Q_INVOKABLE void save_general();
    Q_INVOKABLE void pick_color(const QString& color);
    Q_INVOKABLE void set_public_link(bool on);
    Q_INVOKABLE void set_disable_tests(bool on);
    // Asks first (the delete confirmation over `over`'s window); confirming deletes.
    Q_INVOKABLE void confirm_delete(QQuickItem* over);
    // Sends the deletion.
    void remove();

    void save(sdk::ProjectUpdate update);
    // `sent_public_link`: the update carried the public-link switch, which a failure puts back.
    void apply_save(sdk::Result<sdk::Project> result, bool sent_public_link = false);

Q_SIGNALS:
    void changed();
    void inputs_changed();

private:
    sdk::Project project_;
    std::shared_ptr<sdk::ApiClient> api_;
    QString name_text_;
    QString description_text_;
    QString instructions_text_;
    QString instructions_placeholder_;
    bool public_link_ = false;
    Listener listener_;
};

}  // namespace settings
