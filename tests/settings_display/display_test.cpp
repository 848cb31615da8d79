// The project display and notification sections against a scripted service: the raw bodies of
// their saves, failures put back in the right order, the display flag reaching the shell, and
// both sections in a window driven by their element ids.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/display_section.h"
#include "settings/project_notifications_section.h"
#include "settings/settings_view.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"

using nlohmann::json;
using settings::DisplaySection;
using settings::ProjectNotificationsSection;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// A complete preferences answer. The general choice is fixed at ["mentioned"], which is what a
// reset has to show, and the offered events are listed in an order other than the one the rows
// use, so a test can tell the two apart.
QByteArray preferences(const json& events, bool customized,
                       const json& options = {"automation", "ticket_received", "assigned", "mentioned", "commented"}) {
    // The list of key and value pairs becomes an object, while a braced list holding one string,
    // such as {"mentioned"}, becomes an array of one.
    json body = {{"events", events},
                 {"default_events", {"mentioned"}},
                 {"customized", customized},
                 {"event_options", options},
                 {"show_task_descriptions", true}};
    return QByteArray::fromStdString(body.dump());
}

// The slash in the slug makes each request path show its encoding, a%2Fb. An empty optional stands
// for a project that does not say whether descriptions are shown.
sdk::Project project(std::optional<bool> show) {
    sdk::Project out;
    out.id = "p1";
    out.slug = "a/b";
    out.name = "Core";
    out.show_task_descriptions = show;
    return out;
}

// The bodies as one JSON text, for comparing.
QString text(const std::vector<json>& bodies) { return QString::fromStdString(json(bodies).dump()); }

// toggle_event takes the ticked names as a QStringList, while the section's record holds
// std::string.
QStringList qlist(const std::vector<std::string>& names) {
    QStringList out;
    for (const auto& name : names) out.append(QString::fromStdString(name));
    return out;
}

}  // namespace

