// The environment section: file_keys on the lines a .env file holds; the section against the
// scripted server (every body as sent, the grant shown at once and the refused one reloaded, the
// answers to requests and their reloads, saves, and typed text that a reload leaves alone); then
// the page in a window: its boxes by objectName, the keys card made lazily, pictures.
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "settings/environment_section.h"
#include "settings/project_environment.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using json = sdk::Json;
using settings::EnvironmentSection;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
using test_support::toast_texts;
namespace env = settings::project_environment;
using Keys = std::vector<std::string>;

namespace {

// The username is taken as JSON rather than as a string so that it can be null. The key rows label
// an agent "@" plus its username, and fall back to the plain name when there is none.
json agent(const char* id, const char* name, json username, Keys keys) {
    return {{"id", id}, {"name", name}, {"username", std::move(username)}, {"env_keys", std::move(keys)}};
}

// Builds a complete answer to the environment GET. The builder's default list is deliberately
// untidy: PORT stands in it twice and GONE is a key that `file` does not have, so tests can tell
// the list as stored from the boxes as shown. The reviewer has neither a username nor keys.
json environment_json(std::string content, Keys builder_keys = {"PORT", "GONE", "PORT"}, bool shared = false,
                      std::string path = ".env") {
    // The three requests differ where the section has to choose. r1 carries a reason and r2 and r3
    // none, r2 has its variables as an object instead of an array, and r3 is of a kind that is
    // neither access nor change.
    return {{"environment", {{"path", path}, {"shared_with_all_agents", shared}, {"content", content}}},
            {"agents", {agent("ag1", "Builder", "builder", builder_keys), agent("ag2", "Reviewer", nullptr, {})}},
            {"requests",
             {{{"id", "r1"}, {"agent", "builder"}, {"kind", "env_access"}, {"keys", {"PORT", "LOG_LEVEL"}},
               {"variables", json::array()}, {"reason", "Needs the port"}},
              {{"id", "r2"}, {"agent", "reviewer"}, {"kind", "env_change"}, {"keys", {"X"}}, {"variables", json::object()}},
              {{"id", "r3"}, {"agent", "helper"}, {"kind", "other"}, {"keys", json::array()}, {"variables", json::array()}}}}};
}

// Yields the keys LOG_LEVEL and PORT: the repeat adds nothing, and the comment and the bare NOTE
// hold no key. The last line has no line break, so a test that appends lines must put a "\n"
// first, or NOTE would run into the first appended key.
const std::string file = "export  LOG_LEVEL=debug\nPORT = 5432\n# a comment\nLOG_LEVEL=info\nNOTE";

}  // namespace

// Each test gets a fresh server and client from init(). A test says what the server will answer
// with script() and serve(), drives a section, and then reads back what arrived with sent().
// Requests run asynchronously, so a result that depends on an answer is awaited with a QTRY_
// macro, while a plain check right after a call shows what the section does before the answer.
class EnvironmentSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // Guards `served` and `scripted`, which the tests write through serve() and script() and which
    // the server's handler reads when a request comes in.
    std::mutex lock;
    json served;                                       // what GET answers
    std::map<QByteArray, std::deque<Reply>> scripted;  // "METHOD path" → replies, before `served`

    // Returns copies in the order the server recorded them. The path is relative to the project
    // and must match in full, so "/environment" leaves out the grants under
    // "/environment/agents/"; with no path, requests of that method to any address count.
    std::vector<RecordedRequest> sent(const QByteArray& method, const QByteArray& path = {}) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method && (path.isEmpty() || r.path == "/api/v1/p/acme" + path)) out.push_back(r);
        return out;
    }
    // Queues one reply for one request. Replies for the same method and path are used up in the
    // order they were scripted, and once the queue is empty the handler falls back to its
    // defaults. Script before the call that sends the request, or the request may meet the default
    // answer.
    void script(const QByteArray& method, const QByteArray& path, Reply reply) {
        std::lock_guard guard(lock);
        scripted[method + " /api/v1/p/acme" + path].push_back(std::move(reply));
    }
    // Changes what later environment GETs answer. A section that has already loaded keeps its old
    // record until it loads again, and a scripted GET reply still goes first.
    void serve(json record) {
        std::lock_guard guard(lock);
        served = std::move(record);
    }
    // QTRY_VERIFY leaves its function with a bare `return;`, which does not compile in one that
    // returns a value, hence the lambda around it. If the load times out, the test is marked as
    // failed but the section is still handed back.
    std::unique_ptr<EnvironmentSection> loaded_section() {
        auto section = std::make_unique<EnvironmentSection>(api, "acme");
        [&] { QTRY_VERIFY(section->load_state().ready()); }();
        return section;
    }
    // An agent can span several key rows, each with its own ticked keys, so the rows are joined in
    // their order to give the agent's whole set.
    static std::vector<std::string> ticked(const EnvironmentSection& section, const std::string& agent) {
        std::vector<std::string> out;
        for (const auto& row : section.key_rows())
            if (row.agent_id == agent) out.insert(out.end(), row.ticked.begin(), row.ticked.end());
        return out;
    }

