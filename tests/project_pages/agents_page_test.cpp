// The agents page and the agent editor in a real window against the scripted server: the page's
// states, the vacation switch (its raw body and the reload after it), removal after the
// confirmation, the editor's options merge, its save (one request for two clicks, the body, the
// dialog closing with a toast and one reload) and its error line; pictures of both.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <mutex>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "i18n.h"
#include "kit/dialog_slot.h"
#include "kit/layers.h"
#include "project_pages/agent_editor.h"
#include "project_pages/agents.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using project_pages::AgentEditor;
using project_pages::AgentsPage;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// The answers of the scripted service by "METHOD path"; read on the server's thread.
struct Script {
    // Held in both methods, because a test changes the replies while the server's thread looks
    // them up.
    std::mutex lock;
    std::map<std::string, Reply> replies;
    // A later reply for the same key replaces the earlier one, which is how a test changes the
    // service's answer halfway through.
    void set(const std::string& key, Reply reply) {
        std::lock_guard guard(lock);
        replies.insert_or_assign(key, std::move(reply));
    }
    // Returns a copy made under the lock, so a later set() cannot touch a reply already being
    // sent. A request nobody scripted gets a 404 rather than hanging the test.
    Reply answer(const test_support::RecordedRequest& request) {
        std::lock_guard guard(lock);
        const auto found = replies.find(request.method.toStdString() + " " + request.path.toStdString());
        return found == replies.end() ? Reply::json(404, R"({"message":"Not found."})") : found->second;
    }
};

constexpr const char* agents_path = "/api/v1/p/atlas/agents";

ordered_json person(const char* id, const char* name, const char* username, const char* color) {
    return {{"id", id}, {"email", std::string(username) + "@agents.test"}, {"name", name}, {"display_name", name}, {"username", username},
            {"avatar_url", nullptr}, {"is_agent", true}, {"color", color}};
}

// Scout works on another member's connection, Builder on a run, Mute has no person and rests.
ordered_json agents_list(bool can_manage = true) {
    // The editor test leans on these values: 30 actions is not one of the menu's fixed counts, the
    // colour is the lower-case form of a palette colour, and "c-own" is not among the connections
    // in options_answer().
    ordered_json scout = {{"id", "a1"},
                          {"agent", person("u1", "Scout", "scout", "#3984ff")},
                          {"on_vacation", false},
                          {"model", "claude-opus"},
                          {"resolved_model", "claude-opus"},
                          {"effort", "medium"},
                          {"max_turns", 30},
                          {"instructions", "Review pull requests."},
                          {"connection",
                           {{"id", "c-own"},
                            {"provider_label", "Anthropic \u00b7 Claude"},
                            {"name", "Team key"},
                            {"owner_name", "Ann"},
                            {"is_mine", false},
                            {"allows_custom_model", false},
                            {"supports_effort", true},
                            {"models", {"claude-opus", "claude-sonnet"}}}}};
    // Its connection "c-2" is also in options_answer(), so the editor has to list it once. It has
    // no effort and no model of its own, just a resolved model.
    ordered_json builder = {{"id", "a2"},
                            {"agent", person("u2", "Builder", "builder", "#16A878")},
                            {"resolved_model", "gpt-5"},
                            {"active_run", {{"task_title", "Fix the login"}}},
                            {"connection", {{"id", "c-2"}, {"provider_label", "OpenAI \u00b7 GPT"}}}};
    // With neither agent nor connection, its row must do without an avatar and a connection line.
    ordered_json mute = {{"id", "a3"}, {"on_vacation", true}};
    // The empty list is spelled ordered_json::array(), because bare braces would not give a JSON
    // array.
    return {{"agents", {scout, builder, mute}}, {"members", ordered_json::array()}, {"can_manage", can_manage}};
}

ordered_json connection(const char* id, const char* provider, const char* label, bool custom, bool effort,
                        ordered_json models, ordered_json name) {
    return {{"id", id},           {"name", name},
            {"provider", provider}, {"provider_label", label},
            {"kind", "api_key"},  {"hint", nullptr},
            {"base_url", custom ? ordered_json("http://gpu:11434") : ordered_json(nullptr)},
            {"allows_custom_model", custom},
            {"supports_effort", effort},
            {"status", "ready"},  {"checked_at", nullptr},
            {"retry_at", nullptr}, {"models", std::move(models)},
            {"created_at", nullptr}};
}

