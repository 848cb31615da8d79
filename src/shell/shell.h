#pragma once

// The signed-in shell: the rail, its handle, and the page area that shows one page at a time,
// chosen by the current route. It owns the "projects" query of the signed-in user, keeps the
// three most recently shown boards alive out of view, and takes deep links and requests to open
// a task.
//
//   auto* shell = new shell::Shell({.queries = session->queries(), .api = session->api()});
//   shell->navigate(shell::ShellRoute::project("alpha"));
//   shell->open_task("alpha", "t-42");     // shows alpha's board and hands it the task

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "avatar.h"
#include "deep_link.h"
#include "dropdown.h"
#include "kit/record_list_model.h"
#include "projects_query.h"
#include "shell/dashboard/dashboard.h"
#include "shell/page.h"
#include "shell/rail.h"
#include "shell/route.h"

#include <QQuickWindow>

namespace kit {
class PopupMenu;
}
namespace dropdown {
class MenuBuilder;
}
namespace realtime {
class Realtime;
}

namespace shell {

// An entry of the rail: a route of the shell or a web path on the service's site.
struct NavItem {
    std::string id;     // the label key is "nav." + id; also the row's objectName
    std::string icon;
    std::optional<ShellRoute> route;
    std::string web_path;  // when route is absent
};

// The items when no project is in view.
std::vector<NavItem> global_nav_items();
// What makes the items of a project in view (the project pages offer theirs at start-up). Without
// one, a project shows its board and its settings.
using ProjectNav = std::function<std::vector<NavItem>(const sdk::Project& project)>;
void set_project_nav(ProjectNav nav);

// A rail item as the rail shows it: the item's id (its objectName and label key), icon, whether
// it opens a web page and whether it is the page in view.
struct NavRow {
    std::string id;
    std::string icon;
    bool web = false;
    bool active = false;
    bool operator==(const NavRow&) const = default;
};

// One of the boards kept alive: the most recent first.
struct BoardEntry {
    std::string slug;
    QPointer<Page> page;
};

class Shell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
    Q_PROPERTY(int route_kind READ route_kind NOTIFY route_changed)
    Q_PROPERTY(shell::ShellRoute route READ route NOTIFY route_changed)
    Q_PROPERTY(shell::Page* page READ page NOTIFY route_changed)
    Q_PROPERTY(QString board_slug READ board_slug NOTIFY route_changed)
    Q_PROPERTY(QObject* boards READ boards_object CONSTANT)
    Q_PROPERTY(shell::Rail* rail READ rail CONSTANT)
    // The rail's items (roles: item_id, icon, web, nav_active): a page switch changes the two
    // rows whose mark moves.
    Q_PROPERTY(QObject* nav_items READ nav_items_object CONSTANT)
    Q_PROPERTY(QVariantMap current_project READ current_project NOTIFY nav_changed)
    Q_PROPERTY(dashboard::Dashboard* dashboard READ dashboard NOTIFY dashboard_changed)
    Q_PROPERTY(QObject* inbox READ inbox NOTIFY inbox_changed)
    Q_PROPERTY(QUrl bell_view READ bell_view NOTIFY inbox_changed)
    Q_PROPERTY(dropdown::MenuBuilder* switcher_builder READ switcher_builder CONSTANT)
    // The account row of the rail: the signed-in user as the session holds it now.
    Q_PROPERTY(QString user_label READ user_label NOTIFY account_changed)
    Q_PROPERTY(avatar::PersonAvatar account_avatar READ account_avatar NOTIFY account_changed)

public:
    struct Services {
        std::shared_ptr<query_cache::QueryClient> queries;  // none: no projects list (views tests)
        std::shared_ptr<sdk::ApiClient> api;
        Rail* rail = nullptr;                       // none: the app-wide rail
        realtime::Realtime* hub = nullptr;          // none: the app-wide hub
        // The service origin for web items; opens an address, giving an error text on failure.
        std::string origin;
        std::function<std::optional<std::string>(const QUrl&)> open_url;
        // Makes the dashboard (unset: none, the tests of the frame alone).
        std::function<dashboard::Dashboard*(Shell*)> make_dashboard;
        std::function<void()> sign_out;
        std::optional<sdk::UserBrief> user;  // at the start; set_user() follows the session
    };

    explicit Shell(QObject* parent = nullptr);
    Shell(Services services, QObject* parent = nullptr);
    ~Shell() override;

    // ---- Page switch