private Q_SLOTS:
    // QtTest runs this once, before the first test, and runs no test if it fails. The private
    // configuration is in place before the appearance is set up, and the locale is fixed because
    // the tests compare English texts.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    // Runs before every test. The server has to exist before the client, whose base address comes
    // from it, and the default record and an empty script are in place before the handler is set.
    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        serve(environment_json(file));
        scripted.clear();
        server->set_handler([this](const RecordedRequest& request) {
            std::lock_guard guard(lock);
            // operator[] creates an empty queue for a request nobody scripted, so the lookup
            // cannot fail and the request simply goes on to the defaults below.
            auto& queue = scripted[request.method + " " + request.path];
            // A scripted reply goes before the served record. This lets one GET fail while the
            // next one, with the queue used up, loads normally.
            if (!queue.empty()) {
                Reply reply = queue.front();
                queue.pop_front();
                return reply;
            }
            if (request.method == "GET" && request.path == "/api/v1/p/acme/environment")
                return Reply::json(200, QByteArray::fromStdString(served.dump()));
            // A request that is neither scripted nor the environment GET gets an error, so one
            // that a test did not expect does not pass for a success.
            return Reply::json(404, R"({"message":"Not scripted."})");
        });
        // Toasts outlive the section that raised them, and the tests compare the full list, so
        // what an earlier test left must go.
        test_support::clear_toasts();
    }

    // Destroys now what was released with deleteLater(), instead of leaving it to an event loop in
    // a later test, when this test's server has been replaced.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The cases fix how a line becomes a key: trim it, drop a leading "export" with its one space,
    // trim again, and take what stands before the first "=". So "export  LOG_LEVEL=debug" gives
    // LOG_LEVEL, while "export\tFOO=1" keeps the word because a tab follows it. A "#" makes a
    // comment only at the start, also after "export "; in K#1 it belongs to the key.
    void file_keys_of_lines() {
        const struct {
            const char* name;
            std::string content;
            Keys keys;
        } cases[] = {
            {"the example", file, {"LOG_LEVEL", "PORT"}},
            {"crlf as lf", "A=1\r\nB=2\r\nA=3\r\n", {"A", "B"}},
            {"export and a tab", "export\tFOO=1\nexport BAR=2", {"export\tFOO", "BAR"}},
            {"comments", "#K=1\n# K=2\n  #K=3\nexport #K=4\nexport  # K=5", {}},
            {"a later hash stays", "K#1=2", {"K#1"}},
            {"repeats keep the first place", "B=1\nA=1\nB=2\nA=\nC=1\nB", {"B", "A", "C"}},
            {"case matters", "key=1\nKEY=2", {"key", "KEY"}},
            {"empty, blank, bare", "\n\n   \nNOTE\n=value\n  = x", {}},
            {"empty file", "", {}},
            {"last line without a break", "A=1\nB=2", {"A", "B"}},
            {"value never read", "A=\"x=y\" # B=1\nC='1' ", {"A", "C"}},
            {"unicode white space", "\u00a0\u3000 A\u2003= 1\u2028\n\tB\u00a0=2", {"A", "B"}},
            {"only export with one space is dropped", "EXPORT A=1\nexportB=1\n  export C=1", {"EXPORT A", "exportB", "C"}},
            {"export alone is no key", "export =1\nexport ", {}},
            {"bytes that are not UTF-8", "\xff\xfe=1\nA\xc3=2", {"\xff\xfe", "A\xc3"}},
        };
        // The case's name is the failure message. QVERIFY2 returns on failure, so the cases after
        // a failing one are not run.
        for (const auto& c : cases) QVERIFY2(env::file_keys(c.content) == c.keys, c.name);
    }

    void toggled_keys_and_texts() {
        // Every copy goes; keys the file lost stay; a tick appends.
        QCOMPARE(env::toggled_keys({"A", "GONE", "A", "B"}, "A", false), (Keys{"GONE", "B"}));
        // Ticking a key that is already held moves it to the end: both copies of A are taken out,
        // which leaves GONE and B, and then one A is appended.
        QCOMPARE(env::toggled_keys({"A", "GONE", "A", "B"}, "A", true), (Keys{"GONE", "B", "A"}));
        QCOMPARE(env::toggled_keys({}, "A", false), Keys{});

        auto section = loaded_section();
        const auto& rows = section->request_rows();
        QCOMPARE(rows.size(), size_t(3));
        // The kind picks the sentence. r3, whose kind is unknown, gets the access wording, and as
        // its key list is empty nothing follows "to ".
        QCOMPARE(rows[0].text, std::string("asks for access to PORT, LOG_LEVEL"));
        QCOMPARE(rows[0].reason.value_or(""), std::string("Needs the port"));
        QCOMPARE(rows[1].text, std::string("proposes changing the .env"));
        QVERIFY(!rows[1].reason);
        QCOMPARE(rows[2].text, std::string("asks for access to "));
        QCOMPARE(section->key_rows().at(0).label, std::string("@builder"));
        // Index 2, not 1, carries the second agent's label: with this file, another row stands
        // between the two labels. The reviewer has no username, so the name is shown without an
        // "@".
        QCOMPARE(section->key_rows().at(2).label, std::string("Reviewer"));
    }

    void load_fills_the_inputs_and_offers_the_loaded_keys() {
        // Loading, then loaded; nothing typed yet is offered.
        auto section = std::make_unique<EnvironmentSection>(api, "acme");
        // The constructor starts the load by itself, so the section is already loading before any
        // event has been processed.
        QVERIFY(section->load_state().loading());
        QTRY_VERIFY(section->load_state().ready());
        QCOMPARE(section->path_text(), QString(".env"));
        QCOMPARE(section->content_text(), QString::fromStdString(file));
        QCOMPARE(section->offered_keys(), (Keys{"LOG_LEVEL", "PORT"}));
        QVERIFY(section->keys_shown());
        // The builder's stored list is PORT, GONE, PORT. The doubled key shows as one tick, and
        // GONE shows as none because the file no longer has it.
        QCOMPARE(ticked(*section, "ag1"), Keys{"PORT"});
        section->set_content_text("NEW=1\n");
        // The offered keys come from the loaded record, not from the editor: NEW is typed but not
        // saved, so no agent can be granted it yet.
        QCOMPARE(section->offered_keys(), (Keys{"LOG_LEVEL", "PORT"}));

        // The whole-file box hides the keys card at once and sends nothing.
        section->set_share_all(true);
        QVERIFY(!section->keys_shown());
        section->set_share_all(false);
        QVERIFY(section->keys_shown());
        // Neither typing nor flipping the box twice has sent anything; these inputs go out
        // together with save().
        QCOMPARE(sent("PUT").size(), size_t(0));

        // A file without keys, or no agents: no keys card.
        for (auto record : {environment_json("# only\n\nNOTE\n"), environment_json(file)}) {
            // Comparing the content tells the two records apart. The first has no keys but still
            // has its agents; the second has keys and loses its agents here, so each one tests a
            // single reason for hiding the card.
            if (record["environment"]["content"] == file) record["agents"] = json::array();
            serve(record);
            auto other = loaded_section();
            QVERIFY(!other->keys_shown());
            QVERIFY(other->key_rows().empty() || record["agents"].empty());
        }
    }

    void a_failed_first_load_fails_and_a_later_one_keeps_the_record() {
        // Captures what the failures write to stderr, which keeps the expected errors out of the
        // test's output. Tests that check the logged text read it back from here.
        test_support::StderrCapture quiet;
        script("GET", "/environment", Reply::json(500, R"({"message":"Boom."})"));
        auto section = std::make_unique<EnvironmentSection>(api, "acme");
        QTRY_VERIFY(section->load_state().failed());
        // Checked without waiting: by the time the state is failed, the toast has been raised. Its
        // text is the service's message alone, without the status.
        QCOMPARE(toast_texts(), QStringList{"Boom."});
        // A retry loads: no longer failed while its answer is on the way.
        serve(environment_json(file));
        section->load();
        // With no record to fall back on, a new attempt leaves the failed state at once and counts
        // as loading until its answer comes.
        QVERIFY(section->load_state().loading());
        QTRY_VERIFY(section->load_state().ready());
        QCOMPARE(section->content_text(), QString::fromStdString(file));

        section = loaded_section();
        script("GET", "/environment", Reply::json(500, R"({"message":"Later."})"));
        section->load();
        // The second toast marks the point at which the failed reload has been dealt with. Only
        // then do the checks below mean something, since the section was ready before it as well.
        QTRY_COMPARE(toast_texts().size(), 2);
        // A section that has a record stays ready when a reload fails, so the page keeps showing
        // the loaded file instead of an error.
        QVERIFY(section->load_state().ready());
        QCOMPARE(section->content_text(), QString::fromStdString(file));
    }

    void save_sends_the_path_trimmed_and_the_content_as_typed() {
        auto section = loaded_section();
        section->set_path_text("  apps/web/.env.local \t");
        section->set_content_text("  A=1\nB=2\n\n");
        section->set_share_all(true);
        // The stored content differs from the typed one, without the leading spaces and the last
        // blank line, so the checks below can tell whether the inputs were taken from the answer.
        // The delay leaves time to see saving() as true.
        script("PUT", "/environment",
               Reply::json(200, QByteArray::fromStdString(environment_json("A=1\nB=2\n", {}, true, "apps/web/.env.local").dump()))
                   .after(200ms));
        section->save();
        QVERIFY(section->saving());
        QTRY_VERIFY(!section->saving());
        // The path loses its spaces and tab at both ends. The content goes out character for
        // character, because white space in the file is the user's own.
        QCOMPARE(sent("PUT", "/environment").at(0).body,
                 QByteArray(R"({"path":"apps/web/.env.local","shared_with_all_agents":true,"content":"  A=1\nB=2\n\n"})"));
        QCOMPARE(toast_texts(), QStringList{"Saved"});
        // The texts as the service stored them, and the keys of the saved file.
        QCOMPARE(section->path_text(), QString("apps/web/.env.local"));
        QCOMPARE(section->content_text(), QString("A=1\nB=2\n"));
        QVERIFY(section->share_all());
        QCOMPARE(section->offered_keys(), (Keys{"A", "B"}));
    }

    void a_failed_save_keeps_the_typed_texts() {
        test_support::StderrCapture quiet;
        auto section = loaded_section();
        section->set_content_text("BROKEN");
        section->set_share_all(true);
        // The answer holds a general message and one for the field. The toast shows the field's,
        // which says what is wrong, and not "Invalid.".
        script("PUT", "/environment",
               Reply::json(422, R"({"message":"Invalid.","errors":{"content":["The content is too long."]}})"));
        section->save();
        QTRY_VERIFY(!section->saving());
        QTRY_COMPARE(toast_texts(), QStringList{"The content is too long."});
        // The typed text, the flipped box and the loaded state all survive the refusal, so the
        // user can correct the text and save again.
        QCOMPARE(section->content_text(), QString("BROKEN"));
        QVERIFY(section->share_all());
        QVERIFY(section->load_state().ready());
        // The log line names the action that failed. That no line about loading appears shows that
        // no load failed here either.
        QVERIFY((quiet.text().find("save the project's environment") != std::string::npos));
        QVERIFY(!(quiet.text().find("load the project's environment") != std::string::npos));

        // A connection failure toasts the display text.
        script("PUT", "/environment", Reply::drop());
        section->save();
        QTRY_COMPARE(toast_texts().size(), 2);
        // No answer came, so there is no message from the service to show; the toast gives the
        // error's own text, which starts with its kind.
        QVERIFY2(toast_texts()[1].startsWith("connection: "), qPrintable(toast_texts()[1]));
    }

    void grant_shows_at_once_sends_the_whole_list_and_ignores_the_answer() {
        auto section = loaded_section();
        // The service answers another list: not taken.
        script("PUT", "/environment/agents/ag1", Reply::json(200, R"({"env_keys":["SOMETHING"]})").after(200ms));
        section->toggle_key("ag1", "PORT", false);
        QCOMPARE(ticked(*section, "ag1"), Keys{});
        // Unticking took out both copies of PORT. GONE stays in the list although the file does
        // not have it, since a click on one key must not drop another.
        QCOMPARE(section->record()->agents[0].env_keys, Keys{"GONE"});
        // Waiting until the first PUT has arrived makes sure that it takes the delayed reply; the
        // reply scripted next is then left for the second click.
        QTRY_COMPARE(sent("PUT").size(), size_t(1));
        // A second click builds on the first.
        script("PUT", "/environment/agents/ag1", Reply::json(200, R"({"env_keys":["GONE","LOG_LEVEL"]})"));
        section->toggle_key("ag1", "LOG_LEVEL", true);
        QTRY_COMPARE(sent("PUT").size(), size_t(2));
        QCOMPARE(sent("PUT").at(0).body, QByteArray(R"({"env_keys":["GONE"]})"));
        QCOMPARE(sent("PUT").at(1).body, QByteArray(R"({"env_keys":["GONE","LOG_LEVEL"]})"));
        // Longer than the first reply's 200 ms, so its list with SOMETHING has come in by now and
        // would show below if the section took it.
        QTest::qWait(300);
        QCOMPARE(section->record()->agents[0].env_keys, (Keys{"GONE", "LOG_LEVEL"}));
        QCOMPARE(sent("GET").size(), size_t(1));  // no reload after a granted list
    }

    void a_refused_grant_reloads_and_keeps_typed_text() {
        test_support::StderrCapture quiet;
        auto section = loaded_section();
        section->set_content_text("TYPED=1\n");  // not saved
        // The box already has this value, so nothing changes on the page; unlike the text above,
        // this is not an edit.
        section->set_share_all(false);
        script("PUT", "/environment/agents/ag2", Reply::json(403, R"({"message":"No."})"));
        section->toggle_key("ag2", "PORT", true);
        QCOMPARE(ticked(*section, "ag2"), Keys{"PORT"});
        QTRY_COMPARE(sent("GET").size(), size_t(2));
        // The tick goes because the reload brings the service's list, in which this agent has no
        // keys.
        QTRY_COMPARE(ticked(*section, "ag2"), Keys{});
        QCOMPARE(sent("PUT").at(0).body, QByteArray(R"({"env_keys":["PORT"]})"));
        // A refused grant raises no toast. What the user sees is the tick going away again; the
        // reason goes to the log.
        QVERIFY(toast_texts().isEmpty());
        QVERIFY((quiet.text().find("grant an agent's keys") != std::string::npos));
        // The reload left the typed text alone, and took the path that was not typed into.
        QCOMPARE(section->content_text(), QString("TYPED=1\n"));
    }

    void answers_reload_and_a_reload_replaces_only_untouched_inputs() {
        test_support::StderrCapture quiet;
        auto section = loaded_section();
        section->set_path_text("typed/.env");
        // Approving a change of the file: the editor, not typed into, shows the new file; the
        // typed path stays; the box, not clicked, follows the service.
        script("POST", "/environment/requests/r2/approve", Reply::empty(204));
        // Every input's value differs from the first load, so each check below shows whether that
        // input followed the service or kept what was typed.
        json changed = environment_json("CHANGED=1\n", {"PORT"}, true, "service/.env");
        changed["requests"] = json::array();
        // Served before the request is answered, because the reload follows on the answer and must
        // already find the new record.
        serve(changed);
        section->answer_request("r2", true);
        QTRY_COMPARE(sent("GET").size(), size_t(2));
        QTRY_COMPARE(section->content_text(), QString("CHANGED=1\n"));
        QCOMPARE(section->path_text(), QString("typed/.env"));
        QVERIFY(section->share_all());
        QVERIFY(section->request_rows().empty());
        // sent() returns a temporary list, so the request is copied out of it and not held by
        // reference.
        const auto approve = sent("POST").at(0);
        QCOMPARE(approve.path, QByteArray("/api/v1/p/acme/environment/requests/r2/approve"));
        QVERIFY(approve.body.isEmpty());

        // A refused decline toasts the display text, not the user message, and reloads as well.
        script("POST", "/environment/requests/r1/decline", Reply::json(500, R"({"message":"Boom."})"));
        // The last reload left no requests, yet r1 is still sent: the section does not look the id
        // up in its rows first.
        section->answer_request("r1", false);
        QTRY_COMPARE(sent("GET").size(), size_t(3));
        // The display text puts the status before the service's message. The list holds this one
        // toast, so the approval before it raised none.
        QCOMPARE(toast_texts(), QStringList{"500 Internal Server Error: Boom."});
        QVERIFY((quiet.text().find("answer an agent's request") != std::string::npos));
        QCOMPARE(sent("POST").at(1).path, QByteArray("/api/v1/p/acme/environment/requests/r1/decline"));
    }

    void a_released_section_drops_its_answers() {
        auto section = loaded_section();
        script("PUT", "/environment", Reply::json(200, QByteArray::fromStdString(environment_json("A=1").dump())).after(300ms));
        section->save();
        // Released right after save(), long before the 300 ms are up, so the answer arrives when
        // there is no section left to take it.
        section.reset();
        // The save still reaches the service; its answer shows nothing.
        QTRY_COMPARE(sent("PUT").size(), size_t(1));
        QTest::qWait(500);
        QVERIFY(toast_texts().isEmpty());
    }

    void the_page_in_a_window() {
        // Enough keys that the card's rows are made only as they come into view.
        std::string long_file;
        for (int i = 0; i < 600; ++i) long_file += "KEY_" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        // The "\n" keeps the bare NOTE apart from KEY_0; without it the two would join into one
        // key named NOTEKEY_0.
        serve(environment_json(file + "\n" + long_file));
        // Declared before the engine and the window so that it is destroyed after them: the window
        // gets a plain pointer to the section and does not own it.
        auto section = loaded_section();
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 900, 900, R"(
    id: window
    required property EnvironmentSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            objectName: "page"
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            EnvironmentSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Looks the item up again on each call. Rows are made and dropped as the page scrolls, so
        // a pointer kept across a scroll may no longer be good.
        const auto find = [&](const QString& name) { return test_support::find_item(window->contentItem(), name); };
        auto* page = find("page");
        QVERIFY(page);
        auto* content = page->property("contentItem").value<QQuickItem*>();
        // Scrolls the page so that the item's top is in view.
        const auto reveal = [&](QQuickItem* item) {
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal most = std::max<qreal>(0, page->property("contentHeight").toReal() - page->height());
            page->setProperty("contentY", std::clamp<qreal>(top - 40, 0, most));
        };
        // Waits for a frame before looking and again after scrolling, so that the layout has
        // settled, and then finds the item anew in case the scroll replaced it. A failed check
        // leaves only this lambda: the test is marked as failed but runs on.
        const auto click = [&](const QString& name) {
            QVERIFY(test_support::wait_for_frame(window.get()));
            QVERIFY2(find(name), qPrintable(name));
            reveal(find(name));
            QVERIFY(test_support::wait_for_frame(window.get()));
            auto* item = find(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        // Counts by walking the visual tree from the window's content item, hidden items included,
        // so it shows how many boxes exist and not how many can be seen.
        const auto count = [&](const QString& prefix) {
            int n = 0;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->objectName().startsWith(prefix)) ++n;
                for (auto* child : item->childItems()) walk(child);
            };
            walk(window->contentItem());
            return n;
        };

        QTRY_VERIFY(find("env-save") && find("env-save")->isVisible());
        QVERIFY(find("env-content-area"));
        QCOMPARE(find("env-content-area")->property("font").value<QFont>().family(), QString("JetBrains Mono"));
        QCOMPARE(find("request-text-r1")->property("text").toString(), QString("asks for access to PORT, LOG_LEVEL"));
        // The reason's item is made for a request without a reason too; it is hidden, not missing.
        QVERIFY(!find("request-reason-r2")->isVisible());

        // Of 2 × 602 boxes only those in view are made.
        QVERIFY(!find("grant-ag1-PORT"));  // the card is below the page's fold
        // The card itself exists from the start, so it can be scrolled to; its rows follow once it
        // is in view.
        reveal(find("env-keys"));
        QTRY_VERIFY(find("grant-ag1-PORT"));
        QVERIFY2(count("grant-") < 400, qPrintable(QString::number(count("grant-"))));
        QCOMPARE(find("grant-ag1-PORT")->property("checked").toBool(), true);
        QCOMPARE(find("grant-ag1-LOG_LEVEL")->property("checked").toBool(), false);
        // The agent still holds GONE, but boxes are made for the file's keys, so there is none for
        // it.
        QVERIFY(!find("grant-ag1-GONE"));

        // A box click shows the tick at once and sends the agent's whole list.
        script("PUT", "/environment/agents/ag1", Reply::json(200, R"({"env_keys":[]})").after(500ms));
        click("grant-ag1-LOG_LEVEL");
        QTRY_COMPARE(find("grant-ag1-LOG_LEVEL")->property("checked").toBool(), true);
        QTRY_COMPARE(sent("PUT").size(), size_t(1));
        // The click appends LOG_LEVEL and leaves the rest as stored, the doubled PORT and the lost
        // GONE included: only copies of the clicked key are taken out.
        QCOMPARE(sent("PUT").at(0).body, QByteArray(R"({"env_keys":["PORT","GONE","PORT","LOG_LEVEL"]})"));

        // Scrolling the page makes the boxes further down.
        QVERIFY(!find("grant-ag2-KEY_599"));
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        QTRY_VERIFY(find("grant-ag2-KEY_599"));
        // The limit holds at the far end too, so the boxes passed on the way down have not piled
        // up.
        QVERIFY2(count("grant-") < 400, qPrintable(QString::number(count("grant-"))));
        page->setProperty("contentY", 0.0);
        QVERIFY(test_support::wait_for_frame(window.get()));

        // The whole-file box hides the keys card, locally.
        click("env-share");
        QTRY_VERIFY(!find("env-keys")->isVisible());
        QCOMPARE(sent("PUT").size(), size_t(1));

        // Typing into the editor, then Save with the raw text.
        click("env-content");
        // Ctrl+End puts the cursor after the last line break, so the typed text starts a line of
        // its own instead of landing where the click hit.
        QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier);
        test_support::type_text(window.get(), QStringLiteral("EXTRA=1"));
        QTRY_VERIFY(section->content_text().endsWith("EXTRA=1"));
        // The stored content is EXTRA=1 alone, far shorter than what was sent, so the last check
        // can tell the service's text from the typed one.
        script("PUT", "/environment", Reply::json(200, QByteArray::fromStdString(environment_json("EXTRA=1", {}, true).dump())));
        click("env-save");
        QTRY_COMPARE(sent("PUT", "/environment").size(), size_t(1));
        // Parsed instead of compared as bytes, because the content holds over 600 lines and just
        // its end matters here.
        const auto body = json::parse(sent("PUT", "/environment").at(0).body.toStdString());
        QVERIFY(body["shared_with_all_agents"] == json(true));
        QVERIFY(body["content"].get<std::string>().ends_with("EXTRA=1"));
        QTRY_COMPARE(find("env-content-area")->property("text").toString(), QString("EXTRA=1"));
    }

    void pictures_of_the_page() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // Returns an empty pointer when the window cannot be made or is not exposed. QVERIFY
        // cannot be used inside, as the lambda returns a value, so each caller checks the result.
        const auto show = [&](EnvironmentSection* section) {
            auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 820, 1400, R"(
    id: window
    required property EnvironmentSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: Kit.Theme.colors.background }
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            EnvironmentSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                    {{QStringLiteral("section"), QVariant::fromValue(section)}});
            if (window) {
                window->show();
                if (!QTest::qWaitForWindowExposed(window.get())) window.reset();
            }
            return window;
        };

        serve(environment_json(file + "\nDATABASE_URL=postgres://db\nSTRIPE_KEY=sk\nSENTRY_DSN=x\nAPP_KEY=base64:x\n"));
        auto section = loaded_section();
        auto window = show(section.get());
        QVERIFY(window);
        QTRY_VERIFY(test_support::find_item(window->contentItem(), "grant-ag2-PORT"));
        QVERIFY(test_support::shoot_themes(window.get(), "settings-environment"));
        // The window goes before the section it shows changes, since it holds the section by a
        // plain pointer.
        window.reset();

        // Loading.
        script("GET", "/environment", Reply::hang());
        // The hanging reply keeps this section in its loading state for as long as the pictures
        // take. Scripted before the constructor, which sends the GET.
        auto loading = std::make_unique<EnvironmentSection>(api, "acme");
        window = show(loading.get());
        QVERIFY(window);
        QVERIFY(test_support::find_item(window->contentItem(), "env-loading")->isVisible());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-environment-loading"));
        window.reset();
        // The section is released before the server, so it is no longer there to react when its
        // open request breaks off.
        loading.reset();
        server.reset();  // the hanging answer
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so moc's output has to be
// included after it.
QTEST_MAIN(EnvironmentSectionTest)
#include "environment_test.moc"
