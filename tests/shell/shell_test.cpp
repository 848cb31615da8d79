// The shell's page switch, board MRU, task hand-over, settings and invitation events, rail
// items, the project switcher and the badge, with the projects list from the scripted server.
#include <QSignalSpy>
#include <QTest>

#include "kit/popup_menu.h"
#include "project_pages/nav_items.h"
#include "realtime/hub.h"
#include "shell/badge.h"
#include "shell/invite/invite_page.h"
#include "shell/shell.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using shell::ShellRoute;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Builds the answer to the projects request by plain text joining. A slug "a" gives the id "id-a"
// and the name "Name a", which the rail and switcher checks rely on. Slugs go in unescaped, so
// they must not hold quotes or backslashes. An empty list gives {"projects":[]}.
QByteArray project_list(const std::vector<std::string>& slugs) {
    std::string out = R"({"projects":[)";
    for (const auto& slug : slugs) {
        // An element ends in '}', so the last character is '[' just before the first element; that
        // alone decides where a comma goes.
        if (out.back() != '[') out += ",";
        out += R"({"id":"id-)" + slug + R"(","slug":")" + slug + R"(","name":"Name )" + slug +
               R"(","public_link":false,"is_member":true,"is_owner":true,"can_manage":true,"can_delete":true,"disable_tests":false})";
    }
    return QByteArray::fromStdString(out + "]}");
}

// A page that records what the shell hands it.
class RecordingPage final : public shell::Page {
public:
    // The factories in init() pass the route's slug as the name, so a test can tell which board it
    // holds. The tests look at the page object, not at its view.
    explicit RecordingPage(std::string name) : Page(QUrl("qrc:/none.qml")), name(std::move(name)) {}
    std::string name;
    // Kept in call order with repeats, so a task handed over twice, or to the wrong page, shows up
    // in the comparison.
    std::vector<std::string> tasks;
    std::vector<bool> descriptions;
    void set_pending_task(const std::string& task_id) override { tasks.push_back(task_id); }
    void set_show_descriptions(bool show) override { descriptions.push_back(show); }
};

// A dashboard that counts its loads.
class CountingDashboard final : public dashboard::Dashboard {
public:
    using Dashboard::Dashboard;
    // load() is replaced without calling the base, so the count shows how often the shell asked
    // for a load and no dashboard request is sent by it.
    int loads = 0;
    void load() override { ++loads; }
};

// Adds one for a request whose path matches, whatever its method. The server is new for each test,
// so the count starts at zero there.
int gets_of_projects(const HttpServer& server) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == "/api/v1/projects";
    return n;
}

}  // namespace