// Merged with Scout's own "c-own" this gives three connections; merged with Builder's "c-2" it
// gives two. The first colour is Scout's in upper case, so the palette must treat the two
// spellings as one.
ordered_json options_answer() {
    return {{"connections",
             {connection("c-2", "openai", "OpenAI \u00b7 GPT", false, false, {"gpt-5", "gpt-5-mini"}, ordered_json("Mine")),
              connection("c-3", "ollama", "Ollama", true, false, ordered_json::array(), ordered_json(nullptr))}},
            {"colors", {"#3984FF", "#16A878", "#7C4DFF"}},
            {"toolchains", ordered_json::array()},
            {"builtin_tools", ordered_json::array()},
            {"repository_connected", false}};
}

Reply json_reply(int status, const ordered_json& body) { return Reply::json(status, QByteArray::fromStdString(body.dump())); }

using test_support::toast_texts;

using test_support::clear_toasts;

}  // namespace

class AgentsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Shared with the server's handler, which keeps its own reference for the server's thread.
    std::shared_ptr<Script> script;
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<AgentsPage> page;
    std::unique_ptr<QQuickWindow> window;
    // Addresses the page asked to open. init() does not empty the list, so the check for exactly
    // one entry holds only while a single test clicks the website button.
    QList<QUrl> opened;
    // A fixed clock, 2025-03-04 05:00:00.250 UTC, so that the vacation body can be compared as
    // exact text, fraction included.
    const std::chrono::system_clock::time_point now =
        std::chrono::sys_days(std::chrono::year(2025) / 3 / 4) + std::chrono::hours(5) + std::chrono::milliseconds(250);

    // The helpers below take a null result to mean that no item has this name.
    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    // False both for an item that does not exist and for one that is hidden, so a negated check
    // does not tell the two apart.
    bool shown(const QString& name) const {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // Waits for a frame first, so that the item's position is that of the current layout. A failed
    // QVERIFY marks the test as failed but returns from this helper alone, and the calling test
    // runs on.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    int count(const char* method, const std::string& path) const {
        return server->count(method, QByteArray::fromStdString(path));
    }
    // A missing item reads as an empty text, so a comparison with a real text fails instead of
    // crashing.
    QString text_of(const QString& name) const {
        auto* item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    // Null when no dialog is open in the window, and also when the open dialog has no "editor"
    // property of this type.
    AgentEditor* shown_editor() const {
        QObject* dialog = kit::DialogSlot::instance().shown(window.get());
        return dialog ? dialog->property("editor").value<AgentEditor*>() : nullptr;
    }

    // A page for "atlas" in a window, once its first answer came.
    void open_page() {
        // The old window goes before the old page, because its QML still refers to that page.
        window.reset();
        page.reset();
        AgentsPage::Services services;
        services.origin = [this] { return server->origin_std(); };
        // Records the address and reports success, so no browser is started.
        services.open_url = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        services.now = [this] { return now; };
        page = std::make_unique<AgentsPage>(api, "atlas", nullptr, services);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 900, 760, R"(
    id: window
    required property AgentsPage agents_page
    Kit.WindowRoot { anchors.fill: parent; AgentsView { anchors.fill: parent; page: window.agents_page } })",
                                           {{QStringLiteral("agents_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        // The window takes the page as a required property when it is built, so the page can learn
        // its window only afterwards.
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        // Typed keys need an active window. Just the activation is awaited here; the tests
        // themselves wait for the rows, or look at the skeletons before the answer comes.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Reads the page's records, not the items on screen, so a local change can be checked without
    // waiting for a frame.
    std::vector<std::string> listed_ids() const {
        std::vector<std::string> out;
        for (const auto& row : page->row_records()) out.push_back(row.id);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        // The tests compare shown texts word for word, so the language must not depend on the
        // machine.
        i18n::set_current_locale("en");
        // The server comes first, because the client's base address is built from its origin.
        server = std::make_unique<HttpServer>();
        script = std::make_shared<Script>();
        // The lambda captures its own shared_ptr, not this object, so the script lives as long as
        // the handler does.
        server->set_handler([script = script](const test_support::RecordedRequest& request) { return script->answer(request); });
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        api->set_token("t");
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
    }

    // Qt Test calls this before each test function. It puts back just the two GET answers; PATCH
    // and DELETE answers stay scripted until a test sets the same key again, so a test that sends
    // one scripts it first.
    void init() {
        server->reset();
        clear_toasts();
        script->set(std::string("GET ") + agents_path, json_reply(200, agents_list()));
        script->set(std::string("GET ") + agents_path + "/options", json_reply(200, options_answer()));
    }

    void a_failed_first_load_shows_the_error_and_a_failed_reload_keeps_the_list() {
        // Replaces the good answer from init() before the page is made, so the very first load is
        // the one that fails.
        script->set(std::string("GET ") + agents_path, Reply::json(403, R"({"message":"Forbidden."})"));
        open_page();
        QTRY_VERIFY(page->load_state().failed());
        QCOMPARE(page->load_state().failure, kit::LoadState::Failure::Forbidden);
        QTRY_VERIFY(shown("agents-failed"));
        QCOMPARE(text_of("agents-failed"), QStringLiteral("Could not load the data"));

        // The delay of 300 ms leaves time to see the loading state before the answer replaces it.
        script->set(std::string("GET ") + agents_path, json_reply(200, agents_list()).after(std::chrono::milliseconds(300)));
        page->load();
        // The retry shows the skeletons, not the old failure, until its answer.
        QVERIFY(page->load_state().loading());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(shown("agents-loading"));
        QVERIFY(!shown("agents-failed"));
        QTRY_VERIFY(page->load_state().ready());
        QTRY_VERIFY(shown("agent-a1"));
        // From here a list is on screen, so the same kind of failure must be handled differently
        // from the first load: the rows stay, the state stays ready and no toast appears.
        script->set(std::string("GET ") + agents_path, Reply::json(500, "{}"));
        const int before = count("GET", agents_path);
        page->load();
        QTRY_COMPARE(count("GET", agents_path), before + 1);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(shown("agent-a1"));
        // A failure while a list is shown is no failed page.
        QVERIFY(page->load_state().ready());
        QVERIFY(toast_texts().isEmpty());
    }

    void rows_read_the_objects() {
        open_page();
        QTRY_VERIFY(shown("agent-a3"));
        QCOMPARE(listed_ids(), (std::vector<std::string>{"a1", "a2", "a3"}));
        QCOMPARE(text_of("agent-status-a1"), QStringLiteral("Free"));
        // The row joins the provider's label and the resolved model; the connection's own name,
        // "Team key", is not part of it.
        QCOMPARE(text_of("agent-connection-a1"), QStringLiteral("Anthropic · Claude · claude-opus"));
        QCOMPARE(text_of("agent-status-a2"), QStringLiteral("Working on «Fix the login»"));
        QCOMPARE(text_of("agent-status-a3"), QStringLiteral("On vacation — takes no new tasks"));
        QVERIFY(!shown("agent-connection-a3"));
        QVERIFY(!shown("agent-avatar-a3"));
        QVERIFY(shown("vacation-a1"));
        QVERIFY(shown("edit-agent-a2"));
        // qWaitFor calls the function again until it returns true, for up to 20 seconds.
        QVERIFY(QTest::qWaitFor([&] { return test_support::shoot_themes(window.get(), "agents-page"); }, 20000));

        click("agents-web");
        QCOMPARE(opened.size(), 1);
        // The address is built from the bare origin, without the "/api/v1" that the client's base
        // address carries.
        QCOMPARE(opened.last().toString(), server->origin() + "/p/atlas/agents");
    }

    void without_the_right_to_manage_no_row_controls() {
        script->set(std::string("GET ") + agents_path, json_reply(200, agents_list(false)));
        open_page();
        QTRY_VERIFY(shown("agent-a1"));
        QVERIFY(!shown("vacation-a1"));
        QVERIFY(!shown("edit-agent-a1"));
        QVERIFY(!shown("remove-agent-a1"));
        // The website button is no row control, so it stays for a member who may not manage
        // agents.
        QVERIFY(shown("agents-web"));
    }

    void an_empty_list_and_the_loading_skeletons() {
        script->set(std::string("GET ") + agents_path,
                    json_reply(200, {{"agents", ordered_json::array()}, {"members", ordered_json::array()}, {"can_manage", true}})
                        .after(400ms));
        open_page();
        // Checked without a retry, straight after opening: the answer is held back for 400 ms, so
        // the skeletons must be there already.
        QVERIFY(shown("agents-skeleton-2"));
        QTRY_VERIFY(shown("agents-empty"));
        QVERIFY(!shown("agents-skeleton-0"));
    }

    void the_vacation_switch_sends_its_body_then_reloads() {
        open_page();
        QTRY_VERIFY(shown("vacation-a1"));
        const std::string path = std::string(agents_path) + "/a1/vacation";
        // The held-back answer gives the checks below time to see the switch on before the reload
        // turns it off again.
        script->set("PATCH " + path, Reply::json(200, R"({"agent":{}})").after(300ms));
        // Taken before the click, so that the later counts measure only the reloads this test
        // causes.
        const int loads = count("GET", agents_path);
        click("vacation-a1");
        // Shown before the service answers.
        QVERIFY(page->row_records()[0].on_vacation);
        QTRY_VERIFY(find("vacation-a1")->property("checked").toBool());
        QTRY_COMPARE(count("PATCH", path), 1);
        std::string body;
        // Each PATCH overwrites the text, so the last one sent remains. The second loop below
        // relies on this to read the refused request and not the first.
        for (const auto& request : server->requests())
            if (request.method == "PATCH") body = request.body.toStdString();
        // Compared as raw text, so the order of the members counts too. The time is the fixed
        // clock, and its 250 ms appear as ".250".
        QCOMPARE(QString::fromStdString(body),
                 QStringLiteral(R"({"on_vacation":true,"vacation_started_at":"2025-03-04T05:00:00.250+00:00"})"));
        // The reload after the answer brings back the service's state (not on vacation).
        QTRY_COMPARE(count("GET", agents_path), loads + 1);
        QTRY_VERIFY(!page->row_records()[0].on_vacation);

        // Off, and refused: the toast, then the reload.
        script->set("PATCH " + path, Reply::json(500, R"({"message":"Boom"})"));
        // Called on the page directly, because the reload has already turned the switch off and a
        // click would ask for on.
        page->set_vacation(QStringLiteral("a1"), false);
        QTRY_COMPARE(count("PATCH", path), 2);
        for (const auto& request : server->requests())
            if (request.method == "PATCH") body = request.body.toStdString();
        QCOMPARE(QString::fromStdString(body), QStringLiteral(R"({"on_vacation":false,"vacation_started_at":null})"));
        QTRY_COMPARE(toast_texts(), QStringList{QStringLiteral("Could not save the agent's changes")});
        // A refused change reloads as well, since the page has to return to what the service
        // holds: one reload for each of the two requests.
        QTRY_COMPARE(count("GET", agents_path), loads + 2);
    }

    void removal_after_the_confirmation() {
        open_page();
        QTRY_VERIFY(shown("remove-agent-a2"));
        script->set(std::string("DELETE ") + agents_path + "/a2", Reply::empty(204));
        // The baseline for checking that neither the cancelled nor the successful removal loads
        // the list again.
        const int loads = count("GET", agents_path);
        click("remove-agent-a2");
        QTRY_VERIFY(shown("confirm-ok"));
        QCOMPARE(text_of("dialog-title"), QStringLiteral("Remove the agent Builder?"));
        click("confirm-cancel");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        // Cancelling leaves all three agents in the list.
        QCOMPARE(listed_ids().size(), 3u);

        click("remove-agent-a2");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        // Checked without a retry: the row goes as soon as the removal is confirmed, before the
        // DELETE is known to have been answered.
        QCOMPARE(listed_ids(), (std::vector<std::string>{"a1", "a3"}));
        QTRY_COMPARE(count("DELETE", std::string(agents_path) + "/a2"), 1);
        // A removal that worked needs no reload.
        QTest::qWait(100);
        // Proving that nothing happened needs the fixed wait above; a retrying comparison would
        // pass at once, before a late reload could arrive.
        QCOMPARE(count("GET", agents_path), loads);

        // A refused one: the toast, and the reload brings the agent back.
        script->set(std::string("DELETE ") + agents_path + "/a1", Reply::json(403, R"({"message":"Forbidden."})"));
        // Calls the page directly and so skips the confirmation, which the steps above have
        // covered.
        page->remove(QStringLiteral("a1"));
        QCOMPARE(listed_ids(), (std::vector<std::string>{"a3"}));
        QTRY_COMPARE(toast_texts(), QStringList{QStringLiteral("Could not save the agent's changes")});
        // The scripted list never changed, so the reload brings back "a2" too, although its
        // removal succeeded.
        QTRY_COMPARE(listed_ids(), (std::vector<std::string>{"a1", "a2", "a3"}));
    }

    void the_editor_merges_the_options_and_saves_once() {
        // Holding the options back for 300 ms makes the editor's state before the merge
        // observable.
        script->set(std::string("GET ") + agents_path + "/options", json_reply(200, options_answer()).after(300ms));
        open_page();
        QTRY_VERIFY(shown("edit-agent-a1"));
        click("edit-agent-a1");
        QTRY_VERIFY(shown("agent-save"));
        AgentEditor* editor = shown_editor();
        QVERIFY(editor);
        QCOMPARE(text_of("dialog-title"), QStringLiteral("Agent Scout"));
        // Before the options: the agent's own connection and colour alone.
        QCOMPARE(editor->connections().size(), 1u);
        QCOMPARE(editor->colors(), (std::vector<std::string>{"#3984ff"}));
        // The connection belongs to another member, so the label ends with the owner's name after
        // the provider and the connection's name.
        QCOMPARE(text_of("agent-connection"), QStringLiteral("Anthropic · Claude · Team key · Ann"));
        QVERIFY(shown("agent-effort"));
        QCOMPARE(text_of("agent-effort"), QStringLiteral("Normal"));
        QCOMPARE(text_of("agent-turns"), QStringLiteral("Up to 30 actions"));
        QCOMPARE(text_of("agent-model"), QStringLiteral("claude-opus"));
        // After: the other member's connection first, then the user's; the palette has no extra
        // swatch for the agent's lower-case colour, and marks its upper-case twin.
        QTRY_COMPARE(editor->connections().size(), 3u);
        // One string checks the order, the labels and the star on the chosen connection.
        QCOMPARE(agent_labels(editor), QStringLiteral("Anthropic · Claude · Team key · Ann*|OpenAI · GPT · Mine|Ollama · http://gpu:11434"));
        QTRY_VERIFY(shown("agent-color-2"));
        // The three palette colours take the indexes 0 to 2. A swatch with index 3 would mean that
        // "#3984ff" had been added beside "#3984FF".
        QVERIFY(!find("agent-color-3"));
        QVERIFY(shown("agent-color-check-0"));
        QVERIFY(QTest::qWaitFor([&] { return test_support::shoot_themes(window.get(), "agent-editor"); }, 20000));

        // The actions menu through the window: 30 sits between 20 and 50.
        click("agent-turns");
        // The rows are "as many as the server allows", 20, 30, 50 and 100, so row 4 proves that 30
        // was added and row 3 below picks 50.
        QTRY_VERIFY(shown("menu-row-4"));
        QCOMPARE(text_of("menu-row-label-2"), QStringLiteral("Up to 30 actions"));
        click("menu-row-3");
        QTRY_COMPARE(editor->max_turns(), std::optional<std::int64_t>(50));
        QTRY_COMPARE(text_of("agent-turns"), QStringLiteral("Up to 50 actions"));

        // A new name typed; two quick clicks send one request.
        const std::string path = std::string(agents_path) + "/a1";
        // The answer is held back so that the save is still under way when the second click comes.
        script->set("PATCH " + path, Reply::json(200, R"({"agent":{"id":"a1"}})").after(300ms));
        click("agent-name");
        // Moves the cursor to the end, so the typed text is appended. "Scout" becomes "Scout 2 ",
        // which the save trims to "Scout 2".
        QTest::keyClick(window.get(), Qt::Key_End);
        test_support::type_text(window.get(), QStringLiteral(" 2 "));
        const int loads = count("GET", agents_path);
        click("agent-save");
        click("agent-save");
        QVERIFY(editor->saving());
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        // Counted after the dialog has closed, when a second request from the second click would
        // have shown up.
        QCOMPARE(count("PATCH", path), 1);
        std::string body;
        for (const auto& request : server->requests())
            if (request.method == "PATCH") body = request.body.toStdString();
        // The colour goes out in the agent's own lower-case spelling, not the palette's. The
        // effort is included because this connection supports it, and the 50 is the menu's choice.
        QCOMPARE(QString::fromStdString(body),
                 QStringLiteral(R"({"name":"Scout 2","username":"scout","color":"#3984ff","ai_connection_id":"c-own",)"
                                R"("model":"claude-opus","effort":"medium","max_turns":50,"instructions":"Review pull requests."})"));
        QTRY_COMPARE(toast_texts(), QStringList{QStringLiteral("Agent saved")});
        QTRY_COMPARE(count("GET", agents_path), loads + 1);
        QTest::qWait(200);
        // The pause of 200 ms gives a second, unwanted reload time to reach the server.
        QCOMPARE(count("GET", agents_path), loads + 1);
    }

    void a_refused_save_shows_the_message_until_the_name_changes() {
        open_page();
        QTRY_VERIFY(shown("edit-agent-a2"));
        click("edit-agent-a2");
        QTRY_VERIFY(shown("agent-save"));
        AgentEditor* editor = shown_editor();
        QVERIFY(editor);
        // Two and not three: Builder's own "c-2" gives way to the one in the options.
        QTRY_COMPARE(editor->connections().size(), 2u);
        // Builder's connection is among the user's: listed once, at the options' place; a
        // connection without effort hides the effort field.
        QCOMPARE(agent_labels(editor), QStringLiteral("OpenAI · GPT · Mine*|Ollama · http://gpu:11434"));
        QVERIFY(!shown("agent-effort"));

        const std::string path = std::string(agents_path) + "/a2";
        // The answer carries a general message and one for a field; the editor must show the
        // field's.
        script->set("PATCH " + path, Reply::json(422, R"({"message":"Invalid.","errors":{"username":["The username has already been taken."]}})"));
        click("agent-save");
        QTRY_VERIFY(shown("agent-error"));
        QCOMPARE(text_of("agent-error"), QStringLiteral("The username has already been taken."));
        // A refused save keeps the dialog open with what was typed, and reports in the dialog
        // instead of in a toast.
        QVERIFY(kit::DialogSlot::instance().shown(window.get()));
        QVERIFY(toast_texts().isEmpty());

        // Typing clears it; a connection failure words its own text.
        click("agent-name");
        test_support::type_text(window.get(), QStringLiteral("x"));
        QTRY_VERIFY(!shown("agent-error"));
        script->set("PATCH " + path, Reply::drop());
        click("agent-save");
        // A dropped request brings no message from the service, so the general text is shown. The
        // limit is 20 seconds here instead of the macro's usual five.
        QTRY_COMPARE_WITH_TIMEOUT(text_of("agent-error"), QStringLiteral("Could not save the agent's changes"), 20000);

        // A custom-model connection shows the typed model, and keeps the chosen model.
        editor->choose_connection(QStringLiteral("c-3"));
        QTRY_VERIFY(shown("agent-model-input"));
        QVERIFY(!shown("agent-model"));
        QVERIFY(!shown("agent-error"));
        // Back to a connection whose models lack it: the model goes.
        editor->choose_model(std::string("llama3"));
        editor->choose_connection(QStringLiteral("c-2"));
        QCOMPARE(editor->model(), std::nullopt);
        QCOMPARE(text_of("agent-model"), QStringLiteral("Default (gpt-5)"));

        // A blank name disables Save.
        editor->set_name(QStringLiteral("  "));
        // Two spaces count as blank, so the button follows the trimmed name.
        QTRY_VERIFY(!find("agent-save")->isEnabled());
        click("agent-cancel");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
    }

    // The window goes first because its items use both the page and the engine; the server goes
    // last, after everything that could still send it a request from the page.
    void cleanupTestCase() {
        window.reset();
        page.reset();
        engine.reset();
        server.reset();
    }

private:
    // Joins the labels with "|" and puts "*" after the chosen one. The editor is read without a
    // null check, so callers verify it first.
    static QString agent_labels(const AgentEditor* editor) {
        QStringList out;
        for (const auto& choice : editor->connection_choices())
            out << QString::fromStdString(choice.label) + (choice.selected ? "*" : "");
        return out.join('|');
    }
};

// Supplies main() and runs the private slots as tests. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(AgentsPageTest)
#include "agents_page_test.moc"
