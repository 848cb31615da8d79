#pragma once

// The settings page: a sidebar of sections (the account's, this app's and, with a project, the
// project's own and its development sections, as the user's abilities offer them) and the
// current section's entity beside it. The shell keeps one page and points it at later routes
// with reopen(); a sidebar click opens a section without going through the shell's route.
//
//   auto* view = new settings::SettingsView(args, SettingsSection::General);
//   view->reopen(SettingsSection::General, other_project);   // rebuilt for the other project
//   QML: Loader { source: view.content_view } with { section: view.content }

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/record_list_model.h"
#include "sdk/models/project.h"
#include "settings/section_factory.h"
#include "settings/settings_section.h"
#include "shell/page.h"

namespace settings {

// A line of the sidebar: a group label ("group-account") or a section's entry
// ("settings-general").
struct SidebarRow {
    std::string id;
    bool group = false;
    std::string label;        // a text key, or the project's name as it stands
    bool translated = true;   // false: `label` is shown as it is
    std::string icon;
    int section = -1;         // entries: the section's number
    bool current = false;
    bool operator==(const SidebarRow&) const = default;
};

// The sidebar for a project (or none) and the current section.
std::vector<SidebarRow> sidebar_rows(const std::optional<sdk::Project>& project, SettingsSection current);

class SettingsView final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
    Q_PROPERTY(QObject* content READ content NOTIFY content_changed)
    Q_PROPERTY(QUrl content_view READ content_view NOTIFY content_changed)
    Q_PROPERTY(int section READ section_number NOTIFY content_changed)
    // Rows: row_id, group, label, translated, icon, section, current.
    Q_PROPERTY(QObject* sidebar READ sidebar_object CONSTANT)

public:
    // Made on the application section, then opened at `section`.
    SettingsView(SectionArgs args, SettingsSection section, QObject* parent = nullptr);
    ~SettingsView() override;

    bool kept() const override { return true; }
    void reopen(std::uint8_t section, const std::optional<sdk::Project>& project) override;
    // Points the view at a section and project: a change of project rebuilds a project section
    // even when the section stays; the same project keeps the section's entity.
    void reopen_at(SettingsSection section, std::optional<sdk::Project> project);
    // Makes the section's entity unless it is the current one.
    void open_section(SettingsSection section);
    // A sidebar click.
    Q_INVOKABLE void open(int section);

    SettingsSection section() const { return section_; }
    int section_number() const { return static_cast<int>(section_); }
    QObject* content() const { return content_; }
    QUrl content_view() const { return content_view_; }
    const std::optional<sdk::Project>& project() const { return args_.project; }
    QObject* sidebar_object() { return &sidebar_; }
    const std::vector<SidebarRow>& sidebar() const { return sidebar_.records(); }

    // What the project sections report. The project section: 1 the project was deleted, any
    // other value it was saved.
    void on_project_section_event(std::uint8_t event);
    // The project section's record after a save: the view's copy, so that the sidebar's entry
    // shows the name as saved.
    void take_saved(const sdk::Project& project);
    // The images section: the project as it is now.
    void on_images_event(const sdk::Project& project);
    // The display section: its flag, for the project whose slug was captured at its opening.
    void on_display_event(bool show_descriptions);

Q_SIGNALS:
    void content_changed();

private:
    void refresh_sidebar();

    SectionArgs args_;
    SettingsSection section_ = SettingsSection::App;
    QPointer<QObject> content_;
    QUrl content_view_;
    std::string display_slug_;
    kit::RecordListModel<SidebarRow> sidebar_;
};

// Registers the page for the settings routes (the shell keeps the one it makes).
void register_settings_page();

}  // namespace settings
