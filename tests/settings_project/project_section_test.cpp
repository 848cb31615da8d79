// The project section against the scripted server: the four bodies as sent, what moves on the
// click and what on the answer, the editing right and the chosen swatch, and the deletion's event
// (also when the section has gone); then the page in a window with its delete confirmation.
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "sdk/json.h"

#include <deque>
#include <map>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/record.h"
#include "settings/project_section.h"
#include "settings/settings_view.h"
#include "support/shots.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using json = sdk::Json;
using settings::ProjectSection;
using settings::ProjectSectionEvent;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// The defaults describe an owner with every right. `extra` replaces whole values by key and adds
// those the defaults lack, such as "abilities": passing {"color": "#123456"} changes the colour
// and leaves the rest.
json project_json(json extra = json::object()) {
    json p{{"id", "p1"},          {"slug", "acme"},       {"name", "Acme"},         {"description", "Old"},
           {"color", "#6750a4"},  {"public_link", false}, {"is_member", true},      {"is_owner", true},
           {"can_manage", true},  {"can_delete", true},   {"disable_tests", false}, {"agent_instructions", "Be kind"}};
    for (auto& [key, value] : extra.items()) p[key] = value;
    return p;
}

// value() throws when the record does not decode, so a mistake in a test's JSON ends that test
// instead of going on with an empty project.
sdk::Project project_of(const json& j) { return sdk::decode<sdk::Project>(j).value(); }

// The service wraps the project under a "project" key, so a scripted answer to a save needs that
// wrapper around the record.
QByteArray answer_of(const json& project) { return QByteArray::fromStdString(json{{"project", project}}.dump()); }

using test_support::toast_texts;

using test_support::clear_toasts;

}  // namespace

// A test queues replies, drives a section made by make(), and then looks in three places: sent()
// for what went out, `events` for what the listener was told, and the toasts for what the user
// saw.
class ProjectSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // One queue for all requests, whatever their method or path, used up in order of arrival. A
    // test with two requests under way must wait until the first has arrived before it starts the
    // second, or the replies could change places.
    std::deque<Reply> replies;
    // Filled by the listener that make() installs. It belongs to the test and not to a section, so
    // it also collects what is reported after a section has been released.
    std::vector<ProjectSectionEvent> events;

    // Selects by method alone, in the order of arrival; the path is checked where it matters.
    std::vector<RecordedRequest> sent(const QByteArray& method) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method) out.push_back(r);
        return out;
    }
    // The section starts from a decoded record and sends nothing to load one, so a test's first
    // request is the one it triggers itself.
    std::unique_ptr<ProjectSection> make(json project = project_json()) {
        auto section = std::make_unique<ProjectSection>(project_of(project), api);
        section->set_listener([this](ProjectSectionEvent event) { events.push_back(event); });
        return section;
    }

