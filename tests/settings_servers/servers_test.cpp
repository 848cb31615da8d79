// The servers page and the server form: connection states, ports and the quoted setup command as
// tables; the requests as sent against a small scripted service (paths, bodies, reloads, toasts,
// one save at a time); then the page and its dialog in a window, by objectName.
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <deque>
#include <map>
#include <mutex>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/record.h"
#include "settings/section_factory.h"
#include "settings/server_form.h"
#include "settings/servers_section.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using json = sdk::Json;
using project_servers::Connection;
using settings::ServerForm;
using settings::ServersSection;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
using test_support::toast_texts;

namespace {

// Builds one server as the service would send it. The defaults describe a server that was tested
// and reached, so status_of() gives Connected for them; a test passes only the fields that differ.
// Fields not listed here, such as check_status and last_error, are absent unless extra brings
// them.
json server_json(const std::string& id, json extra = json::object()) {
    json s{{"id", id},
           {"name", "web-" + id},
           {"host", "192.0.2.10"},
           {"port", 22},
           {"username", "vuro"},
           {"address", "vuro@192.0.2.10:22"},
           {"ssh_public_key", "ssh-ed25519 AAAAC3Nza" + id + " vuro"},
           {"setup_script_url", "https://vuro.example/setup/" + id + ".sh"},
           {"is_verified", false},
           {"is_checking", false},
           {"checked_at", "2026-03-01T10:00:00Z"},
           {"is_reachable", true}};
    // A key in extra replaces the default or is added. A null value is stored as null and does not
    // remove the key: {"checked_at", nullptr} leaves checked_at present and null.
    for (auto& [key, value] : extra.items()) s[key] = value;
    return s;
}

// Decodes fixture JSON into the typed record, so the tables can state cases as JSON fields and
// still hand status_of() and ServerForm what they take.
sdk::SshServer server_of(const json& j) { return sdk::decode<sdk::SshServer>(j).value(); }

// The answer to deploy/run. It names no server, so the name in the "Deploy started on" toast has
// to come from the list the section already holds.
const json run_json = {{"id", "r1"}, {"automation_id", "a1"}, {"number", 1}, {"status", "queued"}, {"trigger", "manual"}};

// The servers routes of one project ("acme") as a service keeps them; a scripted answer for a
// "METHOD path" is used once before the routes.
struct FakeService {
    // answer() holds this for its whole body, so one request sees the list and the scripted
    // replies in a single state. script() and unscript() take it too and must not be called while
    // it is held: std::mutex is not recursive.
    std::mutex lock;
    // What the list route returns, in insertion order. Tests index row_records() by the same
    // positions.
    json servers = json::array();
    // The key is the method, one space and the full path. Replies under one key are used first in,
    // first out, so two entries answer two successive requests.
    std::map<std::string, std::deque<Reply>> scripted;
    // The first server created through POST becomes "s100", clear of the low ids that tests write
    // by hand. form_bodies_and_answers relies on that value when it edits the server it has just
    // created.
    int next_id = 100;

    void script(const std::string& key, Reply reply) {
        std::lock_guard guard(lock);
        scripted[key].push_back(std::move(reply));
    }

    // Drops what is left of the scripted answers of `key`.
    void unscript(const std::string& key) {
        // Needed after scripting more replies than may be used up: a leftover would answer the
        // next request for the same key instead of the routes.
        std::lock_guard guard(lock);
        scripted.erase(key);
    }