// The server and client are new for each test, while the QML engine is prepared once and shared.
// Tests script the server in two ways: queued answers where the order of requests is certain, and
// a handler where the answer depends on the request.
class DisplayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<QQmlEngine> engine;

    // The parsed bodies of the saves, in the order recorded. Loads are skipped, so index 0 is the
    // first save.
    std::vector<json> patches() const {
        std::vector<json> out;
        for (const auto& request : server->requests()) {
            if (request.method != "PATCH") continue;
            // A save to another address replaces the whole result with one string naming that
            // path. The comparison then fails and prints the path.
            if (request.path != "/api/v1/p/a%2Fb/preferences") return {json("wrong path: " + request.path.toStdString())};
            out.push_back(json::parse(request.body.toStdString()));
        }
        return out;
    }
    // Counts the loads. A section that has loaded once already accounts for 1, so a reload after a
    // failure shows as 2.
    int gets() const {
        int out = 0;
        for (const auto& request : server->requests()) out += request.method == "GET";
        return out;
    }

    // Gives a section whose first load has been answered. The answer is queued first because
    // constructing the section starts the load.
    std::unique_ptr<ProjectNotificationsSection> loaded(const json& events, bool customized) {
        server->enqueue(Reply::json(200, preferences(events, customized)));
        auto section = std::make_unique<ProjectNotificationsSection>(api, "a/b");
        // The QTRY macros contain a plain return, which does not compile in a function that
        // returns a value, so the wait sits in a lambda. After a timeout the test is marked as
        // failed, but the section is still returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000); }();
        return section;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        // The pictures and checks start from a known theme, whatever the machine's own setting is.
        appearance::set_theme("light");
        i18n::set_current_locale("en");
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
    }

    void init() {
        server = std::make_unique<HttpServer>();
        // Needs the server's address, so it follows the server. The sections made in each test
        // share this one client.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        api->set_token("t");
        // The toasts are one instance for the whole process, and several tests count them, so they
        // start empty.
        kit::Toasts::instance().replace({});
    }

    // Two clicks whose answers arrive in reverse order. A failed save puts back the opposite of
    // what it sent, whatever later clicks did.
    void display_saves_each_click_and_a_failure_puts_back_the_negation() {
        DisplaySection section(api, project(std::nullopt));
        QVERIFY(!section.show_task_descriptions());  // absent counts as off
        QSignalSpy values(&section, &DisplaySection::value_changed);
        // The first save fails late, after the second click has been answered.
        server->enqueue(Reply::json(500, R"({"message":"boom"})").after(std::chrono::milliseconds(300)));
        // Queued answers are given out in the order requests arrive, so this one belongs to the
        // second click and overtakes the delayed failure.
        server->enqueue(Reply::json(200, preferences(json::array(), false)));
        section.set_show_descriptions(true);
        QVERIFY(section.show_task_descriptions());  // at once
        // Makes sure the first save has reached the server before the second is sent. Otherwise
        // the two could swap answers.
        QVERIFY(server->wait_for_requests(1));
        section.set_show_descriptions(false);
        QVERIFY(server->wait_for_requests(2));
        QCOMPARE(text(patches()), QStringLiteral(R"([{"show_task_descriptions":true},{"show_task_descriptions":false}])"));
        // The failed save of `true` puts back its negation, and says so again.
        QTRY_COMPARE_WITH_TIMEOUT(values.size(), 3, 10000);
        QCOMPARE(values[0][0].toBool(), true);
        QCOMPARE(values[1][0].toBool(), false);
        QCOMPARE(values[2][0].toBool(), false);
        QVERIFY(!section.show_task_descriptions());
        // The failure also has to be told to the user, and the toast may come just after the value
        // is put back.
        QTRY_VERIFY(!kit::Toasts::instance().records().empty());
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("Could not save"));
    }

    // Each change of the flag has to leave the settings view as an event, including the one that
    // undoes a failed save. Otherwise the shell would keep showing the refused value.
    void the_display_flag_reaches_the_shell() {
        settings::SectionArgs args;
        args.api = api;
        args.project = project(false);
        settings::SettingsView view(std::move(args), settings::SettingsSection::ProjectDisplay);
        auto* section = qobject_cast<DisplaySection*>(view.content());
        // A different section would give null here, and the test must end before it is used.
        QVERIFY(section);
        std::vector<shell::SettingsEvent> events;
        connect(&view, &shell::Page::settings_event, this,
                [&](const shell::SettingsEvent& event) { events.push_back(event); });
        server->enqueue(Reply::json(503, "{}"));
        section->set_show_descriptions(true);
        // The click, then the revert after the failed save.
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2u, 10000);
        QCOMPARE(events[0].kind, shell::SettingsEvent::DisplayChanged);
        // The event carries the slug as it is, not the encoded form used in paths.
        QCOMPARE(events[0].slug, std::string("a/b"));
        QVERIFY(events[0].show_descriptions);
        QCOMPARE(events[1].kind, shell::SettingsEvent::DisplayChanged);
        QVERIFY(!events[1].show_descriptions);
        // The view's own project follows the revert as well, not only the events sent out.
        QCOMPARE(view.project()->show_task_descriptions, std::optional<bool>(false));
    }

    // The rows come in the section's own order, not in the order the service offers them:
    // automation is offered first and shown last. ticket_received is offered and ticked but gets
    // no row.
    void notification_boxes_follow_the_fixed_order_of_offered_events() {
        auto section = loaded({"ticket_received", "assigned"}, false);
        // The slash is encoded, so the slug remains one path segment.
        QCOMPARE(server->request(0).path, QByteArray("/api/v1/p/a%2Fb/preferences"));
        const std::vector<settings::ProjectEventRow> rows{{"assigned", true}, {"mentioned", false}, {"commented", false},
                                                          {"automation", false}};
        QCOMPARE(section->event_rows(), rows);
        // Having ticked events does not make the choice the project's own. That is decided by the
        // customized flag of the answer.
        QVERIFY(!section->customized());
    }

    // Checks the three forms of the saved value: a list with the new name at the end, an empty
    // list, and null for the general choice.
    void notification_bodies_append_empty_and_null() {
        auto section = loaded({"ticket_received", "assigned"}, false);
        // Acts as the service would: a list comes back as the project's own choice, null as the
        // general one. It parses each body, and a GET has none, so it suits only a stretch of test
        // without reloads.
        server->set_handler([](const test_support::RecordedRequest& request) {
            const auto body = json::parse(request.body.toStdString());
            const json events = body["notification_events"].is_null() ? json{"mentioned"} : body["notification_events"];
            return Reply::json(200, preferences(events, !body["notification_events"].is_null()));
        });
        // Unknown names are kept, the ticked one goes to the end; shown before any answer.
        section->toggle_event(qlist(section->preferences()->events), "commented", true);
        // Compared without waiting, so the tick and the customized state must be set before
        // toggle_event returns.
        QVERIFY(section->customized());
        QCOMPARE(section->preferences()->events, (std::vector<std::string>{"ticket_received", "assigned", "commented"}));
        QVERIFY(server->wait_for_requests(2));
        QTRY_COMPARE(section->preferences()->events.size(), 3u);
        // Nothing ticked is an empty list, not the general choice.
        section->toggle_event({"assigned"}, "assigned", false);
        // The new list is built from the names passed in, not from the section's record:
        // "assigned" taken out of ["assigned"] is sent as [], although the record held three
        // names. Waiting for each request also fixes the order of the saves compared below.
        QVERIFY(server->wait_for_requests(3));
        // Reset: the general choice at once, null to the service.
        section->reset();
        QVERIFY(!section->customized());
        // The general choice comes from default_events in the loaded answer, so it can be shown
        // before the service replies.
        QCOMPARE(section->preferences()->events, std::vector<std::string>{"mentioned"});
        QVERIFY(server->wait_for_requests(4));
        QCOMPARE(text(patches()), QStringLiteral(R"([{"notification_events":["ticket_received","assigned","commented"]},)"
                                                 R"({"notification_events":[]},{"notification_events":null}])"));
        QTRY_VERIFY(!section->customized());
    }

    // Two ways to undo a save. A lone failure restores the record it replaced. A failure that a
    // later save has overtaken loads again, because restoring would wipe out the later change.
    void a_failed_save_restores_only_when_it_is_the_latest() {
        auto section = loaded({"assigned"}, true);
        // An empty answer is a failure: the record it replaced comes back.
        server->enqueue(Reply::empty(200));
        // Success by its status, but with no preferences to read in it.
        section->toggle_event({"assigned"}, "mentioned", true);
        QTRY_VERIFY_WITH_TIMEOUT(!kit::Toasts::instance().records().empty(), 10000);
        QCOMPARE(section->preferences()->events, std::vector<std::string>{"assigned"});
        // Only the first load: the old record was restored from memory, without asking the
        // service.
        QCOMPARE(gets(), 1);

        // A failure answered after a later save started does not undo that save on screen: the
        // section asks the service instead.
        // Answered by what each request is, whichever reaches the server first.
        kit::Toasts::instance().replace({});
        // The save with two names fails after 300 ms and the one with three succeeds at once. The
        // reload gives a list that neither save sent, so seeing it on screen proves that it came
        // from the service.
        server->set_handler([](const test_support::RecordedRequest& request) {
            if (request.method == "GET") return Reply::json(200, preferences(json{"assigned", "commented"}, true));
            const auto events = json::parse(request.body.toStdString())["notification_events"];
            if (events.size() == 2) return Reply::json(500, "{}").after(std::chrono::milliseconds(300));
            return Reply::json(200, preferences(json{"assigned", "mentioned", "commented"}, true));
        });
        section->toggle_event({"assigned"}, "mentioned", true);
        // Sent without waiting for the first answer, so the first save is no longer the latest
        // when it fails.
        section->toggle_event({"assigned", "mentioned"}, "commented", true);
        // The first load plus one reload, made by the late failure.
        QTRY_COMPARE_WITH_TIMEOUT(gets(), 2, 10000);
        QTRY_COMPARE(section->preferences()->events, (std::vector<std::string>{"assigned", "commented"}));
        // Only one of the two saves was refused, so there is a single toast.
        QCOMPARE(kit::Toasts::instance().records().size(), 1u);
    }

    // Two saves refused, the earlier answered first: the later one's snapshot holds the earlier
    // refused change, so the section asks the service instead of putting it back.
    void a_later_failure_never_puts_back_an_earlier_refused_change() {
        auto section = loaded({"assigned"}, true);
        kit::Toasts::instance().replace({});
        // Both saves are refused, the one with two names after 100 ms and the one with three after
        // 600 ms, so the failures arrive in the order the saves were made.
        server->set_handler([](const test_support::RecordedRequest& request) {
            if (request.method == "GET") return Reply::json(200, preferences(json{"assigned"}, true));
            const auto events = json::parse(request.body.toStdString())["notification_events"];
            return Reply::json(500, "{}").after(std::chrono::milliseconds(events.size() == 2 ? 100 : 600));
        });
        section->toggle_event({"assigned"}, "mentioned", true);
        // The record this save replaces is ["assigned", "mentioned"], which already holds the
        // change about to be refused. Restoring it would bring "mentioned" back.
        section->toggle_event({"assigned", "mentioned"}, "commented", true);
        QTRY_COMPARE_WITH_TIMEOUT(kit::Toasts::instance().records().size(), 2u, 10000);
        // The first load and one reload for each refusal. The second failure belongs to the latest
        // save, yet it still may not restore its own snapshot.
        QTRY_COMPARE(gets(), 3);
        QTRY_COMPARE(section->preferences()->events, std::vector<std::string>{"assigned"});

        // A save made while the reloads of those failures are out: its snapshot still holds the
        // refused changes, so its own refusal loads again too.
        kit::Toasts::instance().replace({});
        // The delays set the order: two refusals at about 50 ms, their reloads not answered until
        // about 400 ms after that, and the refusal of a save with four names 900 ms after it was
        // sent.
        server->set_handler([](const test_support::RecordedRequest& request) {
            if (request.method == "GET")
                return Reply::json(200, preferences(json{"assigned"}, true)).after(std::chrono::milliseconds(400));
            const auto events = json::parse(request.body.toStdString())["notification_events"];
            return Reply::json(500, "{}").after(std::chrono::milliseconds(events.size() == 4 ? 900 : 50));
        });
        const int before = gets();
        section->toggle_event({"assigned"}, "mentioned", true);
        section->toggle_event({"assigned", "mentioned"}, "commented", true);
        // Both refusals are in, but their reloads are still out. The third save has to start
        // within this gap.
        QTRY_COMPARE(kit::Toasts::instance().records().size(), 2u);
        // The name is not among the offered events. What matters is that the list now has four
        // names, which selects the 900 ms refusal.
        section->toggle_event({"assigned", "mentioned", "commented"}, "agent_finished", true);
        QTRY_COMPARE_WITH_TIMEOUT(kit::Toasts::instance().records().size(), 3u, 10000);
        // Two reloads for the first refusals and one for the third.
        QTRY_COMPARE(gets(), before + 3);
        QTRY_COMPARE(section->preferences()->events, std::vector<std::string>{"assigned"});
    }

    // Without a loaded record there is nothing to change or restore, so saves must be dropped and
    // not sent with guesses.
    void a_failed_load_shows_the_error_and_ignores_saves() {
        server->enqueue(Reply::json(200, R"({"events":[]})"));  // unreadable
        ProjectNotificationsSection section(api, "a/b");
        QTRY_VERIFY_WITH_TIMEOUT(section.load_state().failed(), 10000);
        // An answer that arrives but cannot be read counts as the server's failure.
        QCOMPARE(section.load_state().failure, kit::LoadState::Failure::Server);
        section.reset();
        section.toggle_event({}, "assigned", true);
        // Lets the event loop run once, so that a request merely queued by the two calls has its
        // chance before the count.
        QTest::qWait(0);
        // The failed load is still the only request.
        QCOMPARE(server->requests().size(), 1u);
        // A retry loads: no longer failed while its answer is on the way.
        server->enqueue(Reply::json(200, preferences(json{"assigned"}, false)));
        section.load();
        // Checked before the event loop runs, so load() itself must clear the failure and not
        // leave that to the answer.
        QVERIFY(section.load_state().loading());
        QTRY_VERIFY_WITH_TIMEOUT(section.load_state().ready(), 10000);
    }

    // Puts both sections in one window and clicks through them, matching each click with the body
    // it sends.
    void sections_in_a_window() {
        // Two sections share this server, so answers are chosen by what a request contains and not
        // by arrival. A display save is recognised by its key and is also answered with a full set
        // of preferences.
        server->set_handler([](const test_support::RecordedRequest& request) {
            if (request.method == "GET") return Reply::json(200, preferences(json{"assigned"}, false));
            const auto body = json::parse(request.body.toStdString());
            if (body.contains("show_task_descriptions")) return Reply::json(200, preferences(json{"assigned"}, false));
            return Reply::json(200, preferences(body["notification_events"], true));
        });
        // Both sections are declared before the window, which only points at them, so they are
        // still there when it is destroyed.
        ProjectNotificationsSection notifications(api, "a/b");
        DisplaySection display(api, project(false));
        auto window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 800, 900, R"(
    id: window
    required property ProjectNotificationsSection notifications
    required property DisplaySection display
    Kit.WindowRoot {
        anchors.fill: parent
        Column {
            width: 700
            ProjectNotificationsSectionView { section: window.notifications }
            DisplaySectionView { section: window.display }
        }
    })",
                                                {{QStringLiteral("notifications"), QVariant::fromValue(&notifications)},
                                                 {QStringLiteral("display"), QVariant::fromValue(&display)}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto find = [&](const QString& name) { return test_support::find_item(window->contentItem(), name); };
        // Looks the item up again on each try until it is visible and has a width, because rows
        // are created and laid out after the load. The click goes to the item's centre in scene
        // coordinates.
        const auto click = [&](const QString& name) {
            QQuickItem* item = nullptr;
            QTRY_VERIFY2((item = find(name)) && item->isVisible() && item->width() > 0, qPrintable(name));
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        };
        QTRY_VERIFY_WITH_TIMEOUT(notifications.load_state().ready(), 10000);
        // The rows depend on the loaded answer, so they may appear slightly after the section says
        // it is ready.
        QTRY_VERIFY(find("project-event-commented"));
        QVERIFY(!find("project-event-task_overdue"));  // not offered
        // The reset button exists from the start but is hidden while the project follows the
        // general choice.
        QVERIFY(!find("project-events-reset")->isVisible());
        click("project-event-commented");
        // A save leaves asynchronously after the click, so it is waited for before its body is
        // read.
        QTRY_COMPARE(patches().size(), 1u);
        // The newly ticked name follows the loaded one, as in the test without a window.
        QCOMPARE(text({patches()[0]}), QStringLiteral(R"([{"notification_events":["assigned","commented"]}])"));
        QTRY_VERIFY(find("project-events-reset")->isVisible());
        click("project-events-reset");
        QTRY_COMPARE(patches().size(), 2u);
        QCOMPARE(text({patches()[1]}), QStringLiteral(R"([{"notification_events":null}])"));
        click("display-descriptions");
        QTRY_COMPARE(patches().size(), 3u);
        // Both sections save to the same address, so the display save is simply the third one
        // recorded.
        QCOMPARE(text({patches()[2]}), QStringLiteral(R"([{"show_task_descriptions":true}])"));
        QVERIFY(display.show_task_descriptions());
        // A project of its own choice again, for the pictures: the reset button shows.
        click("project-event-mentioned");
        // Waits until the fourth save has arrived before looking at the button.
        QTRY_COMPARE(patches().size(), 4u);
        QTRY_VERIFY(find("project-events-reset")->isVisible());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-project-notifications-display"));
    }
};

// Runs the private slots one after another on a single DisplayTest object, so whatever init does
// not replace, such as the engine, carries over between tests.
QTEST_MAIN(DisplayTest)
#include "display_test.moc"