private Q_SLOTS:
    // Runs once before all tests. The configuration is made private before the appearance is set
    // up, and the locale is fixed since the tests compare English texts.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    // Runs before each test. The client is made after the server because its base address comes
    // from it.
    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        replies.clear();
        events.clear();
        server->set_handler([this](const RecordedRequest&) {
            // With nothing queued a request fails visibly, so one that a test did not plan for
            // raises an error toast and does not look like a success.
            if (replies.empty()) return Reply::json(404, R"({"message":"Not scripted."})");
            // Copied before pop_front(), which destroys the queue's own element.
            Reply reply = replies.front();
            replies.pop_front();
            return reply;
        });
        clear_toasts();
    }

    // Runs pending deleteLater() deletions now, so no object of this test is left when the next
    // one replaces the server.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void save_sends_the_three_texts_trimmed_and_keeps_the_inputs() {
        auto section = make();
        QCOMPARE(section->property("description_text").toString(), QString("Old"));
        // Set through the property system, by name, as the QML page's inputs reach the section.
        section->setProperty("name_text", QString("  New name \t"));
        section->setProperty("description_text", QString());
        section->setProperty("instructions_text", QString("\nRun the linter\n"));
        replies.push_back(Reply::json(200, answer_of(project_json({{"name", "New name"}, {"description", ""}}))));
        section->save_general();
        QTRY_COMPARE(events.size(), size_t(1));
        QCOMPARE(events[0], ProjectSectionEvent::Saved);
        const auto patch = sent("PATCH").at(0);
        QCOMPARE(patch.path, QByteArray("/api/v1/p/acme"));
        // All three texts go out together, trimmed at both ends, line breaks included. The cleared
        // description is sent as an empty string and not left out, since a missing key would not
        // tell the service to clear it.
        QCOMPARE(patch.body, QByteArray(R"({"name":"New name","description":"","agent_instructions":"Run the linter"})"));
        // The input keeps its spaces although the project now has the trimmed name: the answer
        // updates the record and leaves what was typed alone.
        QCOMPARE(section->property("name_text").toString(), QString("  New name \t"));
        QCOMPARE(section->project().name, std::string("New name"));
        QCOMPARE(toast_texts(), QStringList{"Saved"});
    }

    void a_refused_save_toasts_the_display_text_and_changes_nothing() {
        test_support::StderrCapture quiet;
        auto section = make();
        // An empty name is not stopped on the client. It is sent, and the service's refusal is
        // what the user gets to read.
        section->setProperty("name_text", QString());
        replies.push_back(Reply::json(422, R"({"message":"The name field is required."})"));
        section->save_general();
        QTRY_COMPARE(toast_texts().size(), 1);
        // Checked with contains() because the display text puts more around the service's message.
        QVERIFY2(toast_texts()[0].contains("The name field is required."), qPrintable(toast_texts()[0]));
        QCOMPARE(sent("PATCH").at(0).body, QByteArray(R"({"name":"","description":"Old","agent_instructions":"Be kind"})"));
        QCOMPARE(section->project().name, std::string("Acme"));
        QVERIFY(events.empty());
    }

    void swatch_and_switches_send_one_key_and_move_as_specified() {
        test_support::StderrCapture quiet;
        // A colour that is none of the swatches, so no swatch is marked as chosen at the start.
        auto section = make(project_json({{"color", "#123456"}}));
        QCOMPARE(section->chosen(), QString());

        // The colour: only "color", and the border moves with the answer.
        replies.push_back(Reply::json(200, answer_of(project_json({{"color", "#3984ff"}}))).after(200ms));
        section->pick_color("#3984FF");
        // Still the old choice: the record changes with the answer, which is 200 ms away.
        QCOMPARE(section->chosen(), QString());
        // The service answers in lower case, and the choice is given in the swatch's own
        // upper-case spelling.
        QTRY_COMPARE(section->chosen(), QString("#3984FF"));
        QCOMPARE(sent("PATCH").back().body, QByteArray(R"({"color":"#3984FF"})"));

        // Disable tests: nothing moves before the answer, nor on a refusal.
        replies.push_back(Reply::json(500, R"({"message":"Boom."})").after(200ms));
        section->set_disable_tests(true);
        // The switch reads from the record, so asking for a change does not move it. It moves
        // below, once the service has agreed.
        QVERIFY(!section->disable_tests());
        QTRY_COMPARE(toast_texts().size(), 2);  // "Saved", then the failure
        QVERIFY(!section->disable_tests());
        QCOMPARE(sent("PATCH").back().body, QByteArray(R"({"disable_tests":true})"));
        replies.push_back(Reply::json(200, answer_of(project_json({{"disable_tests", true}}))));
        section->set_disable_tests(true);
        QTRY_VERIFY(section->disable_tests());

        // Public link: moves at once; a refusal puts it back to the service's value.
        replies.push_back(Reply::json(403, R"({"message":"No."})").after(200ms));
        section->set_public_link(true);
        QVERIFY(section->public_link());
        // The call returns before the request has reached the server, so the count is still that
        // of the colour and the two tries at the tests switch. The switch has moved without
        // waiting for any of it.
        QCOMPARE(sent("PATCH").size(), size_t(3));
        QTRY_COMPARE(sent("PATCH").size(), size_t(4));
        QCOMPARE(sent("PATCH").back().body, QByteArray(R"({"public_link":true})"));
        // The project still has the link off, as the refusal changed nothing there, and the switch
        // falls back to that value.
        QTRY_VERIFY(!section->public_link());
        QVERIFY(toast_texts().last().contains("No."));

        // A refused colour while the switch's own save is under way leaves the switch as flipped.
        replies.push_back(Reply::json(500, R"({"message":"Colour refused."})").after(300ms));
        // The delays set the order of the answers: the colour is refused after 300 ms, while the
        // switch's save stays open for 900 ms. The check in between falls in that gap.
        replies.push_back(Reply::json(200, answer_of(project_json({{"color", "#3984ff"}, {"public_link", true}}))).after(900ms));
        section->pick_color("#E8DEF8");
        // The colour request must have arrived, and so have taken the refusal from the queue,
        // before the switch sends its own.
        QTRY_COMPARE(sent("PATCH").size(), size_t(5));
        section->set_public_link(true);
        QTRY_VERIFY(toast_texts().last().contains("Colour refused."));
        // The refused colour does not touch the switch. If a failure put back every value shown
        // early, the switch would jump to off here and on again with its own answer.
        QVERIFY(section->public_link());
        QTRY_COMPARE(events.size(), size_t(3));
        QVERIFY(section->public_link());
        // One Saved for the colour, one for the tests switch and one for the link. The three
        // refusals told the listener nothing.
        QCOMPARE(events, (std::vector<ProjectSectionEvent>{ProjectSectionEvent::Saved, ProjectSectionEvent::Saved,
                                                           ProjectSectionEvent::Saved}));
    }

    void editing_right_and_chosen_swatch() {
        // Either source is enough for the right to edit: can_manage on the project, or a
        // "settings_manage" ability of "own", "all" or true. With "none" the ability gives
        // nothing, but it does not take away what can_manage gives.
        const struct {
            const char* name;
            json abilities;
            bool can_manage;
            bool editable;
        } rights[] = {
            {"own", {{"settings_manage", "own"}}, false, true},
            {"all", {{"settings_manage", "all"}}, false, true},
            {"true", {{"settings_manage", true}}, false, true},
            {"none, can_manage", {{"settings_manage", "none"}}, true, true},
            {"none", {{"settings_manage", "none"}}, false, false},
            {"other ability only", {{"tasks_manage", true}}, false, false},
            {"no abilities", nullptr, false, false},
        };
        for (const auto& c : rights) {
            json p = project_json({{"can_manage", c.can_manage}});
            // A null in the table stands for a record without the "abilities" key at all, which
            // must decode as well and give no right.
            if (c.abilities.is_null()) p.erase("abilities");
            else p["abilities"] = c.abilities;
            QVERIFY2(settings::may_edit(project_of(p)) == c.editable, c.name);
        }

        // A colour is chosen if it equals a swatch once its ASCII letters are in upper case:
        // "#1c1B1f" becomes "#1C1B1F". Nothing else is mended, so a missing digit or a leading
        // space gives no choice.
        const struct {
            std::optional<std::string> color;
            QString chosen;
        } colors[] = {
            {"#e8def8", "#E8DEF8"}, {"#1C1B1F", "#1C1B1F"}, {"#1c1B1f", "#1C1B1F"},
            {std::nullopt, ""},     {"#E8DEF", ""},         {" #E8DEF8", ""},
            // Only ASCII letters fold: the Kelvin sign is not a "k".
            {"#\u212A", ""},
        };
        for (const auto& c : colors) QCOMPARE(settings::chosen_color(c.color), c.chosen);
    }

    void deletion_tells_the_listener_even_after_the_section_has_gone() {
        auto section = make();
        // The delay makes sure the section is gone by the time the deletion is answered.
        replies.push_back(Reply::empty(204).after(300ms));
        section->remove();
        section.reset();
        // The listener is called although its section no longer exists, so the pending deletion
        // must carry what it needs and not reach back into the section.
        QTRY_COMPARE(events.size(), size_t(1));
        QCOMPARE(events[0], ProjectSectionEvent::Deleted);
        QCOMPARE(sent("DELETE").at(0).path, QByteArray("/api/v1/p/acme"));
        QVERIFY(toast_texts().isEmpty());

        test_support::StderrCapture quiet;
        section = make();
        replies.push_back(Reply::json(403, R"({"message":"Only the owner."})"));
        section->remove();
        QTRY_COMPARE(toast_texts().size(), 1);
        QVERIFY(toast_texts()[0].contains("Only the owner."));
        // Still the one event from the first half: a refused deletion is reported by a toast and
        // not to the listener.
        QCOMPARE(events.size(), size_t(1));
    }

    void a_save_renames_the_sidebar_entry_of_the_settings_view() {
        settings::SectionArgs args;
        args.api = api;
        // "settings_view" offers the project's own entry in the sidebar.
        args.project = project_of(project_json({{"abilities", {{"settings_view", true}}}}));
        settings::SettingsView view(std::move(args), settings::SettingsSection::Project);
        std::vector<shell::SettingsEvent> out;
        connect(&view, &shell::Page::settings_event, this, [&](const shell::SettingsEvent& event) { out.push_back(event); });
        // Looks the entry up in the sidebar as it is now. A missing entry gives "(none)", so the
        // comparison fails with a readable text.
        const auto entry = [&] {
            for (const auto& row : view.sidebar())
                if (row.id == "settings-project") return row.label;
            return std::string("(none)");
        };
        QCOMPARE(entry(), std::string("Acme"));
        // The view creates and owns its section; content() gives the one that is open. The pointer
        // is good until another section is opened.
        auto* section = qobject_cast<ProjectSection*>(view.content());
        QVERIFY(section);
        section->setProperty("name_text", QString("Acme Two"));
        // The answer repeats "settings_view", because the saved project takes the place of the old
        // one and the sidebar entry depends on that ability.
        replies.push_back(Reply::json(200, answer_of(project_json({{"name", "Acme Two"}, {"abilities", {{"settings_view", true}}}}))));
        section->save_general();
        QTRY_COMPARE(entry(), std::string("Acme Two"));
        QCOMPARE(view.project()->name, std::string("Acme Two"));
        // One save leads to one event, which tells the shell that its list of projects is out of
        // date.
        QCOMPARE(out.size(), size_t(1));
        QCOMPARE(out[0].kind, shell::SettingsEvent::ProjectsChanged);

        // A save answered after another section was opened renames nothing (the section that
        // asked is gone); its toast still shows.
        section->setProperty("name_text", QString("Acme Three"));
        replies.push_back(Reply::json(200, answer_of(project_json({{"name", "Acme Three"}, {"abilities", {{"settings_view", true}}}}))).after(200ms));
        section->save_general();
        view.open_section(settings::SettingsSection::ProjectDisplay);
        // The replaced section is deleted through the event loop. Sending the deferred deletions
        // here makes sure it is gone before the delayed answer comes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The toast of the first save and that of the second. Waiting for the latter shows that
        // the answer has been handled before the entry is checked.
        QTRY_COMPARE(toast_texts().size(), 2);
        QCOMPARE(entry(), std::string("Acme Two"));

        // A deletion answered after the section was switched away still leaves the project.
        view.open_section(settings::SettingsSection::Project);
        // The old pointer went with the old section; opening the project section again makes a new
        // one.
        section = qobject_cast<ProjectSection*>(view.content());
        replies.push_back(Reply::empty(204).after(200ms));
        section->remove();
        view.open_section(settings::SettingsSection::ProjectDisplay);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Looks at the last event because `out` still holds the one from the first save.
        QTRY_VERIFY(!out.empty() && out.back().kind == shell::SettingsEvent::ProjectGone);
    }

    // The user went home before the deletion was answered: the settings page is gone, and the
    // shell is still told the project is (its list again, the dashboard).
    void a_deletion_answered_after_the_page_went_still_reaches_the_shell() {
        settings::SectionArgs args;
        args.api = api;
        args.project = project_of(project_json({{"abilities", {{"settings_view", true}}}}));
        int gone = 0;
        // A callback and not the view's signal, because the view is destroyed before the answer
        // and can no longer emit. The counter also shows that the shell is told once.
        args.project_gone = [&gone] { ++gone; };
        auto view = std::make_unique<settings::SettingsView>(std::move(args), settings::SettingsSection::Project);
        auto* section = qobject_cast<ProjectSection*>(view->content());
        QVERIFY(section);
        replies.push_back(Reply::empty(204).after(200ms));
        section->remove();
        // Destroys the page with its section while the deletion is under way; the deferred
        // deletions that follow clear what is left of it.
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(gone, 1);
    }

    void pictures_of_the_page_and_its_delete_confirmation() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto section = make(project_json({{"description", "The desktop client and its release train"}}));
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 760, 1180, R"(
    id: window
    required property ProjectSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            ProjectSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(test_support::find_item(window->contentItem(), "save-project")->isVisible());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-project"));
        auto* remove = test_support::find_item(window->contentItem(), "delete-project");
        QVERIFY(remove);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                          remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
        // Shown once its opening has faded in.
        const auto shown = [&] {
            auto* ok = test_support::find_item(window->contentItem(), "confirm-ok");
            qreal opacity = ok ? 1 : 0;
            for (QQuickItem* item = ok; item; item = item->parentItem()) opacity *= item->opacity() * item->scale();
            return opacity > 0.999;
        };
        // Without this wait the picture could catch the dialog half faded in and differ from run
        // to run.
        QTRY_VERIFY(shown());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-project-delete-confirm"));
    }

    void the_page_in_a_window() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // Both sources of the editing right are taken away, while can_delete stays true from the
        // defaults.
        auto section = make(project_json({{"can_manage", false}, {"abilities", {{"settings_manage", "none"}}}}));
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 800, 900, R"(
    id: window
    required property ProjectSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            contentHeight: page.height
            ProjectSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto find = [&](const char* name) { return test_support::find_item(window->contentItem(), name); };
        // Clicks the middle of the item after a frame has been drawn, so that its position is
        // final. A failed check leaves just the lambda; the test is marked as failed but goes on.
        const auto click = [&](const char* name) {
            QVERIFY(test_support::wait_for_frame(window.get()));
            auto* item = find(name);
            QVERIFY2(item && item->isVisible(), name);
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        // Read-only: no Save button, disabled inputs and switches; the delete card is there.
        QVERIFY(!find("save-project")->isVisible());
        QVERIFY(!find("project-name")->isEnabled());
        QVERIFY(!find("project-public")->isEnabled());
        QVERIFY(find("project-color-#6750A4"));
        // The record holds the colour in lower case, and the swatch is still marked: the match
        // ignores the case of the letters on the page too.
        QCOMPARE(find("project-color-#6750A4")->property("chosen").toBool(), true);
        // The click lands on a swatch that may not be used. That nothing went out is checked at
        // the end, when a request would have had time to arrive.
        click("project-color-#3984FF");
        QVERIFY(test_support::wait_for_frame(window.get()));

        // The delete confirmation: the name in the body; Cancel sends nothing.
        click("delete-project");
        QTRY_VERIFY(find("confirm-body") && find("confirm-body")->isVisible());
        QCOMPARE(find("confirm-body")->property("text").toString(), QString("“Acme” and everything in it will be deleted."));
        click("confirm-cancel");
        // The dialog's item is removed after closing, not just hidden, so the next click on the
        // delete button opens a new one.
        QTRY_VERIFY(!find("confirm-dialog"));
        // Confirm closes at once, before the answer.
        replies.push_back(Reply::empty(204).after(1s));
        click("delete-project");
        QTRY_VERIFY(find("confirm-ok") && find("confirm-ok")->isVisible());
        click("confirm-ok");
        QTRY_VERIFY(!find("confirm-dialog"));
        QVERIFY(events.empty());
        QTRY_COMPARE(events, std::vector<ProjectSectionEvent>{ProjectSectionEvent::Deleted});
        QVERIFY(sent("PATCH").empty());  // the disabled swatch sent nothing
        // Two dialogs were opened and one request was sent, so the cancelled one sent nothing.
        QCOMPARE(sent("DELETE").size(), size_t(1));
    }
};

// The Q_OBJECT class stands in this .cpp, so the moc output is included after it.
QTEST_MAIN(ProjectSectionTest)
#include "project_section_test.moc"