    // Tries the scripted replies first, then the routes. A scripted reply returns before any route
    // runs, so it leaves servers untouched; a test that scripts a successful POST has to add the
    // server to the list itself for the reload to show it.
    Reply answer(const RecordedRequest& request) {
        std::lock_guard guard(lock);
        const std::string method = request.method.toStdString();
        const std::string path = request.path.toStdString();
        // The queue stays in the map after its last reply is taken, so finding the key is not
        // enough and emptiness is checked as well.
        if (auto found = scripted.find(method + " " + path); found != scripted.end() && !found->second.empty()) {
            // Copied out before pop_front(), which destroys the element that front() refers to.
            Reply reply = found->second.front();
            found->second.pop_front();
            return reply;
        }
        const std::string base = "/api/v1/p/acme/servers";
        if (path == base && method == "GET") return Reply::json(200, QByteArray::fromStdString(json{{"servers", servers}}.dump()));
        if (path == base && method == "POST") {
            const auto body = json::parse(request.body.toStdString());
            // The posted fields are laid over the defaults, so name, host, port and username are
            // the form's, while the rest, such as address and the key, stay as in server_json().
            json s = server_json("s" + std::to_string(next_id++), body);
            // A server that was just created carries no test time.
            s.erase("checked_at");
            servers.push_back(s);
            return Reply::json(201, QByteArray::fromStdString(json{{"server", s}}.dump()));
        }
        // rfind() with position 0 matches only at the start, which makes this a prefix test. Other
        // projects' paths, and the bare list path with a method other than GET or POST, end here
        // as 404.
        if (path.rfind(base + "/", 0) != 0) return Reply::json(404, R"({"message":"Not found."})");
        std::string rest = path.substr(base.size() + 1);
        // Only the first slash splits: "s2/deploy/run" gives id "s2" and action "deploy/run".
        // Without a slash, substr(0, npos) takes the whole rest as the id and the action is empty.
        const auto slash = rest.find('/');
        const std::string id = rest.substr(0, slash);
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        auto it = std::find_if(servers.begin(), servers.end(), [&](const json& s) { return s["id"] == id; });
        if (it == servers.end()) return Reply::json(404, R"({"message":"No such server."})");
        if (action.empty() && method == "DELETE") {
            // Erasing invalidates the iterator, so this branch returns at once and never reaches
            // the replies below that read *it.
            servers.erase(it);
            return Reply::empty(204);
        }
        if (action.empty() && method == "PATCH") {
            const json changes = json::parse(request.body.toStdString());
            // Only the fields sent are changed; the others keep their stored values, and the
            // answer is the merged record.
            for (const auto& [key, value] : changes.items()) (*it)[key] = value;
            return Reply::json(200, QByteArray::fromStdString(json{{"server", *it}}.dump()));
        }
        // The key and check actions change the stored record and then fall through to the last
        // return. The change therefore shows both in the action's own answer and in the next list
        // load, which is what the tests wait for.
        if (action == "key") (*it)["ssh_public_key"] = "ssh-ed25519 ROTATED vuro";
        if (action == "check") (*it)["is_checking"] = true;
        // Answers with a run instead of a server, so it must return before the common reply.
        if (action == "deploy/run") return Reply::json(201, QByteArray::fromStdString(json{{"run", run_json}}.dump()));
        return Reply::json(200, QByteArray::fromStdString(json{{"server", *it}}.dump()));
    }
};

}  // namespace