// init() gives each test a new server, rail and hub, and the test builds its own Shell from
// services(). The page factories registered in init() write down what the shell asked them for,
// and the tests read those records together with the requests the server saw.
class ShellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // The rail and the hub are owned here and lent to the shell as raw pointers. They must outlive
    // it, which holds because a test's shell is gone before the next init() replaces them.
    std::unique_ptr<shell::Rail> rail;
    std::unique_ptr<realtime::Realtime> hub;
    // These four records grow together, one step for each call of a factory, so back() of the
    // three vectors describes the same, latest page.
    int made = 0;
    std::vector<ShellRoute> made_routes;
    std::vector<std::optional<std::string>> context_projects;
    std::vector<int> context_sections;

    // Call it after init(): it reads the server's origin and takes the addresses of the rail and
    // the hub. The result is a fresh set that a test may still change before making its shell, as
    // the account test does with the user.
    shell::Shell::Services services() {
        shell::Shell::Services s;
        s.queries = query_cache::QueryClient::new_for_ui();
        s.api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        s.rail = rail.get();
        s.hub = hub.get();
        // Because this factory is the one in use, a test may static_cast shell.dashboard() to
        // CountingDashboard; the cast itself checks nothing.
        s.make_dashboard = [](shell::Shell* owner) { return new CountingDashboard(owner); };
        return s;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function, so records and registrations start from the
    // same state whatever ran before.
    void init() {
        server = std::make_unique<HttpServer>();
        // "Alpha" and "alpha" differ in case alone: a lookup that ignored case would mark or open
        // the wrong one in the switcher test.
        server->set_handler([](const test_support::RecordedRequest&) { return Reply::json(200, project_list({"a", "b", "Alpha", "alpha"})); });
        rail = std::make_unique<shell::Rail>(true, shell::Rail::Services{});
        hub = std::make_unique<realtime::Realtime>();
        // The project part of the rail takes its rows from this function;
        // rail_items_follow_the_context expects them as board, attributes, members, agents and
        // settings.
        shell::set_project_nav(&project_pages::nav_items);
        made = 0;
        made_routes.clear();
        context_projects.clear();
        context_sections.clear();
        // The invitation kind is left out on purpose of the list: its test expects the real
        // shell::InvitePage and not a recording one.
        for (auto kind : {ShellRoute::Project, ShellRoute::Settings, ShellRoute::ProjectSettings, ShellRoute::ProjectPage}) {
            shell::register_page(kind, [this](const ShellRoute& route, const shell::PageContext& context) {
                ++made;
                made_routes.push_back(route);
                // nullopt stands for a page made without a project, so it cannot be mistaken for a
                // project with an empty slug.
                context_projects.push_back(context.project ? std::optional(context.project->slug) : std::nullopt);
                context_sections.push_back(context.section);
                return new RecordingPage(route.slug);
            });
        }
    }
    // The registry is reached through free functions and outlives a test, while the factories
    // capture this object and its records. The placeholder test has already removed Project by the
    // time this runs, so removing a kind twice has to stay allowed.
    void cleanup() {
        for (auto kind : {ShellRoute::Project, ShellRoute::Settings, ShellRoute::ProjectSettings, ShellRoute::ProjectPage})
            shell::unregister_page(kind);
    }

    // The shell keeps three boards. Opening A, B, C and D leaves "DCB", so A, the one unused for
    // longest, is dropped; going back to a kept board reorders the list instead of making a page.
    void boards_are_kept_most_recent_first() {
        shell::Shell shell(services());
        // A QPointer turns null when its page is destroyed, so it can watch the release of A
        // without keeping A alive.
        QPointer<shell::Page> a;
        QPointer<shell::Page> b;
        for (const char* slug : {"A", "B", "C", "D"}) {
            shell.navigate(ShellRoute::project(slug));
            if (std::string(slug) == "A") a = shell.board();
            if (std::string(slug) == "B") b = shell.board();
        }
        auto slugs = [&] {
            std::string out;
            for (const auto& e : shell.boards()) out += e.slug;
            return out;
        };
        QCOMPARE(slugs(), std::string("DCB"));
        QTRY_VERIFY(a.isNull());  // released with its entry
        QCOMPARE(made, 4);
        // B was last in "DCB". Moving it to the front gives "BDC" with nothing dropped, and the
        // factory count stays at 4.
        shell.navigate(ShellRoute::project("B"));
        QCOMPARE(slugs(), std::string("BDC"));
        QCOMPARE(shell.board(), b.data());
        QCOMPARE(made, 4);  // the same view, no new one
        QCOMPARE(shell.boards_model()->rowCount(), 3);
    }

    // Every kind is opened twice in a row. The state is taken between the two calls, so the
    // comparison covers the second call alone.
    void the_same_route_twice_does_nothing() {
        shell::Shell shell(services());
        QSignalSpy spy(&shell, &shell::Shell::route_changed);
        const ShellRoute routes[] = {ShellRoute::project("a"), ShellRoute::settings(4), ShellRoute::project_page("a", shell::ProjectPageKind::Roles),
                                     ShellRoute::invite("tok")};
        for (const auto& route : routes) {
            shell.navigate(route);
            const int made_before = made;
            const int signals_before = int(spy.count());
            // No recording factory is registered for the invitation, so `made` cannot grow for it;
            // there the page pointer and the signal count carry the check.
            auto* page = shell.page();
            shell.navigate(route);
            QCOMPARE(made, made_before);
            QCOMPARE(int(spy.count()), signals_before);
            QCOMPARE(shell.page(), page);
        }
        // Differing only in payload is another route.
        shell.navigate(ShellRoute::project_page("a", shell::ProjectPageKind::Members));
        QCOMPARE(made_routes.back(), ShellRoute::project_page("a", shell::ProjectPageKind::Members));
        shell.navigate(ShellRoute::settings(5));
        QCOMPARE(made_routes.back(), ShellRoute::settings(5));
    }

    void dashboard_reloads_only_when_coming_back() {
        shell::Shell shell(services());
        // Making the shell fetches the list once. Waiting for that request here gives the later
        // counts a fixed base.
        QTRY_COMPARE(gets_of_projects(*server), 1);
        shell.navigate(ShellRoute::dashboard());  // already there
        shell.ensure_dashboard();
        auto* dashboard = static_cast<CountingDashboard*>(shell.dashboard());
        QVERIFY(dashboard);
        shell.navigate(ShellRoute::dashboard());
        QCOMPARE(dashboard->loads, 0);
        // A request that must not come cannot be waited for, so the event loop runs for 50 ms to
        // let an unwanted one reach the server before the count.
        QTest::qWait(50);
        QCOMPARE(gets_of_projects(*server), 1);

        shell.navigate(ShellRoute::project("a"));
        QVERIFY(shell.board());
        shell.navigate(ShellRoute::dashboard());
        QCOMPARE(dashboard->loads, 1);
        QTRY_COMPARE(gets_of_projects(*server), 2);
        // board() is the board in view and is null on the dashboard, while boards() still holds
        // the entry for "a".
        QVERIFY(!shell.board());
        QCOMPARE(shell.boards().size(), size_t(1));  // kept out of view

        // A project gone while the user is home already (the settings were left before the
        // deletion was answered): the dashboard loads again, so that its cards drop it.
        shell.on_settings_event({shell::SettingsEvent::ProjectGone});
        QCOMPARE(shell.route(), ShellRoute::dashboard());
        // The route is the dashboard before and after, and navigating to the same route does
        // nothing, so the load has to come from the event itself: the count goes from 1 to 2.
        QCOMPARE(dashboard->loads, 2);
    }

    // The first open_task changes the route and then hands over the task; the second finds "b" in
    // view and hands its task to the same page. Both ids must arrive, in order.
    void open_task_switches_then_hands_over() {
        shell::Shell shell(services());
        shell.navigate(ShellRoute::project("a"));
        shell.open_task(QStringLiteral("b"), QStringLiteral("t1"));
        QCOMPARE(shell.route(), ShellRoute::project("b"));
        auto* b = static_cast<RecordingPage*>(shell.board());
        QCOMPARE(b->name, std::string("b"));
        shell.open_task(QStringLiteral("b"), QStringLiteral("t2"));
        QCOMPARE(b->tasks, (std::vector<std::string>{"t1", "t2"}));
        // The list runs from newest to oldest, here b then a, so back() is the board of "a". It
        // must not have seen the tasks meant for "b".
        auto* a = static_cast<RecordingPage*>(shell.boards().back().page.data());
        QVERIFY(a->tasks.empty());

        // A deep link to a task does the same.
        shell.open_link(deep_link::DeepLink{deep_link::Task{"a", "t3"}});
        QCOMPARE(shell.route(), ShellRoute::project("a"));
        // The pointer taken above is still good: "a" was a kept board, so the link brings the same
        // page forward and hands it "t3".
        QCOMPARE(a->tasks, (std::vector<std::string>{"t3"}));
        shell.open_link(deep_link::DeepLink{deep_link::Invite{"xyz"}});
        QCOMPARE(shell.route(), ShellRoute::invite("xyz"));
    }

    void unregistered_kinds_show_the_placeholder_with_the_pending_task() {
        // With no factory for the kind the shell falls back to its PlaceholderPage, which has to
        // take a pending task like a real board. The next init() registers the kind again.
        shell::unregister_page(ShellRoute::Project);
        shell::Shell shell(services());
        shell.open_task_of("a", "t9");
        auto* placeholder = qobject_cast<shell::PlaceholderPage*>(shell.board());
        QVERIFY(placeholder);
        QCOMPARE(placeholder->pending_task(), QStringLiteral("t9"));
        QCOMPARE(placeholder->view().fileName(), QStringLiteral("PagePlaceholder.qml"));
    }

    void project_settings_open_at_the_first_offered_section_or_the_profile() {
        // "a" lets its user view the settings; "b" does not.
        server->set_handler([](const test_support::RecordedRequest&) {
            // The indexes follow the order of the slugs given to project_list: 0 is "a", 1 is "b".
            auto list = sdk::Json::parse(project_list({"a", "b"}).toStdString());
            list["projects"][0]["abilities"] = {{"settings_view", true}};
            list["projects"][1]["abilities"] = {{"settings_view", false}};
            // The delay leaves a stretch in which the shell has no list, which the first
            // navigation below needs.
            return Reply::json(200, QByteArray::fromStdString(list.dump())).after(200ms);
        });
        shell::Shell shell(services());
        // Before the list arrives: the account settings at the profile.
        shell.navigate(ShellRoute::project_settings("a"));
        // The factory received settings(0), so the shell had replaced the requested route before
        // making the page.
        QCOMPARE(made_routes.back(), ShellRoute::settings(0));
        QCOMPARE(context_sections.back(), 0);
        QTRY_VERIFY(shell.cached_projects() != nullptr);
        shell.navigate(ShellRoute::project_settings("missing"));
        QCOMPARE(made_routes.back(), ShellRoute::settings(0));
        shell.navigate(ShellRoute::project_settings("a"));
        QCOMPARE(made_routes.back(), ShellRoute::project_settings("a"));
        QCOMPARE(context_projects.back(), std::optional<std::string>("a"));
        QCOMPARE(context_sections.back(), 6);  // the project section
        shell.navigate(ShellRoute::project_settings("b"));
        QCOMPARE(context_projects.back(), std::optional<std::string>("b"));
        QCOMPARE(context_sections.back(), 9);  // notifications, the first it may see
        // The route still names the project's settings: the section chosen for the user travels in
        // the page context, not in the route.
        QCOMPARE(shell.route(), ShellRoute::project_settings("b"));
        shell.navigate(ShellRoute::settings(4));
        QCOMPARE(context_sections.back(), 4);
    }

    void an_invitation_page_loads_as_it_is_made() {
        server->set_handler([](const test_support::RecordedRequest& request) {
            if (request.path == "/api/v1/invites/xyz") return Reply::json(404, R"({"message":"gone"})");
            return Reply::json(200, project_list({"a"}));
        });
        shell::Shell shell(services());
        shell.navigate(ShellRoute::invite("xyz"));
        auto* page = qobject_cast<shell::InvitePage*>(shell.page());
        QVERIFY(page);
        // Nothing here asks the page to load, so the request must start with its making. The 404
        // answer becomes the failure kind Lost.
        QTRY_VERIFY(page->load_state().failed());
        QCOMPARE(page->load_state().failure, kit::LoadState::Failure::Lost);
        int gets = 0;
        for (const auto& r : server->requests()) gets += r.path == "/api/v1/invites/xyz";
        QCOMPARE(gets, 1);
    }

    void events_of_the_pages() {
        shell::Shell shell(services());
        QTRY_VERIFY(shell.cached_projects() != nullptr);
        // The counts below are relative to this one, as making the shell has already fetched the
        // list.
        const int gets = gets_of_projects(*server);
        // A dashboard project missing from the list refetches it and still opens.
        shell.on_dashboard_open_project("zzz");
        QCOMPARE(shell.route(), ShellRoute::project("zzz"));
        QTRY_COMPARE(gets_of_projects(*server), gets + 1);
        shell.on_dashboard_open_project("a");
        QCOMPARE(shell.route(), ShellRoute::project("a"));
        // "a" is in the list, so opening it must not fetch again; the wait gives a wrong request
        // time to show.
        QTest::qWait(50);
        QCOMPARE(gets_of_projects(*server), gets + 1);

        shell.navigate(ShellRoute::project("b"));
        // After "zzz", "a" and "b" the boards run b, a, zzz, so index 1 is "a", which is out of
        // view.
        auto* a = static_cast<RecordingPage*>(shell.boards()[1].page.data());
        // Emitted from the page, so the shell's connection to a board out of view is tested too.
        // The new setting goes to the board of "a" alone, and the list is fetched once more.
        Q_EMIT a->settings_event({shell::SettingsEvent::DisplayChanged, "a", true});
        QCOMPARE(a->descriptions, std::vector<bool>{true});
        QCOMPARE(static_cast<RecordingPage*>(shell.board())->descriptions.size(), size_t(0));
        QTRY_COMPARE(gets_of_projects(*server), gets + 2);
        shell.on_settings_event({shell::SettingsEvent::ProjectGone});
        QCOMPARE(shell.route(), ShellRoute::dashboard());
        // A finished invitation with a slug opens that project; without one it leads back to the
        // dashboard.
        shell.on_invite_finished(std::string("b"));
        QCOMPARE(shell.route(), ShellRoute::project("b"));
        shell.on_invite_finished(std::nullopt);
        QCOMPARE(shell.route(), ShellRoute::dashboard());
    }

    void resync_revalidates_the_projects() {
        shell::Shell shell(services());
        QTRY_COMPARE(gets_of_projects(*server), 1);
        // A fresh list would not be fetched again, so the wait passes the 2 s limit by 100 ms.
        // Connected must still cause no request; Resynced must.
        QTest::qWait(2100);  // the list goes stale after 2 s
        Q_EMIT hub->event(realtime::RealtimeEvent(realtime::RealtimeEvent::Connected{}));
        QTest::qWait(50);
        QCOMPARE(gets_of_projects(*server), 1);
        Q_EMIT hub->event(realtime::RealtimeEvent(realtime::RealtimeEvent::Resynced{}));
        QTRY_COMPARE(gets_of_projects(*server), 2);
    }

    void rail_items_follow_the_context() {
        // The list comes late enough for the checks before it to see none.
        server->set_handler([](const test_support::RecordedRequest&) {
            return Reply::json(200, project_list({"a", "b", "Alpha", "alpha"})).after(500ms);
        });
        shell::Shell shell(services());
        // Writes the rows as one line, such as "board,members*", where the star marks the active
        // row, so one comparison covers order, ids and mark.
        auto ids = [&] {
            std::string out;
            for (const auto& row : shell.nav_rows()) out += (out.empty() ? "" : ",") + row.id + (row.active ? "*" : "");
            return out;
        };
        QCOMPARE(ids(), std::string("overview*,ai_connections,billing,settings"));
        // The mark moves: the two rows change, the rail keeps its delegates.
        auto* rows = qobject_cast<QAbstractItemModel*>(shell.nav_items_object());
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        shell.navigate(ShellRoute::settings(4));
        QCOMPARE(ids(), std::string("overview,ai_connections,billing*,settings"));
        // One change for the row that loses the mark (overview) and one for the row that gains it
        // (billing).
        QCOMPARE(changed.count(), 2);
        QCOMPARE(resets.count() + inserted.count(), 0);
        QVERIFY(shell.current_project().isEmpty());
        shell.navigate(ShellRoute::invite("t"));
        QCOMPARE(ids(), std::string("overview,ai_connections,billing,settings"));
        shell.navigate(ShellRoute::project("a"));
        QCOMPARE(ids(), std::string("overview,ai_connections,billing,settings"));  // list not loaded yet
        // The rows change to the project's when the list arrives, with no further navigation.
        QTRY_VERIFY(shell.cached_projects() != nullptr);
        QCOMPARE(ids(), std::string("board*,attributes,members,agents,settings"));
        QCOMPARE(shell.current_project()["name"].toString(), QStringLiteral("Name a"));
        shell.open_nav(QStringLiteral("members"));
        QCOMPARE(shell.route(), ShellRoute::project_page("a", shell::ProjectPageKind::Members));
        QCOMPARE(ids(), std::string("board,attributes,members*,agents,settings"));
        // The list is loaded by now, but it has no such slug, so there is no current project to
        // describe.
        shell.navigate(ShellRoute::project("nope"));
        QVERIFY(shell.current_project().isEmpty());
    }

    void the_account_row_follows_the_sessions_user() {
        sdk::UserBrief ada;
        ada.id = "u1";
        ada.email = "ada@example.org";
        ada.display_name = "Ada";
        // The user is set before the shell is made, so the first label is there from the start and
        // the spy, made later, counts just the changes.
        auto s = services();
        s.user = ada;
        shell::Shell shell(std::move(s));
        QSignalSpy changed(&shell, &shell::Shell::account_changed);
        QCOMPARE(shell.user_label(), QStringLiteral("Ada"));

        auto renamed = ada;
        renamed.display_name = "Ada Lovelace";
        renamed.avatar_url = "https://example.org/ada.png";
        shell.set_user(renamed);
        // Name and picture changed in one call give one signal, not two.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shell.user_label(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(shell.account_avatar().name, QStringLiteral("Ada Lovelace"));
        QCOMPARE(shell.account_avatar().avatar_url, QStringLiteral("https://example.org/ada.png"));

        // The session notifies on every change of its own: the same user again is no change.
        shell.set_user(renamed);
        QCOMPARE(changed.count(), 1);

        shell.set_user(std::nullopt);
        QCOMPARE(changed.count(), 2);
        QVERIFY(shell.user_label().isEmpty());
    }

    void switcher_lists_the_projects() {
        // Held by pointer so that the shell can be destroyed below while a menu it filled is still
        // alive.
        std::unique_ptr<shell::Shell> shell = std::make_unique<shell::Shell>(services());
        QTRY_VERIFY(shell->cached_projects() != nullptr);
        shell->navigate(ShellRoute::project("alpha"));
        kit::PopupMenu menu;
        shell->fill_switcher(menu);
        QStringList rows;
        for (int row = 0; row < menu.rowCount(); ++row) {
            const auto index = menu.index(row);
            const bool separator = index.data(kit::PopupMenu::KindRole).value<kit::PopupMenu::Kind>() == kit::PopupMenu::Kind::Separator;
            rows << (separator ? QStringLiteral("-")
                               : index.data(kit::PopupMenu::LabelRole).toString() +
                                     (index.data(kit::PopupMenu::CheckedRole).toBool() ? "*" : ""));
        }
        QCOMPARE(rows, QStringList({"Name a", "Name b", "Name Alpha", "Name alpha*", "-", "All projects"}));
        // Rows count from 0, so 2 is "Name Alpha". The route must get that exact spelling, not the
        // "alpha" in view.
        menu.activate(2);
        QCOMPARE(shell->route(), ShellRoute::project("Alpha"));

        kit::PopupMenu late;
        shell->fill_switcher(late);
        shell.reset();
        late.activate(0);  // the shell is gone: nothing happens, nothing crashes
    }

    void badge_letter_and_colour() {
        // The first letter is put in upper case: "ß" becomes the two letters "SS", and "ё", two
        // bytes in UTF-8, is taken whole. An empty name gives an empty initial.
        QCOMPARE(shell::badge_initial("straße"), std::string("S"));
        QCOMPARE(shell::badge_initial("ßeta"), std::string("SS"));
        QCOMPARE(shell::badge_initial("ёлка"), std::string("Ё"));
        QCOMPARE(shell::badge_initial(""), std::string());
        QCOMPARE(shell::badge_background("#C2185B").name(), QStringLiteral("#c2185b"));
        // An empty colour gives the fallback. Five digits and the name "red" must give the same
        // one, although QColor itself would accept "red".
        const QColor fallback = shell::badge_background("");
        QCOMPARE(shell::badge_background("#C2185"), fallback);
        QCOMPARE(shell::badge_background("red"), fallback);
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