    const ShellRoute& route() const { return route_; }
    int route_kind() const { return route_.kind; }
    // Switches the page area; the same route again does nothing.
    void navigate(const ShellRoute& route);
    // QML: navigate_to(ShellRoute.Settings, "", 4)
    Q_INVOKABLE void navigate_to(int kind, const QString& slug = {}, int number = 0);
    // A deep link from the root view.
    void open_link(const deep_link::DeepLink& link);
    // The newest link taken.
    const std::optional<deep_link::DeepLink>& last_link() const { return last_link_; }

    // The page shown now when it is neither a board nor the dashboard.
    Page* page() const { return route_.kind == ShellRoute::Project ? nullptr : page_.data(); }
    // The board shown now, when the route is a project.
    Page* board() const;
    QString board_slug() const;
    const std::vector<BoardEntry>& boards() const { return boards_.records(); }
    QAbstractItemModel* boards_model() { return &boards_; }
    QObject* boards_object() { return &boards_; }

    // ---- Projects

    // The cached list ("projects"), when it has arrived.
    const std::vector<sdk::Project>* cached_projects() const;
    const sdk::Project* find_cached_project(const std::string& slug) const;
    void invalidate_projects();
    // The project in view: the route's project when the cached list has it.
    const sdk::Project* project_in_view() const;

    // ---- Rail

    Rail* rail() const { return rail_; }
    // One frame of the shell while the rail moves: the rail reads the clock again and its
    // width, labels and handle follow (timed as the shell's render with VURO_PROFILE=1).
    Q_INVOKABLE void frame();
    std::vector<NavItem> nav_items() const;
    QObject* nav_items_object() { return &nav_rows_; }
    const std::vector<NavRow>& nav_rows() const { return nav_rows_.records(); }
    QVariantMap current_project() const;
    // The click of the rail item with this id.
    Q_INVOKABLE void open_nav(const QString& id);
    // Fills the project switcher's menu (at every opening).
    void fill_switcher(kit::PopupMenu& menu);
    dropdown::MenuBuilder* switcher_builder() const { return switcher_builder_; }
    Q_INVOKABLE void sign_out();
    Q_INVOKABLE void toggle_theme();
    QString user_label() const;
    avatar::PersonAvatar account_avatar() const;
    // The session's user changed (a rename, a new picture): the account row follows; the same
    // user again changes nothing.
    void set_user(std::optional<sdk::UserBrief> user);

    // ---- Dashboard, inbox, settings

    // The dashboard, made the first time the dashboard route is shown.
    dashboard::Dashboard* dashboard() const { return dashboard_; }
    Q_INVOKABLE void ensure_dashboard();

    QObject* inbox() const { return inbox_; }
    QUrl bell_view() const { return bell_view_; }
    void set_inbox(QObject* inbox, QUrl bell_view);

    void on_dashboard_open_project(const std::string& slug);
    void on_invite_finished(const std::optional<std::string>& slug);
    void on_settings_event(const SettingsEvent& event);

    // The window the shell lives in: its activation revalidates the cached queries.
    Q_INVOKABLE void attach_window(QQuickWindow* window);

public Q_SLOTS:
    // Shows the project's board and hands it the task to open.
    // (The inbox's open_task_requested names the project by its slug.)
    void open_task(const QString& project, const QString& task_id);

public:
    void open_task_of(const std::string& slug, const std::string& task_id);

Q_SIGNALS:
    void route_changed();
    void nav_changed();
    void dashboard_changed();
    void inbox_changed();
    void account_changed();

private:
    PageContext context_for(const ShellRoute& route);
    void show_page(const ShellRoute& route);
    void show_board(const std::string& slug);
    // Lets the page in the page area go (the kept settings page stays).
    void release_page();
    void revalidate_all(bool reconnect);
    void refresh_nav_rows();

    Services services_;
    Rail* rail_;
    ShellRoute route_;
    kit::RecordListModel<BoardEntry, &BoardEntry::slug> boards_;
    kit::RecordListModel<NavRow> nav_rows_;
    QPointer<Page> page_;
    // The settings page, made on the first settings route and kept until the dashboard.
    QPointer<Page> settings_page_;
    std::optional<projects_query::ProjectsQuery> projects_;
    QPointer<dashboard::Dashboard> dashboard_;
    QPointer<QObject> inbox_;
    QUrl bell_view_;
    QPointer<QQuickWindow> window_;
    dropdown::MenuBuilder* switcher_builder_;
    std::optional<deep_link::DeepLink> last_link_;
};

}  // namespace shell