// Each test gets its own HTTP server, client and service state from init(), so request counts
// start at zero and no scripted reply carries over. Tests drive a section or form, let the event
// loop run through the QTRY macros, and then compare what the server recorded with what the
// section shows.
class ServersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // Shared with the server's request handler, so a test can change the state while the handler
    // answers from it.
    std::shared_ptr<FakeService> service;

    // Copies of the recorded requests with this method, in the order they came; an empty path
    // matches every path. That makes sent("DELETE").empty() a check that nothing at all was
    // deleted.
    std::vector<RecordedRequest> sent(const QByteArray& method, const QByteArray& path = {}) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method && (path.isEmpty() || r.path == path)) out.push_back(r);
        return out;
    }
    // Counts the list requests that reached the server, the first load included: a freshly loaded
    // section stands at 1 and each reload adds one. A higher count shows that the request arrived,
    // not that the section has taken in its answer.
    std::size_t loads() const { return sent("GET", "/api/v1/p/acme/servers").size(); }
    std::unique_ptr<ServersSection> loaded_section() {
        auto section = std::make_unique<ServersSection>(api, "acme");
        // On failure QTRY_VERIFY executes a plain return, which does not compile in a function
        // that returns a value. The lambda gives it a void function to leave. A timeout marks the
        // test as failed, but the section is still returned.
        [&] { QTRY_VERIFY(section->load_state().ready()); }();
        return section;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        // The tests compare displayed texts word for word, so the locale is fixed to English.
        i18n::set_current_locale("en");
    }

    // The HTTP server comes first because the client is built from its origin. The handler is in
    // place before a test creates its first section, whose constructor already sends a request.
    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        service = std::make_shared<FakeService>();
        // The handler holds its own shared_ptr, so it does not depend on this object's member.
        server->set_handler([service = service](const RecordedRequest& request) { return service->answer(request); });
        // Toasts are not part of the fixture's objects; without this, one test's toasts would show
        // up in the next one's comparison.
        test_support::clear_toasts();
    }

    // Runs the deletions that deleteLater() has queued, so that objects of one test do not live on
    // into the next.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The rows fix an order of precedence. A missing test time or a running check gives Testing
    // even when is_reachable is true. After that, is_reachable or a check_status of exactly
    // "succeeded" gives Connected; another case or a trailing space does not count. The rest is
    // Unreachable, and last_error follows a colon whenever it is a string, even an empty one,
    // while null leaves the colon out.
    void connection_states_in_order() {
        const struct {
            const char* name;
            json extra;
            Connection connection;
            const char* text;
        } cases[] = {
            {"never tested, reachable", {{"checked_at", nullptr}, {"is_reachable", true}}, Connection::Testing,
             "Testing connection…"},
            {"checking, reachable", {{"is_checking", true}}, Connection::Testing, "Testing connection…"},
            {"reachable", json::object(), Connection::Connected, "Connected"},
            {"status succeeded", {{"is_reachable", false}, {"check_status", "succeeded"}}, Connection::Connected,
             "Connected"},
            {"status Succeeded", {{"is_reachable", false}, {"check_status", "Succeeded"}}, Connection::Unreachable,
             "Cannot connect"},
            {"status with a space", {{"is_reachable", false}, {"check_status", "succeeded "}}, Connection::Unreachable,
             "Cannot connect"},
            {"error", {{"is_reachable", false}, {"check_status", "failed"}, {"last_error", "Permission denied"}},
             Connection::Unreachable, "Cannot connect: Permission denied"},
            {"empty error", {{"is_reachable", false}, {"last_error", ""}}, Connection::Unreachable, "Cannot connect: "},
            {"no error", {{"is_reachable", false}, {"last_error", nullptr}}, Connection::Unreachable, "Cannot connect"},
        };
        for (const auto& c : cases) {
            const auto status = project_servers::status_of(server_of(server_json("s1", c.extra)));
            QVERIFY2(status.connection == c.connection, c.name);
            QCOMPARE(QString::fromStdString(project_servers::status_text(status)), QString::fromUtf8(c.text));
        }
    }

    // Surrounding white space is dropped, one leading plus and leading zeros are accepted, and an
    // empty text means 22. The value must then lie in 1 to 65535: "065535" passes and "65536" does
    // not. Digits beyond 64 bits are refused and do not wrap around, and only ASCII digits count.
    // A refused text shows as a request() without a value.
    void ports_as_typed() {
        const struct {
            const char* text;
            std::optional<std::int64_t> port;
        } cases[] = {
            {" 2222 ", 2222}, {"+2222", 2222}, {"", 22},          {"\t", 22},          {"22", 22},
            {"1", 1},         {"065535", 65535}, {"65535", 65535}, {"70000", std::nullopt}, {"65536", std::nullopt},
            {"0", std::nullopt}, {"-1", std::nullopt}, {"+", std::nullopt}, {"22x", std::nullopt},
            {"2 2", std::nullopt}, {"++22", std::nullopt}, {"99999999999999999999999", std::nullopt},
            {"２２", std::nullopt},  // full-width digits
        };
        for (const auto& c : cases) {
            // request() only builds the body, so neither a client nor a section is needed. Name
            // and host stay empty here and the request still has a value: the port alone decides
            // whether there is one.
            ServerForm form(nullptr, "acme", std::nullopt, nullptr);
            // Set by property name, the way a QML input reaches it, so the text passes through as
            // typed.
            form.setProperty("port", QString::fromUtf8(c.text));
            const auto request = form.request();
            QVERIFY2(request.has_value() == c.port.has_value(), c.text);
            if (request) QVERIFY2(request->port == *c.port, c.text);
        }
    }

    // The scheme must be https in any letter case, a host must follow, and white space, control or
    // invisible characters and broken UTF-8 refuse the whole address; nothing is stripped to make
    // it pass. Accepted addresses go into single quotes, where $( ), backquotes and semicolons are
    // plain text. A single quote inside is written as '\'': close the quotes, add an escaped
    // quote, open them again, so it's becomes 'it'\''s'.
    void setup_command_only_for_a_plain_https_address() {
        const struct {
            const char* url;
            const char* command;  // nullptr: none
        } cases[] = {
            {"https://vuro.example/s/abc.sh", "curl -fsSL 'https://vuro.example/s/abc.sh' | sh"},
            {"HTTPS://vuro.example/s.sh?t=1&u=2", "curl -fsSL 'HTTPS://vuro.example/s.sh?t=1&u=2' | sh"},
            {"https://vuro.example/it's.sh", "curl -fsSL 'https://vuro.example/it'\\''s.sh' | sh"},
            {"https://vuro.example/$(reboot)`id`;x", "curl -fsSL 'https://vuro.example/$(reboot)`id`;x' | sh"},
            {"https://vuro.example/путь.sh", "curl -fsSL 'https://vuro.example/путь.sh' | sh"},
            {"http://vuro.example/s.sh", nullptr},
            {"https://", nullptr},
            {"https:///s.sh", nullptr},
            {"ftp://vuro.example/s.sh", nullptr},
            {"", nullptr},
            {" https://vuro.example/s.sh", nullptr},
            {"https://vuro.example/s.sh | sh; rm -rf /", nullptr},
            {"https://vuro.example/s.sh\n rm -rf /", nullptr},
            {"https://vuro.example/\ts.sh", nullptr},
            {"https://vuro.example/\x7fs.sh", nullptr},
            {"https://vuro.example/\xc2\xa0s.sh", nullptr},      // no-break space
            {"https://vuro.example/\xe2\x80\xaes.sh", nullptr},  // right-to-left override
            {"https://vuro.example/\xe2\x80\x8bs.sh", nullptr},  // zero-width space
            {"https://vuro.example/\xff.sh", nullptr},           // not UTF-8
        };
        for (const auto& c : cases) {
            const auto command = project_servers::setup_command(c.url);
            // Checks presence first, with the address as the failure message, so the dereference
            // below only happens for a command that was expected.
            QVERIFY2(command.has_value() == (c.command != nullptr), c.url);
            if (command) QCOMPARE(QString::fromStdString(*command), QString::fromUtf8(c.command));
        }
        // A NUL inside the address.
        QVERIFY(!project_servers::setup_command(std::string_view("https://vuro.example/\0x", 22)));
    }

    void load_failures_and_reloads() {
        test_support::StderrCapture quiet;
        // The first load fails: the error state; a later load shows the list.
        service->script("GET /api/v1/p/acme/servers", Reply::json(500, R"({"message":"Boom."})"));
        // The constructor starts the first load, so the failing reply had to be scripted before
        // this line.
        ServersSection section(api, "acme");
        QTRY_VERIFY(section.load_state().failed());
        QVERIFY(quiet.text().find("load the project's servers: 500") != std::string::npos);
        service->servers = json::array({server_json("s1"), server_json("s2")});
        section.load();
        // Checked without waiting: load() has to change the state before it returns, not when the
        // answer comes.
        QVERIFY(section.load_state().loading());  // the retry is no longer failed
        QTRY_VERIFY(section.load_state().ready());
        QCOMPARE(section.row_records().size(), size_t(2));

        // A failed reload keeps the list, and no toast.
        service->script("GET /api/v1/p/acme/servers", Reply::json(503, R"({"message":"Later."})"));
        section.load();
        // The third request: the failed first load, the retry and this reload.
        QTRY_COMPARE(loads(), size_t(3));
        // The count rises when the request arrives. The pause lets the 503 reach the section, as
        // the checks below would also pass before it had been handled.
        QTest::qWait(50);
        QVERIFY(section.load_state().ready());
        QCOMPARE(section.row_records().size(), size_t(2));
        QVERIFY(toast_texts().isEmpty());

        // An empty list.
        service->servers = json::array();
        section.load();
        // Waits on the rows and not on the state: the section was ready before this reload, so
        // waiting for ready would succeed at once with the old list.
        QTRY_VERIFY(section.row_records().empty());
        QVERIFY(section.load_state().ready());
    }

    // Every action here ends in exactly one more list load, whether it succeeds, is refused or
    // gets no answer. loads() therefore climbs from 1 to 6 through the steps, and each step waits
    // for its own number; inserting an action shifts all the later ones.
    void actions_send_one_request_toast_and_reload() {
        test_support::StderrCapture quiet;
        service->servers = json::array({server_json("s1"), server_json("s2", {{"name", "db \"main\""}})});
        auto section = loaded_section();
        QVERIFY(section);

        // Test connection: no toast, then a reload showing what the service reports.
        section->check("s1");
        QTRY_COMPARE(loads(), size_t(2));
        // A second wait after the count, because the rows change only once the reload's answer has
        // been handled.
        QTRY_VERIFY(section->row_records()[0].connection == Connection::Testing);
        QCOMPARE(sent("POST", "/api/v1/p/acme/servers/s1/check").size(), size_t(1));
        QCOMPARE(sent("POST", "/api/v1/p/acme/servers/s1/check")[0].body, QByteArray());
        QVERIFY(toast_texts().isEmpty());

        // Rotate key: its toast; the open instructions show the new key after the reload.
        section->toggle_setup("s2");
        QVERIFY(section->row_records()[1].expanded);
        section->rotate_key("s2");
        QTRY_COMPARE(loads(), size_t(3));
        QTRY_COMPARE(section->row_records()[1].public_key, std::string("ssh-ed25519 ROTATED vuro"));
        // Whether a row is open is not in the service's records, so the section has to carry it
        // over when the reload replaces them.
        QVERIFY(section->row_records()[1].expanded);
        QVERIFY(!section->row_records()[0].expanded);
        QCOMPARE(toast_texts(), QStringList{"A new key pair was generated. Remember to update it on the server."});

        // Run deploy: the name in the toast.
        test_support::clear_toasts();
        section->run_deploy("s2");
        QTRY_COMPARE(loads(), size_t(4));
        QTRY_COMPARE(toast_texts(), QStringList{"Deploy started on db \"main\""});
        QCOMPARE(sent("POST", "/api/v1/p/acme/servers/s2/deploy/run").size(), size_t(1));

        // A refused action: the service's field message, the report line, and a reload all the same.
        test_support::clear_toasts();
        service->script("POST /api/v1/p/acme/servers/s1/key",
                        Reply::json(422, R"({"message":"Invalid.","errors":{"server":["Busy right now."]}})"));
        section->rotate_key("s1");
        QTRY_COMPARE(loads(), size_t(5));
        // The reply holds both a general message and a field message; the field message is the one
        // shown.
        QTRY_COMPARE(toast_texts(), QStringList{"Busy right now."});
        QVERIFY(quiet.text().find("change a server: 422") != std::string::npos);

        // A connection failure toasts the display text.
        test_support::clear_toasts();
        // Two drops, because Qt may send the request again on a kept-alive connection; a single
        // one would let the second attempt reach the normal route and succeed. If only one is
        // used, unscript() below clears the other.
        service->script("POST /api/v1/p/acme/servers/s1/check", Reply::drop());
        service->script("POST /api/v1/p/acme/servers/s1/check", Reply::drop());
        section->check("s1");
        QTRY_VERIFY(!toast_texts().isEmpty());
        // Only the prefix is compared, as what follows describes the particular network error.
        QVERIFY2(toast_texts()[0].startsWith("connection: "), qPrintable(toast_texts()[0]));
        QTRY_COMPARE(loads(), size_t(6));
        // Done after the reload was seen, when the check request is over and no resend can still
        // need the second drop.
        service->unscript("POST /api/v1/p/acme/servers/s1/check");

        // Delete: the DELETE, then the list without it; toggling twice closes again.
        section->toggle_setup("s2");
        QVERIFY(!section->row_records()[1].expanded);
        section->remove("s1");
        QTRY_COMPARE(section->row_records().size(), size_t(1));
        QCOMPARE(sent("DELETE", "/api/v1/p/acme/servers/s1").size(), size_t(1));
    }

    void an_answer_for_a_released_section_is_dropped() {
        service->servers = json::array({server_json("s1")});
        auto section = loaded_section();
        // The delay keeps the answer back until well after the section is gone.
        service->script("POST /api/v1/p/acme/servers/s1/key", Reply::json(200, QByteArray::fromStdString(json{{"server", server_json("s1")}}.dump())).after(300ms));
        section->rotate_key("s1");
        section.reset();
        // The request still goes out (a deletion is not cut off), but nothing follows it.
        QTRY_COMPARE(sent("POST", "/api/v1/p/acme/servers/s1/key").size(), size_t(1));
        // Longer than the reply's 300 ms delay, so the answer has had time to come in before the
        // absence of a toast and a reload is checked.
        QTest::qWait(500);
        QVERIFY(toast_texts().isEmpty());
        QCOMPARE(loads(), size_t(1));
    }

    void the_settings_factory_makes_the_page_for_the_project() {
        settings::SectionArgs args;
        args.api = api;
        args.project = sdk::decode<sdk::Project>(json{{"id", "p1"},
                                                      {"slug", "acme"},
                                                      {"name", "Acme"},
                                                      {"public_link", false},
                                                      {"is_member", true},
                                                      {"is_owner", true},
                                                      {"can_manage", true},
                                                      {"can_delete", true},
                                                      {"disable_tests", false}})
                           .value();
        QObject parent;
        const auto slot = settings::make_section(settings::SettingsSection::ProjectServers, args, &parent);
        auto* section = qobject_cast<ServersSection*>(slot.entity);
        QVERIFY(section);
        // The section is keyed by the project's slug, not by its id "p1"; the request paths are
        // built from this text.
        QCOMPARE(section->project(), std::string("acme"));
        QVERIFY(slot.view.toString().endsWith("/ServersSectionView.qml"));
        QTRY_VERIFY(section->load_state().ready());  // its first load started at creation
        // Exactly one: neither the factory nor the first wait may cause another load.
        QCOMPARE(loads(), size_t(1));
    }

    void deploy_link_keeps_the_project_as_it_stands() {
        // The text as it stands; no percent-encoding of the reference.
        ServersSection odd(nullptr, "my proj/ä");
        // Gives the origin directly, so this half of the test does not depend on the environment.
        odd.set_origin("http://127.0.0.1:9");
        QCOMPARE(odd.deploy_link(), QString::fromUtf8("http://127.0.0.1:9/p/my proj/ä/development/servers"));

        // What the browser gets, with the origin from the environment.
        qputenv("VURO_API_URL", "http://127.0.0.1:9/");
        ServersSection section(nullptr, "acme~2.0");
        QUrl opened;
        // Stands in for the browser and keeps the address; returning true reports that it was
        // opened.
        section.set_opener([&](const QUrl& url) {
            opened = url;
            return true;
        });
        section.open_deploy_settings();
        // The variable stays set through both construction and opening, and is removed before the
        // comparison: a failing QCOMPARE leaves the function, and the value would otherwise reach
        // later tests.
        qunsetenv("VURO_API_URL");
        // The origin from the environment ends in a slash and the path begins with one, yet only a
        // single slash stands between them.
        QCOMPARE(opened.toString(QUrl::FullyEncoded), QString("http://127.0.0.1:9/p/acme~2.0/development/servers"));
    }

    void form_bodies_and_answers() {
        test_support::StderrCapture quiet;
        auto section = loaded_section();

        // Creating with untouched inputs: empty name and host, port 22, user "vuro".
        {
            // The form gets the section as well, so that a successful save can reload the list
            // there.
            ServerForm form(api, "acme", std::nullopt, section.get());
            QCOMPARE(form.title(), QString("New server"));
            QVERIFY(!form.editing());
            service->script("POST /api/v1/p/acme/servers",
                            Reply::json(422, R"({"message":"Invalid.","errors":{"name":["The name field is required."],"host":["The host field is required."]}})"));
            form.save();
            QVERIFY(form.saving());
            // saving() is already true when save() returns, so this call is ignored and the
            // request count below stays at one.
            form.save();  // a second click while saving
            QTRY_VERIFY(!form.saving());
            QCOMPARE(sent("POST", "/api/v1/p/acme/servers").size(), size_t(1));
            // Compared byte for byte, so the order of the fields matters too. Empty name and host
            // are sent as they are; it is the service that refuses them.
            QCOMPARE(sent("POST")[0].body, QByteArray(R"({"name":"","host":"","port":22,"username":"vuro"})"));
            // Both fields have an error in the reply, but the form shows a single message, here
            // the one for host.
            QCOMPARE(form.error(), QString("The host field is required."));
            QVERIFY(quiet.text().find("save a server: 422") != std::string::npos);

            // A second failure replaces the first; what was typed stays.
            form.setProperty("name", QString("  prod  "));
            service->script("POST /api/v1/p/acme/servers", Reply::json(500, "not json"));
            form.save();
            QTRY_VERIFY(!form.saving());
            // The body is not JSON and offers no message, so the text is made from the status
            // instead.
            QCOMPARE(form.error(), QString("The server answered with status 500 Internal Server Error."));
            QCOMPARE(form.property("name").toString(), QString("  prod  "));

            // No answer at all (Qt may send once more on a kept-alive connection): the error's
            // display text.
            service->script("POST /api/v1/p/acme/servers", Reply::drop());
            service->script("POST /api/v1/p/acme/servers", Reply::drop());
            form.save();
            QTRY_VERIFY(!form.saving());
            QVERIFY2(form.error().startsWith("connection: "), qPrintable(form.error()));
            service->unscript("POST /api/v1/p/acme/servers");

            // A port that cannot be sent: the error, nothing sent.
            const auto posts = sent("POST", "/api/v1/p/acme/servers").size();
            form.setProperty("port", QString("70000"));
            form.save();
            // The port is refused before anything is sent, so the form is free again at once and
            // no wait is needed.
            QVERIFY(!form.saving());
            QCOMPARE(form.error(), QString("The port is a whole number from 1 to 65535."));

            // Saved: trimmed texts, "+" port; the section reloads.
            form.setProperty("host", QString(" 192.0.2.7 "));
            form.setProperty("port", QString(" +2222 "));
            form.setProperty("username", QString("deploy"));
            form.save();
            QTRY_COMPARE(section->row_records().size(), size_t(1));
            QCOMPARE(sent("POST", "/api/v1/p/acme/servers").size(), posts + 1);  // the refused port sent nothing
            // Saved: the form is done; a late click (the dialog fading out) sends nothing.
            QVERIFY(form.saving());
            form.save();
            // Gives an unwanted request time to arrive before the count is compared.
            QTest::qWait(100);
            QCOMPARE(sent("POST", "/api/v1/p/acme/servers").size(), posts + 1);
            QCOMPARE(sent("POST", "/api/v1/p/acme/servers").back().body,
                     QByteArray(R"({"name":"prod","host":"192.0.2.7","port":2222,"username":"deploy"})"));
            QCOMPARE(section->row_records()[0].name, std::string("prod"));
        }

        // Editing: the record's values, an empty user stays empty; PATCH to its path.
        {
            // "s100" is the id the service gave to the server created above, so the PATCH finds
            // it. The port differs from the default 22 to show that the field is filled from the
            // record.
            const auto record = server_of(server_json("s100", {{"username", ""}, {"port", 2200}}));
            ServerForm form(api, "acme", record, section.get());
            QCOMPARE(form.title(), QString("Server"));
            QVERIFY(form.editing());
            // The default user "vuro" belongs to new servers only; it must not fill in for a
            // record whose user is empty, or saving would change it.
            QCOMPARE(form.property("username").toString(), QString());
            QCOMPARE(form.property("port").toString(), QString("2200"));
            QCOMPARE(form.property("host").toString(), QString("192.0.2.10"));
            form.setProperty("name", QString("renamed"));
            form.save();
            QTRY_COMPARE(section->row_records()[0].name, std::string("renamed"));
            QCOMPARE(sent("PATCH", "/api/v1/p/acme/servers/s100").at(0).body,
                     QByteArray(R"({"name":"renamed","host":"192.0.2.10","port":2200,"username":""})"));
        }

        // A form closed before its answer: the saved server still shows after the reload.
        {
            auto form = std::make_unique<ServerForm>(api, "acme", std::nullopt, section.get());
            service->script("POST /api/v1/p/acme/servers", Reply::json(201, QByteArray::fromStdString(json{{"server", server_json("s7")}}.dump())).after(300ms));
            // The scripted 201 does not touch the service's list, so the new server is put there
            // by hand for the reload to find.
            service->servers.push_back(server_json("s7"));
            const auto before = loads();
            form->save();
            form.reset();
            // The form is destroyed before the delayed answer comes, so the reload has to be
            // triggered by something that outlives the form.
            QTRY_COMPARE(loads(), before + 1);
            QTRY_COMPARE(section->row_records().size(), size_t(2));
        }
    }

    void the_page_and_its_dialog_in_a_window() {
        test_support::StderrCapture quiet;
        // One server for each connection state. The second also has a plain http script address,
        // for which no setup command may be offered.
        service->servers = json::array(
            {server_json("s1", {{"name", "production"}}),
             server_json("s2", {{"name", "staging"}, {"is_reachable", false}, {"last_error", "Connection refused"},
                                {"setup_script_url", "http://vuro.example/insecure.sh"}}),
             server_json("s3", {{"name", "builder"}, {"checked_at", nullptr}})});
        // Declared before the section and the window, so it is destroyed after both; the window
        // goes first, while the section it shows still exists.
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        ServersSection section(api, "acme");
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 860, 900, R"(
    id: window
    required property ServersSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            ServersSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(&section)}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Looks the item up anew each time and gives null when there is none. Reloads and closing
        // dialogs can remove items, so the tests do not keep a pointer across them.
        const auto find = [&](const QString& name) { return test_support::find_item(window->contentItem(), name); };
        // False for an item that does not exist as well as for a hidden one, so !shown() does not
        // tell the two apart; where an item must be gone, the tests use !find().
        const auto shown = [&](const QString& name) {
            auto* item = find(name);
            return item && item->isVisible();
        };
        const auto click = [&](const QString& name) {
            // Waits for a frame first, so the item's position is the laid-out one when its centre
            // is mapped to the window. A failed check leaves only this lambda: the test is marked
            // as failed and its next line still runs.
            QVERIFY(test_support::wait_for_frame(window.get()));
            auto* item = find(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        QTRY_VERIFY(shown("server-s3"));
        QVERIFY(!shown("servers-loading"));
        QCOMPARE(find("server-status-s1")->property("text").toString(), QString("Connected"));
        QCOMPARE(find("server-status-s2")->property("text").toString(), QString("Cannot connect: Connection refused"));
        QCOMPARE(find("server-status-s3")->property("text").toString(), QString("Testing connection…"));
        // None of the row's actions may depend on the connection: they are checked on the server
        // that cannot be reached.
        for (const char* button : {"check-", "setup-", "edit-", "rotate-", "deploy-", "deploy-web-", "remove-"})
            QVERIFY2(find(button + QString("s2")) && find(button + QString("s2"))->isEnabled(), button);

        // The instructions: a command for the https address, none (and no copy button) otherwise.
        click("setup-s1");
        QTRY_VERIFY(shown("copy-script-s1"));
        QCOMPARE(find("script-s1")->property("text").toString(), QString("curl -fsSL 'https://vuro.example/setup/s1.sh' | sh"));
        click("setup-s2");
        QTRY_VERIFY(shown("copy-key-s2"));
        QVERIFY(!shown("copy-script-s2"));
        QVERIFY(shown("no-script-s2"));
        click("copy-key-s2");
        QTRY_COMPARE(toast_texts(), QStringList{"Copied"});
        test_support::clear_toasts();
        // Taken after the toasts were cleared, with the instructions of both rows open.
        QVERIFY(test_support::shoot_themes(window.get(), "settings-servers"));

        // Delete: Cancel sends nothing; the confirmation shows the name as it stands.
        click("remove-s3");
        QTRY_VERIFY(shown("confirm-body"));
        QCOMPARE(find("confirm-body")->property("text").toString(), QString("builder"));
        click("confirm-cancel");
        QTRY_VERIFY(!find("confirm-dialog"));
        QVERIFY(sent("DELETE").empty());
        click("remove-s3");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        // The row goes away only after the DELETE was answered and the list loaded again, so the
        // request count can be read right after this wait.
        QTRY_VERIFY(!find("server-s3"));
        QCOMPARE(sent("DELETE", "/api/v1/p/acme/servers/s3").size(), size_t(1));

        // Add: a double click on Save sends one request; the dialog closes and the row shows.
        click("server-add");
        QTRY_VERIFY(shown("server-save"));
        QCOMPARE(find("server-host")->property("placeholderText").toString(), QString("192.0.2.10"));
        // The note about a new connection check belongs to editing; the last step of this test
        // expects it there.
        QVERIFY(!shown("server-recheck"));
        click("server-name");
        test_support::type_text(window.get(), QStringLiteral("edge"));
        click("server-port");
        // The field starts out with "22"; without selecting all, the typed text would be added to
        // it.
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        test_support::type_text(window.get(), QStringLiteral("22x"));
        click("server-save");
        QTRY_VERIFY(shown("server-form-error"));
        QCOMPARE(find("server-form-error")->property("text").toString(), QString("The port is a whole number from 1 to 65535."));
        QVERIFY(sent("POST", "/api/v1/p/acme/servers").empty());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-server-form"));
        click("server-port");
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        test_support::type_text(window.get(), QStringLiteral("2222"));
        // The delay keeps the form in its saving state while the repeated clicks below arrive. The
        // name in this answer differs from the one typed, so the row has to come from the list.
        service->script("POST /api/v1/p/acme/servers", Reply::json(201, QByteArray::fromStdString(json{{"server", server_json("s9")}}.dump())).after(300ms));
        {
            // The window is live and the handler reads the same list, so the change is made under
            // the service's lock.
            std::lock_guard guard(service->lock);
            service->servers.push_back(server_json("s9", {{"name", "edge"}, {"port", 2222}}));
        }
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* save = find("server-save");
        // Computed once, so that the clicks follow each other directly; click() would wait for a
        // frame and look the button up again in between.
        const QPoint centre = save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint();
        QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // One more click on top of the double click, while the answer is still held back. None of
        // the extra clicks may send a second request.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(!find("server-form"));
        QTRY_VERIFY(shown("server-s9"));
        QCOMPARE(sent("POST", "/api/v1/p/acme/servers").size(), size_t(1));
        QCOMPARE(sent("POST", "/api/v1/p/acme/servers")[0].body,
                 QByteArray(R"({"name":"edge","host":"","port":2222,"username":"vuro"})"));

        // Edit: the recheck note and the record's values.
        click("edit-s1");
        QTRY_VERIFY(shown("server-recheck"));
        QCOMPARE(find("server-name")->property("text").toString(), QString("production"));
        QCOMPARE(find("dialog-title")->property("text").toString(), QString("Server"));
    }
};

// Supplies main() with an application object for the window test and runs the private slots in the
// order they are declared. The .moc file is included below because the Q_OBJECT class lives in
// this source file and not in a header.
QTEST_MAIN(ServersTest)
#include "servers_test.moc"
