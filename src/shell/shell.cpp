/*
 * Turns routes into pages and owns those pages. Navigation prepares the page first, then stores
 * the route and signals, so listeners see both in step. Up to three boards are held in order of
 * last use, a settings page may be kept for reuse, and other pages are released when replaced. The
 * navigation rows, the switcher and the page contexts look projects up in the cached list, which
 * may not be loaded yet. That list is refetched on visits to the dashboard and on settings events,
 * while a realtime resync or a window becoming active revalidates the queries.
 */
#include "shell/shell.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickWindow>

#include "kit/popup_menu.h"
#include "qml_prepare.h"
#include "appearance.h"
#include "i18n.h"
#include "profile.h"
#include "realtime/hub.h"
#include "view_failure.h"
#include "shell/dashboard/dashboard.h"
#include "shell/invite/invite_page.h"
#include "shell/sections.h"

namespace shell {

std::vector<NavItem> global_nav_items() {
    return {
        {"overview", "house", ShellRoute::dashboard(), {}},
        {"ai_connections", "bot", ShellRoute::settings(section::ai_connections), {}},
        {"billing", "wallet", ShellRoute::settings(section::billing), {}},
        {"settings", "settings", ShellRoute::settings(section::general), {}},
    };
}

namespace {
// Shared by all shells in the process and made on first use, so the setter works however early it
// is called.
ProjectNav& project_nav() {
    static ProjectNav nav;
    return nav;
}
}  // namespace

// Emits nothing: rows already built pick up the new builder at the next nav_changed, so install it
// before a project is shown.
void set_project_nav(ProjectNav nav) { project_nav() = std::move(nav); }

namespace {
kit::RecordRoles<NavRow> nav_roles() {
    return {kit::role("item_id", &NavRow::id), kit::role("icon", &NavRow::icon), kit::role("web", &NavRow::web),
            kit::role("nav_active", &NavRow::active)};
}
kit::RecordRoles<BoardEntry> board_roles() {
    return {
        kit::role("slug", &BoardEntry::slug),
        kit::role<BoardEntry>("page", [](const BoardEntry& e) { return QVariant::fromValue<QObject*>(e.page.data()); }),
    };
}
}  // namespace

Shell::Shell(QObject* parent) : Shell(Services{}, parent) {}

Shell::Shell(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      rail_(services_.rail ? services_.rail : &Rail::global()),
      boards_(board_roles()),
      nav_rows_(nav_roles()),
      switcher_builder_(new dropdown::MenuBuilder([this](kit::PopupMenu& menu) { fill_switcher(menu); }, this)) {
    // Whatever changes the rail (the route, the projects list) rebuilds its rows.
    connect(this, &Shell::nav_changed, this, &Shell::refresh_nav_rows);
    // No signal has fired yet, so the first rows are built by hand. The projects query does not
    // exist at this point, which makes them the global items.
    refresh_nav_rows();
    // Without both services there is no projects query, and every project lookup returns null.
    if (services_.queries && services_.api) {
        projects_.emplace(projects_query::declare(services_.queries, services_.api));
        connect(projects_->entity(), &query_cache::QueryEntityBase::changed, this, &Shell::nav_changed);
    }
    // The global hub is used only by a shell that has queries; one made without them and without a
    // hub of its own listens to nothing.
    auto* hub = services_.hub ? services_.hub : (services_.queries ? &realtime::Realtime::global() : nullptr);
    if (hub) {
        connect(hub, &realtime::Realtime::event, this, [this](const realtime::RealtimeEvent& event) {
            if (std::holds_alternative<realtime::RealtimeEvent::Resynced>(event.value)) revalidate_all(true);
        });
    }
}

Shell::~Shell() {
    // The pages are children of the shell, but QObject would delete them only after the shell's
    // members are gone; deleting them here keeps those members alive meanwhile. The settings page
    // may also be the current page, hence the comparison.
    for (const auto& entry : boards_.records()) delete entry.page.data();
    if (settings_page_ != page_) delete settings_page_.data();
    delete page_.data();
}

// ---- Page switch

void Shell::navigate(const ShellRoute& route) {
    // Asking for the current route does nothing, not even a reload; callers that want fresh data
    // must ask for it themselves.
    if (route == route_) return;
    switch (route.kind) {
    case ShellRoute::Dashboard:
        invalidate_projects();
        if (dashboard_) dashboard_->load();
        // Must run while settings_page_ is still set: release_page compares against it and leaves
        // that page to the lines below.
        release_page();
        // The dashboard lets the settings page go too (a deleted project's settings with it).
        if (settings_page_) settings_page_->deleteLater();
        settings_page_ = nullptr;
        break;
    case ShellRoute::Project:
        show_board(route.slug);
        break;
    default:
        show_page(route);
        break;
    }
    // Keeps the route as requested, even when show_page fell back to the profile section. It is
    // set before the signals because refresh_nav_rows compares each item with it.
    route_ = route;
    Q_EMIT route_changed();
    Q_EMIT nav_changed();
}

void Shell::navigate_to(int kind, const QString& slug, int number) {
    const std::string text = slug.toStdString();
    switch (kind) {
    case ShellRoute::Dashboard: return navigate(ShellRoute::dashboard());
    case ShellRoute::Project: return navigate(ShellRoute::project(text));
    case ShellRoute::Settings: return navigate(ShellRoute::settings(static_cast<std::uint8_t>(number)));
    case ShellRoute::ProjectSettings: return navigate(ShellRoute::project_settings(text));
    case ShellRoute::Invite: return navigate(ShellRoute::invite(text));
    case ShellRoute::ProjectPage:
        // For a project page the number is the page kind; one outside the enum's 0 to 4 is ignored
        // and the current page stays.
        if (number >= 0 && number <= 4) navigate(ShellRoute::project_page(text, static_cast<ProjectPageKind>(number)));
        return;
    default: return;
    }
}

void Shell::open_link(const deep_link::DeepLink& link) {
    last_link_ = link;
    std::visit(
        [this](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // The last branch takes every alternative that is neither a board nor a task, so a new
            // kind of link needs its own branch here unless it carries an invite token.
            if constexpr (std::is_same_v<T, deep_link::Board>) navigate(ShellRoute::project(value.project));
            else if constexpr (std::is_same_v<T, deep_link::Task>) open_task_of(value.project, value.task);
            else navigate(ShellRoute::invite(value.token));
        },
        link.value);
}

Page* Shell::board() const {
    // Boards outlive a visit to another page, so the route has to be checked too. On a project
    // route the front record is the shown board, because show_board puts it there.
    if (route_.kind != ShellRoute::Project || boards_.records().empty()) return nullptr;
    return boards_.records().front().page.data();
}

QString Shell::board_slug() const {
    return route_.kind == ShellRoute::Project ? route_.slug_text() : QString();
}

PageContext Shell::context_for(const ShellRoute& route) {
    PageContext context;
    context.shell = this;
    // The callback is handed to a page and may be called after the shell is gone; the weak pointer
    // then turns it into a no-op.
    QPointer<Shell> weak(this);
    context.navigate_to_task = [weak](const std::string& slug, const std::string& task_id) {
        if (weak) weak->open_task_of(slug, task_id);
    };
    if (route.names_project()) {
        // With the list not loaded or the slug unknown, the context goes out without a project,
        // and pages must cope with that.
        if (const auto* project = find_cached_project(route.slug)) context.project = *project;
    }
    context.window = window_;
    return context;
}

void Shell::show_board(const std::string& slug) {
    // Edits a copy and hands it over whole, so the views never see a half-changed order.
    std::vector<BoardEntry> next = boards_.records();
    BoardEntry entry;
    auto found = std::find_if(next.begin(), next.end(), [&](const BoardEntry& e) { return e.slug == slug; });
    // A board still held is reused with its state and only moves to the front.
    if (found != next.end()) {
        entry = *found;
        next.erase(found);
    } else {
        const auto route = ShellRoute::project(slug);
        entry = {slug, make_page(route, context_for(route))};
        entry.page->setParent(this);
        // Keeps the QML engine from garbage-collecting a page that the shell still holds.
        QQmlEngine::setObjectOwnership(entry.page, QQmlEngine::CppOwnership);
        connect(entry.page, &Page::settings_event, this, &Shell::on_settings_event);
    }
    next.insert(next.begin(), entry);
    std::vector<QPointer<Page>> dropped;
    // With b, c, d held, opening a gives a, b, c, d and drops d, the one unused for longest. Going
    // back to c then gives c, a, b and drops nothing.
    while (next.size() > 3) {
        dropped.push_back(next.back().page);
        next.pop_back();
    }
    boards_.replace(std::move(next));
    // Only after the model has been replaced, so no record still points at a page that is about to
    // go.
    for (auto& page : dropped) {
        if (page) page->deleteLater();
    }
    release_page();
}

void Shell::release_page() {
    // After the views let go of it.
    if (page_ && page_ != settings_page_) page_->deleteLater();
    page_ = nullptr;
}

void Shell::show_page(const ShellRoute& requested) {
    // A copy, since a project that cannot be found turns the route into account settings below.
    ShellRoute route = requested;
    std::uint8_t opened_section = route.section;
    if (route.kind == ShellRoute::ProjectSettings) {
        // Without the project (list not loaded, no such slug) the account settings open at the
        // profile; with it, at the first section its user is offered.
        if (const auto* project = find_cached_project(route.slug)) opened_section = section::allowed_sections(*project).first();
        else route = ShellRoute::settings(section::profile);
    }
    Page* next = nullptr;
    const bool settings = route.kind == ShellRoute::Settings || route.kind == ShellRoute::ProjectSettings;
    if (settings && settings_page_) {
        // The kept settings page follows the route; its current section is not made again.
        const auto context = context_for(route);
        settings_page_->reopen(opened_section, context.project);
        // Skipped when the settings page is already showing; otherwise the page it replaces goes
        // first.
        if (page_ != settings_page_) release_page();
        page_ = settings_page_;
        return;
    }
    if (route.kind == ShellRoute::Invite) {
        auto* invite = new InvitePage(route.token, services_.api);
        // Connected before load() so that an early result is not missed.
        connect(invite, &InvitePage::finished, this, &Shell::on_invite_finished);
        // The page loads from the moment it is made, not from its first showing.
        invite->load();
        next = invite;
    } else {
        PageContext context = context_for(route);
        context.section = opened_section;
        next = make_page(route, context);
    }
    next->setParent(this);
    QQmlEngine::setObjectOwnership(next, QQmlEngine::CppOwnership);
    connect(next, &Page::settings_event, this, &Shell::on_settings_event);
    release_page();
    // The page itself decides through kept() whether it survives. Settings reach this line only
    // when no settings page was held, so none is overwritten.
    if (settings && next->kept()) settings_page_ = next;
    page_ = next;
}

void Shell::open_task(const QString& project, const QString& task_id) {
    open_task_of(project.toStdString(), task_id.toStdString());
}

void Shell::open_task_of(const std::string& slug, const std::string& task_id) {
    // If this board is already showing, navigate returns at once and the task is still handed to
    // it below.
    navigate(ShellRoute::project(slug));
    if (Page* shown = board()) shown->set_pending_task(task_id);
}

// ---- Projects

const std::vector<sdk::Project>* Shell::cached_projects() const {
    if (!projects_) return nullptr;
    const auto& data = projects_->state().data;
    // Null means the list has not loaded, as opposed to an empty list. The pointer leads into the
    // query's own state, so use it at once and do not keep it across a refetch.
    return data ? &*data : nullptr;
}

const sdk::Project* Shell::find_cached_project(const std::string& slug) const {
    const auto* list = cached_projects();
    if (!list) return nullptr;
    auto found = std::find_if(list->begin(), list->end(), [&](const sdk::Project& p) { return p.slug == slug; });
    return found == list->end() ? nullptr : &*found;
}

void Shell::invalidate_projects() {
    if (projects_) projects_->refetch();
}

const sdk::Project* Shell::project_in_view() const {
    return route_.names_project() ? find_cached_project(route_.slug) : nullptr;
}

void Shell::revalidate_all(bool reconnect) {
    if (services_.queries) services_.queries->dispatch(query_cache::QueryEvent::RevalidateAll{reconnect});
}

void Shell::attach_window(QQuickWindow* window) {
    if (window_ == window) return;
    // Otherwise the previous window would go on triggering revalidation when activated.
    if (window_) disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (!window) return;
    connect(window, &QWindow::activeChanged, this, [this] {
        // The signal fires both on gaining and on losing activation; only the gain revalidates.
        if (window_ && window_->isActive()) revalidate_all(false);
    });
}

// ---- Rail

std::vector<NavItem> Shell::nav_items() const {
    // On a project route whose project is not in the cached list, the global items stand in until
    // nav_changed follows the list's arrival.
    if (const auto* project = project_in_view()) {
        if (project_nav()) return project_nav()(*project);
        return {{"board", "square-kanban", ShellRoute::project(project->slug), {}},
                {"settings", "settings", ShellRoute::project_settings(project->slug), {}}};
    }
    return global_nav_items();
}

void Shell::frame() {
    // The span ends when what follows the rail's change (the bindings of the rail's view and
    // of the page area's edge) has run.
    profile::ScopedSpan span("shell");
    // tick() emits changed() synchronously, which is how the bindings come to run inside the span.
    rail_->tick();
}

void Shell::refresh_nav_rows() {
    std::vector<NavRow> rows;
    // An item is active only when its whole route matches: at the billing section "billing" is
    // marked and "settings", which points at the general section, is not. An item without a route
    // leads to the web and is never active.
    for (const auto& item : nav_items())
        rows.push_back({item.id, item.icon, !item.route.has_value(), item.route && *item.route == route_});
    nav_rows_.replace(std::move(rows));
}

QVariantMap Shell::current_project() const {
    QVariantMap map;
    // Outside a project, or with the project not cached, the map stays empty; a missing colour or
    // avatar becomes an empty string.
    if (const auto* project = project_in_view()) {
        map["slug"] = QString::fromStdString(project->slug);
        map["name"] = QString::fromStdString(project->name);
        map["color"] = QString::fromStdString(project->color.value_or(""));
        map["avatar_url"] = QString::fromStdString(project->avatar_url.value_or(""));
    }
    return map;
}

void Shell::open_nav(const QString& id) {
    const std::string key = id.toStdString();
    for (const auto& item : nav_items()) {
        if (item.id != key) continue;
        // Navigating rebuilds nav_rows_, but this loop walks its own list, so the rebuild does not
        // disturb it.
        if (item.route) return navigate(*item.route);
        const QUrl address(QString::fromStdString(services_.origin + item.web_path));
        std::optional<std::string> error;
        // A supplied opener replaces the desktop's and reports failure by returning a text; both
        // ways end in the same error handling below.
        if (services_.open_url) error = services_.open_url(address);
        else if (!QDesktopServices::openUrl(address)) error = "the desktop could not open the address";
        if (error) view_failure::handle_text(*error, {.report = view_failure::Report::failure("open a page on the web")});
        return;
    }
}

namespace {
kit::MenuRowItem switcher_badge(const sdk::Project& project) {
    return {qml_plugins::view_url("SwitcherBadge", "Shell"),
            {{"name", QString::fromStdString(project.name)},
             {"color_text", QString::fromStdString(project.color.value_or(""))},
             {"avatar_url", QString::fromStdString(project.avatar_url.value_or(""))}}};
}
}  // namespace

void Shell::fill_switcher(kit::PopupMenu& menu) {
    const auto* list = cached_projects();
    const std::string current = route_.names_project() ? route_.slug : std::string();
    QPointer<Shell> weak(this);
    bool any = false;
    // A list that is not loaded and one that is empty give the same menu: just the entry for all
    // projects, with no separator.
    if (list) {
        for (const auto& project : *list) {
            // The action holds its own copy of the slug, because the list may be refetched while
            // the menu is open.
            menu.add_action({.label = QString::fromStdString(project.name),
                             .checked = project.slug == current,
                             .on_activate = [weak, slug = project.slug] {
                                 if (weak) weak->navigate(ShellRoute::project(slug));
                             },
                             .key = QString::fromStdString(project.slug),
                             .custom = switcher_badge(project)});
            any = true;
        }
    }
    if (any) menu.add_separator();
    menu.add_action({.label = QString::fromStdString(i18n::translate("nav.all_projects")), .icon = "house", .on_activate = [weak] {
                          if (weak) weak->navigate(ShellRoute::dashboard());
                      }});
}

void Shell::sign_out() {
    if (services_.sign_out) services_.sign_out();
}

QString Shell::user_label() const {
    return services_.user ? QString::fromStdString(services_.user->display_label()) : QString();
}

avatar::PersonAvatar Shell::account_avatar() const {
    if (!services_.user) return {};
    return avatar::user_avatar(*services_.user, 30);
}

void Shell::set_user(std::optional<sdk::UserBrief> user) {
    // Setting an equal user emits nothing, so the account bindings are not evaluated again for no
    // change.
    if (user == services_.user) return;
    services_.user = std::move(user);
    Q_EMIT account_changed();
}

void Shell::toggle_theme() { appearance::toggle_theme(); }

// ---- Dashboard, inbox, settings

void Shell::ensure_dashboard() {
    // Made at most once. A factory that returned null is asked again on the next call, as
    // dashboard_ is still unset.
    if (dashboard_ || !services_.make_dashboard) return;
    dashboard_ = services_.make_dashboard(this);
    if (!dashboard_) return;
    QQmlEngine::setObjectOwnership(dashboard_, QQmlEngine::CppOwnership);
    connect(dashboard_, &dashboard::Dashboard::open_project, this,
            [this](const QString& slug) { on_dashboard_open_project(slug.toStdString()); });
    connect(dashboard_, &dashboard::Dashboard::open_task, this, qOverload<const QString&, const QString&>(&Shell::open_task));
    Q_EMIT dashboard_changed();
}

void Shell::set_inbox(QObject* inbox, QUrl bell_view) {
    inbox_ = inbox;
    bell_view_ = std::move(bell_view);
    Q_EMIT inbox_changed();
}

void Shell::on_dashboard_open_project(const std::string& slug) {
    // The dashboard can name a project the cached list lacks. The refetch is only started here;
    // navigation does not wait for it.
    if (!find_cached_project(slug)) invalidate_projects();
    navigate(ShellRoute::project(slug));
}

void Shell::on_invite_finished(const std::optional<std::string>& slug) {
    if (slug) {
        // A project just joined is probably not in the cached list yet, so the refetch starts
        // before its board opens.
        invalidate_projects();
        navigate(ShellRoute::project(*slug));
    } else {
        navigate(ShellRoute::dashboard());
    }
}

void Shell::on_settings_event(const SettingsEvent& event) {
    // Done for each kind of event, since any of them may have changed what the list says about a
    // project.
    invalidate_projects();
    switch (event.kind) {
    case SettingsEvent::ProjectsChanged: break;
    case SettingsEvent::ProjectGone:
        // Already home (the user left the settings before the deletion was answered): the
        // dashboard loads again, so that its cards drop the project too.
        if (route_.kind == ShellRoute::Dashboard && dashboard_) dashboard_->load();
        else navigate(ShellRoute::dashboard());
        break;
    case SettingsEvent::DisplayChanged:
        // Goes through all held boards, not only the shown one, so a board in the background is up
        // to date when the user returns to it.
        for (const auto& entry : boards_.records()) {
            if (entry.slug == event.slug && entry.page) entry.page->set_show_descriptions(event.show_descriptions);
        }
        break;
    }
}

}  // namespace shell
