/*
 * Builds the sidebar from the project and the current section, and swaps the section entity shown
 * beside it. Routes come in through reopen and clicks through open; both end in open_section,
 * which makes the new entity from args_, connects its reports and then lets the old one go. args_
 * holds the view's copy of the project: the sections' reports update it, and the sidebar and later
 * sections are made from it. A new project must therefore be in args_ before a section is opened.
 */
#include "settings/settings_view.h"

#include <QPointer>
#include <QQmlEngine>

#include "attachment_cache/mod.h"
#include "session.h"
#include "settings/display_section.h"
#include "settings/images_section.h"
#include "settings/project_section.h"
#include "shell/rail.h"
#include "shell/sections.h"
#include "shell/shell.h"

namespace settings {

namespace {

kit::RecordRoles<SidebarRow> sidebar_roles() {
    return {kit::role("row_id", &SidebarRow::id),       kit::role("group", &SidebarRow::group),
            kit::role("label", &SidebarRow::label),     kit::role("translated", &SidebarRow::translated),
            kit::role("icon", &SidebarRow::icon),       kit::role("section", &SidebarRow::section),
            kit::role("current", &SidebarRow::current)};
}

// The prefix keeps a group apart from an entry of the same name: "group-app" is the label,
// "settings-app" the section.
SidebarRow group(const char* id, const char* label) { return {.id = std::string("group-") + id, .group = true, .label = label}; }

SidebarRow entry(SettingsSection section, SettingsSection current, const std::optional<sdk::Project>& project) {
    const auto& info = section_info(section);
    SidebarRow row{.id = "settings-" + std::string(info.id),
                   .label = std::string(info.label),
                   .icon = std::string(info.icon),
                   .section = static_cast<int>(section),
                   .current = section == current};
    // The only entry that reads the project; its label in the section table is empty.
    if (section == SettingsSection::Project) {
        // The project's own name, not a translated word.
        row.label = project ? project->name : std::string();
        row.translated = false;
    }
    return row;
}

}  // namespace

std::vector<SidebarRow> sidebar_rows(const std::optional<sdk::Project>& project, SettingsSection current) {
    std::vector<SidebarRow> rows;
    rows.push_back(group("account", "settings.group_account"));
    for (auto section : {SettingsSection::Profile, SettingsSection::General, SettingsSection::Sessions,
                         SettingsSection::AiConnections, SettingsSection::Billing})
        rows.push_back(entry(section, current, project));
    rows.push_back(group("app", "settings.group_app"));
    rows.push_back(entry(SettingsSection::App, current, project));
    // Without a project the list ends here with eight rows: two group labels and six entries.
    if (!project) return rows;
    const auto offered = shell::section::allowed_sections(*project);
    rows.push_back(group("project", "settings.group_project"));
    // The numbers are cast and then looked up unchecked, so allowed_sections has to give numbers
    // of SettingsSection.
    for (auto number : offered.project) rows.push_back(entry(static_cast<SettingsSection>(number), current, project));
    if (!offered.development.empty()) {
        rows.push_back(group("development", "settings.group_development"));
        for (auto number : offered.development) rows.push_back(entry(static_cast<SettingsSection>(number), current, project));
    }
    return rows;
}

SettingsView::SettingsView(SectionArgs args, SettingsSection section, QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/Settings/SettingsPage.qml")), parent),
      args_(std::move(args)),
      sidebar_(sidebar_roles()) {
    // Made on the application section; opening it again is then nothing.
    auto slot = make_section(SettingsSection::App, args_, this);
    content_ = slot.entity;
    content_view_ = slot.view;
    section_ = SettingsSection::App;
    // Asked for App, this returns at once, which is why the members are filled and the sidebar
    // refreshed here as well.
    open_section(section);
    refresh_sidebar();
}

SettingsView::~SettingsView() = default;

void SettingsView::reopen(std::uint8_t section, const std::optional<sdk::Project>& project) {
    const auto wanted = section_from_number(section);
    // A route with an unknown number lands on Profile, while open ignores such a number and stays
    // where it is.
    reopen_at(wanted ? *wanted : SettingsSection::Profile, project);
}

void SettingsView::reopen_at(SettingsSection section, std::optional<sdk::Project> project) {
    // Projects are compared by slug: none to none is no change; none to one, one to none and "a"
    // to "b" are. This has to be worked out before the next line replaces the old project.
    const bool changed = args_.project ? !(project && project->slug == args_.project->slug) : project.has_value();
    args_.project = std::move(project);
    if (changed && is_project_section(section_)) {
        // The old project's section is left for the first one the new project offers, or for
        // Profile without a project. Going from ProjectDisplay of "a" to ProjectDisplay of "b"
        // thus passes through that first section, and the call below makes the display section for
        // "b". If the first section is the wanted one, the call below does nothing.
        const SettingsSection first =
            args_.project ? static_cast<SettingsSection>(shell::section::allowed_sections(*args_.project).first())
                          : SettingsSection::Profile;
        // Not the current section any more, so the next call makes it anew.
        section_ = SettingsSection::App;
        open_section(first);
    }
    open_section(section);
    // open_section may have returned early, yet the project's name or abilities can differ under
    // the same slug.
    refresh_sidebar();
}

void SettingsView::open_section(SettingsSection section) {
    if (section == section_) return;
    // Kept until the end of the switch, because content_ is overwritten below.
    QObject* before = content_;
    // The section going away reports nothing more (its subscription ends with the switch).
    if (before) disconnect(before, nullptr, this, nullptr);
    auto slot = make_section(section, args_, this);
    if (auto* project = qobject_cast<ProjectSection*>(slot.entity)) {
        // Held apart from the section: a deletion answered after the section has gone still
        // reaches this view.
        project->set_listener([view = QPointer<SettingsView>(this), section = QPointer<ProjectSection>(project),
                               gone = args_.project_gone](ProjectSectionEvent event) {
            // The listener holds weak pointers to the view and the section but its own copy of
            // project_gone, so that one can be called after both have gone.
            if (!view) {
                // The page went before the answer (the user went home): the shell still forgets
                // the project and leaves it.
                if (event == ProjectSectionEvent::Deleted && gone) gone();
                return;
            }
            // A saved project is the service's record now: the sidebar shows its new name.
            if (event == ProjectSectionEvent::Saved && section && view->content() == section.data())
                view->take_saved(section->project());
            view->on_project_section_event(static_cast<std::uint8_t>(event));
        });
    }
    // All three change before content_changed is emitted, since QML reads content, content_view
    // and section again on that one signal.
    content_ = slot.entity;
    content_view_ = slot.view;
    section_ = section;
    // Empty for the other sections. Opening the display section fixes the slug that its events
    // carry.
    display_slug_ = args_.project && section == SettingsSection::ProjectDisplay ? args_.project->slug : std::string();
    // The casts pick out the sections that report by signal; for another type they give null and
    // nothing is connected.
    if (auto* display = qobject_cast<DisplaySection*>(content_.data()))
        connect(display, &DisplaySection::value_changed, this, &SettingsView::on_display_event);
    if (auto* images = qobject_cast<ImagesSection*>(content_.data()))
        connect(images, &ImagesSection::project_changed, this, &SettingsView::on_images_event);
    refresh_sidebar();
    Q_EMIT content_changed();
    // After the view has let go of it; its late answers are dropped with it.
    if (before) before->deleteLater();
}

void SettingsView::open(int section) {
    if (const auto wanted = section_from_number(section)) open_section(*wanted);
}

void SettingsView::on_project_section_event(std::uint8_t event) {
    shell::SettingsEvent out;
    out.kind = event == 1 ? shell::SettingsEvent::ProjectGone : shell::SettingsEvent::ProjectsChanged;
    Q_EMIT settings_event(out);
}

void SettingsView::take_saved(const sdk::Project& project) {
    // A record of another project must not replace the copy the sidebar shows.
    if (!args_.project || args_.project->slug != project.slug) return;
    args_.project = project;
    refresh_sidebar();
}

void SettingsView::on_images_event(const sdk::Project& project) {
    args_.project = project;
    refresh_sidebar();
    Q_EMIT settings_event(shell::SettingsEvent{.kind = shell::SettingsEvent::ProjectsChanged});
}

void SettingsView::on_display_event(bool show_descriptions) {
    // Written to the view's copy too, so that a section made later from args_ starts with the
    // current flag.
    if (args_.project) args_.project->show_task_descriptions = show_descriptions;
    Q_EMIT settings_event(shell::SettingsEvent{
        .kind = shell::SettingsEvent::DisplayChanged, .slug = display_slug_, .show_descriptions = show_descriptions});
}

// The rows are built anew each time from args_ and section_, so both must be up to date before the
// call.
void SettingsView::refresh_sidebar() { sidebar_.replace(sidebar_rows(args_.project, section_)); }

void register_settings_page() {
    const auto make = [](const shell::ShellRoute&, const shell::PageContext& context) -> shell::Page* {
        SectionArgs args;
        // Without a session args.api keeps its default value, and the page is made all the same.
        if (session::Session* session = session::Session::global()) args.api = session->api();
        args.project = context.project;
        args.window = context.window;
        args.rail = context.shell ? context.shell->rail() : &shell::Rail::global();
        // The sections get plain callbacks and need not know the shell; whether there is one is
        // checked at the call.
        args.sign_out = [shell = context.shell] {
            if (shell) shell->sign_out();
        };
        args.project_gone = [shell = context.shell] {
            if (shell) shell->on_settings_event(shell::SettingsEvent{.kind = shell::SettingsEvent::ProjectGone});
        };
        args.cache = attachment_cache::AttachmentCache::global();
        args.server = session::api_base_url();
        const auto section = section_from_number(context.section);
        return new SettingsView(std::move(args), section ? *section : SettingsSection::Profile);
    };
    // Both routes share one function, so the kind of page depends on the context's project and
    // section, not on the route.
    shell::register_page(shell::ShellRoute::Settings, make);
    shell::register_page(shell::ShellRoute::ProjectSettings, make);
}

}  // namespace settings
