// The settings page in a window against a scripted service, driven by element ids: the sidebar,
// the general section's pills and boxes, the application section's pills and switches and the
// storage card; pictures of the sections.

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "i18n.h"
#include "prefs.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/app_section.h"
#include "settings/general_section.h"
#include "settings/settings_view.h"
#include "shell/rail.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"

using nlohmann::json;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

// Drives the real page with mouse clicks and checks the pills and boxes, the stored preferences
// and the recorded requests. The server, client, engine and rail are made once in initTestCase and
// shared; a view and its window last for one test and go in cleanup. Preferences, the server's
// event list and the rail's state therefore carry over from one test to the next, so a new test
// must not assume their starting values. A test of the page calls open first, as the id helpers
// search the current window.
class SettingsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<shell::Rail> rail;
    std::unique_ptr<settings::SettingsView> view;
    std::unique_ptr<QQuickWindow> window;
    // The server's side of the event choice: a PATCH that names events replaces it, and later
    // answers repeat it.
    json events = json::array({"mentioned"});
    int sign_outs = 0;

    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // A null item gives false rather than a failure, so this can be polled while the page is still
    // being built.
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible() && item->width() > 0;
    }
    void click(const QString& name) {
        QQuickItem* item = nullptr;
        // Waits until the item exists and is visible; a timeout returns before the click. Visible
        // does not mean inside the viewport, so an item further down must be scrolled to first.
        QTRY_VERIFY2((item = find(name)) && item->isVisible(), qPrintable(name));
        // The click needs window coordinates. For an item of 40 by 20, the local point (20, 10) is
        // mapped through its parents to the scene.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    std::vector<QByteArray> bodies(const QByteArray& path) const {
        std::vector<QByteArray> out;
        // Keeps PATCH requests in order of arrival and skips the GETs that load the same path, so
        // size() counts changes and back() is the latest one.
        for (const auto& request : server->requests())
            if (request.method == "PATCH" && request.path == "/api/v1" + path) out.push_back(request.body);
        return out;
    }
    // Whether the choice lights the pill.
    bool lit(const QString& name) {
        auto* pill = find(name);
        return pill && QQmlProperty::read(pill, "highlighted").toBool();
    }

    void open(settings::SettingsSection section) {
        settings::SectionArgs args;
        args.api = api;
        args.rail = rail.get();
        // Signing out only counts here, so the test can tell that the button called it exactly
        // once.
        args.sign_out = [this] { ++sign_outs; };
        args.server = "https://vuro.example";
        // The view must exist before the window, which takes its plain pointer as a required
        // property at creation.
        view = std::make_unique<settings::SettingsView>(std::move(args), section);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 1200, 900, R"(
    id: window
    required property SettingsView settings_view
    Kit.WindowRoot { anchors.fill: parent; SettingsPage { anchors.fill: parent; page: window.settings_view } })",
                                           {{QStringLiteral("settings_view"), QVariant::fromValue(view.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        i18n::set_current_locale("en");
        server = std::make_unique<HttpServer>();
        // Captures this, because the answers are built from the events member at the time of each
        // request.
        server->set_handler([this](const RecordedRequest& request) {
            if (request.path == "/api/v1/settings/notifications") {
                if (request.method == "PATCH") {
                    const auto body = json::parse(request.body.toStdString());
                    // A body without this key, such as {"notify_mobile":true}, leaves the list
                    // alone. The channels below are fixed, so a channel change can be checked by
                    // its request body but not by the answer.
                    if (body.contains("notification_events")) events = body["notification_events"];
                }
                json answer = {{"channels", {{"desktop", true}, {"mobile", false}, {"email", true}}},
                               {"events", events},
                               {"event_options", {"assigned", "mentioned", "commented", "task_started", "task_overdue",
                                                  "task_completed", "agent_finished", "automation"}},
                               {"email", "anna@example.com"}};
                return Reply::json(200, QByteArray::fromStdString(answer.dump()));
            }
            // Any other path gets this same account, whatever was sent. It still says "light"
            // after a PATCH to "dark", so a lit dark pill cannot come from this answer.
            return Reply::json(200, R"({"locale":"en","theme":"light","locales":{"en":"English","ru":"Русский"}})");
        });
        // The base address already holds /api/v1; bodies() puts the same prefix before the paths
        // it looks for.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        api->set_token("t");
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        rail = std::make_unique<shell::Rail>(true, shell::Rail::Services{});
    }

    void cleanup() {
        // The window goes first, since its QML still points at the view.
        window.reset();
        view.reset();
    }

    void choice_pills_light_exact_values_and_click_when_lit() {
        // A pill's id is the prefix, a dash and its index. The options repeat "a" at 0 and 2, with
        // "A" between them, to show that lighting goes by value and not by position.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 600, 200, R"(
    id: window
    property var picked: []
    Column {
        ChoicePills {
            objectName: "letters"
            prefix: "letter"
            options: [{ value: "a", label: "a" }, { value: "A", label: "A" }, { value: "a", label: "a again" }]
            current: "a"
            onChosen: (value, index) => window.picked = window.picked.concat([value + index])
        }
        ChoicePills { objectName: "numbers"; prefix: "number"; options: [{ value: 1, label: "1" }]; current: "1" }
        ChoicePills { objectName: "none"; prefix: "none" }
    })");
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(lit("letter-0") && lit("letter-2"));
        QVERIFY(!lit("letter-1"));     // letter case counts
        QVERIFY(!lit("number-0"));     // a number is not its text
        click("letter-0");
        click("letter-1");
        // Value and index are joined, so "a" at 0 gives "a0". That entry also proves that a pill
        // already lit still reports its click.
        QTRY_COMPARE(window->property("picked").toStringList(), (QStringList{"a0", "A1"}));
        // No options: the frame and its padding alone.
        QCOMPARE(find("none")->implicitWidth(), 6.0);
    }

    void the_general_section_by_its_ids() {
        open(settings::SettingsSection::General);
        // The longer limit covers the first build of the page as well as the notifications answer.
        QTRY_VERIFY_WITH_TIMEOUT(shown("event-assigned"), 10000);
        QVERIFY(shown("settings-general"));
        // The current entry has its background; the others none.
        QVERIFY(find("settings-general")->property("color").value<QColor>().alpha() > 0);
        QCOMPARE(find("settings-app")->property("color").value<QColor>().alpha(), 0);
        // Stricter than shown() being false: no item of this name is found at all.
        QVERIFY(!find("group-project"));

        // Theme: "dark" is the third pill; clicking the lit one again sends again.
        click("theme-2");
        QTRY_VERIFY(lit("theme-2"));
        QCOMPARE(prefs::current().theme, std::string("dark"));
        // Waiting for the first request before clicking again keeps the two sends apart, so the
        // count of 2 below must come from the second click.
        QTRY_COMPARE(bodies("/settings/account").size(), 1u);
        click("theme-2");
        QTRY_COMPARE(bodies("/settings/account").size(), 2u);
        QCOMPARE(bodies("/settings/account")[0], QByteArray(R"({"theme":"dark"})"));
        click("theme-1");
        QTRY_VERIFY(lit("theme-1") && !lit("theme-2"));

        // Both the program's locale and the account answer say "en", which is the second pill.
        QVERIFY(lit("language-1"));

        // Events: checked only once the answer says so.
        QVERIFY(find("event-assigned") && !find("event-assigned")->property("checked").toBool());
        click("event-assigned");
        QTRY_VERIFY(find("event-assigned")->property("checked").toBool());
        // The whole list is sent, with the new event at its end: ["mentioned"] becomes
        // ["mentioned","assigned"]. The box is checked only after the answer, so this request is
        // already recorded and back() has an element.
        QCOMPARE(bodies("/settings/notifications").back(), QByteArray(R"({"notification_events":["mentioned","assigned"]})"));
        click("channel-mobile");
        // Polled, because until the new request arrives the last body is still the event list.
        QTRY_COMPARE(bodies("/settings/notifications").back(), QByteArray(R"({"notify_mobile":true})"));

        QVERIFY(test_support::shoot_themes(window.get(), "settings-general"));
    }

    void the_sidebar_opens_the_app_section() {
        open(settings::SettingsSection::General);
        click("settings-app");
        QTRY_VERIFY(shown("sign-out-app"));
        QCOMPARE(view->section(), settings::SettingsSection::App);

        prefs::set_task_panel_width(790);
        // The width was set from outside while the section was open; leaving and coming back shows
        // that a reopened section reads the stored 790.
        view->open(int(settings::SettingsSection::General));
        view->open(int(settings::SettingsSection::App));
        QTRY_VERIFY(shown("panel-width-1"));
        QVERIFY(lit("panel-width-1"));
        click("panel-width-2");
        QTRY_VERIFY(lit("panel-width-2"));
        QCOMPARE(prefs::current().task_panel_width, 900.0f);

        QVERIFY(find("sidebar-expanded")->property("checked").toBool());
        click("sidebar-expanded");
        // The click goes through the rail and returns to the box, so both ends are awaited.
        QTRY_VERIFY(!rail->expanded());
        QTRY_VERIFY(!find("sidebar-expanded")->property("checked").toBool());

        click("cache-limit-4");
        // The fifth pill stores 0.
        QTRY_COMPARE(prefs::current().cache_limit_gb, 0u);
        QTRY_VERIFY(lit("cache-limit-4"));
        QCOMPARE(find("app-server")->property("text").toString(), QStringLiteral("https://vuro.example"));

        // At the foot of the page.
        auto* scroll = find("settings-scroll");
        // The range is zero until the content has been laid out taller than its viewport.
        QTRY_VERIFY(QQmlProperty::read(scroll, "max_y").toDouble() > 0);
        QQmlProperty::write(scroll, "content_y", QQmlProperty::read(scroll, "max_y"));
        // A frame must pass after the scroll so that click() maps the button's new position.
        QVERIFY(test_support::wait_for_frame(window.get()));
        click("sign-out-app");
        QTRY_COMPARE(sign_outs, 1);

        QVERIFY(test_support::shoot_themes(window.get(), "settings-app"));
    }
};

QTEST_MAIN(SettingsPageTest)
#include "settings_page_test.moc"
