// The repository section: what each repository state shows, the remote save's body as sent,
// the one completion of every answer (inputs rewritten on success, kept on failure), what
// `busy` blocks, the disconnect's two requests, answers after the section has gone, the GitHub
// page's address; then the page in a window, clicked by its element names.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "kit/dialog_slot.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "settings/repository_section.h"
#include "settings/section_factory.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using json = sdk::Json;
using settings::RepositorySection;
using settings::project_repository::Status;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
using test_support::toast_texts;

namespace {

// A repository state as the service sends it; `repository` null: nothing connected.
json state_json(json repository, json flags = json::object()) {
    // The four flags start as true and `flags` overrides them one by one, so a case names just
    // what differs. A null repository leaves the `repository` key out of the object instead of
    // sending null, which the `contains("repository")` check in what_each_state_shows relies on.
    json out{{"github_configured", true}, {"can_connect", true}, {"can_connect_github", true}, {"can_connect_ssh", true}};
    if (!repository.is_null()) out["repository"] = repository;
    for (auto& [key, value] : flags.items()) out[key] = value;
    return out;
}

// `base` with the members of `extra` set; a null one taken out.
json with(json base, const json& extra) {
    // Null works as a marker for removal here, so the result has an absent member, not a null one:
    // `{"ssh_public_key", nullptr}` in `extra` turns a repository with a key into one without.
    // `base` is taken by value, so the caller's object stays as it was.
    for (auto& [key, value] : extra.items()) {
        if (value.is_null()) base.erase(key);
        else base[key] = value;
    }
    return base;
}

// A complete SSH repository: remote, key, branch and author, but no `full_name`. Tests take
// members away with null or replace them through `extra`. Several tests compare these literal
// values, so changing one here means changing the expectations too.
json ssh_repository(const json& extra = json::object()) {
    return with(json{{"id", "r1"},
           {"clone_url", "git@github.com:team/acme.git"},
           {"ssh_public_key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIK0 vuro-acme"},
           {"default_branch", "main"},
           {"git_author_name", "Vuro"},
           {"git_author_email", "agents@example.com"}},
                extra);
}

// Has a `full_name` but neither `clone_url` nor key, and that combination is what the section
// reports as connected through GitHub.
json github_repository() { return {{"id", "r2"}, {"full_name", "team/acme"}, {"default_branch", "main"}}; }

// `wait` holds the reply back on the server, which lets a test look at the section while the
// request is still open.
Reply answer(const json& state, std::chrono::milliseconds wait = 0ms) {
    return Reply::json(200, QByteArray::fromStdString(state.dump())).after(wait);
}

// Gives a state the form `apply` takes, through the SDK's own decoding, so a state can be shown
// without a server or a request.
sdk::Result<sdk::ProjectRepositoryGetResult> result_of(const json& state) {
    return sdk::decode<sdk::ProjectRepositoryGetResult>(state);
}

}  // namespace

// Every test runs against its own local server and client, made in `init`. Replies are queued
// ahead of the request that will consume them, the section is driven through its public methods,
// and the requests the server recorded are then compared with what should have been sent.
class RepositorySectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Made anew together with `server`, because its base address holds that server's own origin.
    std::shared_ptr<sdk::ApiClient> api;

    // Keeps the order of arrival, so `back()` is the latest request of that method. The list
    // covers the whole test, the section's first GET included, which is why a re-read shows up as
    // a count of 2.
    std::vector<RecordedRequest> sent(const QByteArray& method) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method) out.push_back(r);
        return out;
    }
    // A section loaded with `state` from the server.
    std::unique_ptr<RepositorySection> loaded(const json& state) {
        // The reply has to be queued first: constructing a section with a client already starts
        // the GET.
        server->enqueue(answer(state));
        auto section = std::make_unique<RepositorySection>(api, "acme");
        // QVERIFY cannot be used in a function that returns a value, so a load that isn't ready
        // within 10 seconds is reported as null and the callers check the pointer.
        if (!QTest::qWaitFor([&] { return section->load_state().ready(); }, 10000)) return nullptr;
        return section;
    }
    // Sets all four inputs on each call, so nothing is left over from an earlier case or from the
    // values an answer wrote. The properties are addressed by name: a misspelt one would compile,
    // and `setProperty` would just add a dynamic property to the object.
    static void type(RepositorySection& section, QString remote, QString branch, QString name, QString email) {
        section.setProperty("remote_text", remote);
        section.setProperty("branch_text", branch);
        section.setProperty("author_name_text", name);
        section.setProperty("author_email_text", email);
    }

private Q_SLOTS:
    // Runs once, before the first test. The locale is fixed because the window test compares
    // English texts literally.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    // Runs before each test. The server comes first since the client's address is taken from it,
    // and the toasts are cleared because their list outlives a single test.
    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        test_support::clear_toasts();
    }

    // Objects handed to `deleteLater` wait for an event loop to remove them. Sending the deferred
    // deletes here removes them before the next test starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void what_each_state_shows() {
        // The same text as `clone_url` in `ssh_repository()`, the expected title where there is a
        // remote and a key but no full name.
        const QString remote = "git@github.com:team/acme.git";
        // How the columns follow from the state: a full name wins as title, then the remote if
        // there is a key. `github_connected` needs a full name without any `clone_url`, even an
        // empty one. `github_shown` needs both `can_connect_github` and `github_configured`,
        // `ssh_shown` follows `can_connect_ssh`, and `can_disconnect` follows the permission for
        // the way the repository is connected. So a GitHub repository with `github_configured`
        // false hides the GitHub part but can still be disconnected.
        const struct {
            const char* name;
            json state;
            Status status;
            QString title;  // "": the view's "nothing connected"
            bool github_connected;
            bool can_disconnect;
            bool github_shown;
            bool ssh_shown;
            bool has_key;
        } cases[] = {
            {"nothing connected", state_json(nullptr), Status::Empty, "", false, false, true, true, false},
            {"GitHub, no key", state_json(github_repository()), Status::Ready, "team/acme", true, true, true, true, false},
            {"GitHub with a key", state_json(with(github_repository(), {{"ssh_public_key", "ssh-ed25519 K"}})),
             Status::Ready, "team/acme", true, true, true, true, true},
            {"GitHub, may not connect GitHub", state_json(github_repository(), {{"can_connect_github", false}}),
             Status::Ready, "team/acme", true, false, false, true, false},
            {"GitHub, app not configured", state_json(github_repository(), {{"github_configured", false}}),
             Status::Ready, "team/acme", true, true, false, true, false},
            // A connected SSH repository is titled by its remote, never "nothing connected".
            {"SSH with a key", state_json(ssh_repository()), Status::Ready, remote, false, true, true, true, true},
            {"SSH, may not connect SSH", state_json(ssh_repository(), {{"can_connect_ssh", false}}), Status::Ready, remote,
             false, false, true, false, true},
            {"full name and remote, no key", state_json(ssh_repository({{"full_name", "team/acme"}, {"ssh_public_key", nullptr}})),
             Status::Incomplete, "team/acme", false, true, true, true, false},
            {"full name, remote and key", state_json(ssh_repository({{"full_name", "team/acme"}})), Status::Ready,
             "team/acme", false, true, true, true, true},
            {"remote without a key", state_json(ssh_repository({{"ssh_public_key", nullptr}})), Status::Incomplete, "",
             false, true, true, true, false},
            {"key without a remote", state_json(ssh_repository({{"clone_url", nullptr}})), Status::Incomplete, "", false,
             true, true, true, true},
            {"an empty remote is still a remote", state_json(ssh_repository({{"clone_url", ""}, {"full_name", "team/acme"}})),
             Status::Ready, "team/acme", false, true, true, true, true},
        };
        for (const auto& c : cases) {
            RepositorySection section(nullptr, "acme");
            QVERIFY2(section.load_state().idle() && !section.busy(), c.name);  // no client: nothing asked
            section.apply(result_of(c.state));
            QVERIFY2(section.load_state().ready(), c.name);
            QVERIFY2(section.status() == c.status, c.name);
            // The inner parentheses matter: they join the literal to a QString first. Without them
            // `c.name + ": "` would add two character pointers, which does not compile.
            QVERIFY2(section.title() == c.title, qPrintable(c.name + (": " + section.title())));
            QVERIFY2(section.github_connected() == c.github_connected, c.name);
            QVERIFY2(section.can_disconnect() == c.can_disconnect, c.name);
            QVERIFY2(section.github_shown() == c.github_shown, c.name);
            QVERIFY2(section.ssh_shown() == c.ssh_shown, c.name);
            QVERIFY2(section.has_key() == c.has_key, c.name);
            // Compared with the JSON itself, so the table needs no column for it.
            QVERIFY2(section.has_repository() == c.state.contains("repository"), c.name);
        }
    }

    // Two helpers with separate jobs: `form_texts` fills the inputs from a repository and changes
    // no text, `optional_text` prepares an input for sending by trimming it and turning a blank
    // one into no value.
    void form_texts_and_optional_texts() {
        using settings::project_repository::form_texts;
        using settings::project_repository::FormTexts;
        // No repository gives four empty inputs.
        QCOMPARE(form_texts(std::nullopt), FormTexts{});
        const auto full = sdk::decode<sdk::ProjectRepository>(ssh_repository()).value();
        // The expected value stands in parentheses because the preprocessor would otherwise split
        // the macro's arguments at the commas inside the braces.
        QCOMPARE(form_texts(full),
                 (FormTexts{"git@github.com:team/acme.git", "main", "Vuro", "agents@example.com"}));
        // Absent members become empty texts, and the spaces around " A " stay: trimming belongs to
        // sending, not to showing.
        const auto bare = sdk::decode<sdk::ProjectRepository>(json{{"id", "r"}, {"git_author_name", " A "}}).value();
        QCOMPARE(form_texts(bare), (FormTexts{"", "", " A ", ""}));

        using settings::project_repository::optional_text;
        // Empty and blank both give nullopt, which is how a blank input ends up left out of the
        // body instead of being sent as "".
        QCOMPARE(optional_text(""), std::optional<std::string>());
        QCOMPARE(optional_text(" \t\n "), std::optional<std::string>());
        QCOMPARE(optional_text(" dev \n"), std::optional<std::string>("dev"));
        // Spaces inside the text are kept; just the ends are trimmed.
        QCOMPARE(optional_text("a b"), std::optional<std::string>("a b"));
    }

    // The bodies are compared byte for byte, so the order of the members is checked along with
    // their values.
    void remote_bodies_as_sent() {
        const struct {
            const char* name;
            QString remote, branch, author, email;
            QByteArray body;
        } cases[] = {
            {"all four, trimmed", " git@github.com:team/acme.git\t", " dev ", "\nRobot ", " bot@example.com ",
             R"({"clone_url":"git@github.com:team/acme.git","default_branch":"dev","git_author_name":"Robot","git_author_email":"bot@example.com"})"},
            {"blank ones left out", "git@github.com:team/acme.git", "", "   ", "\t",
             R"({"clone_url":"git@github.com:team/acme.git"})"},
            {"only the e-mail", "ssh://git@host:2222/acme.git ", "", "", "x@example.com",
             // A plain string: moc takes "//" inside a raw string for a comment.
             "{\"clone_url\":\"ssh://git@host:2222/acme.git\",\"git_author_email\":\"x@example.com\"}"},
            // The client checks no form: the service decides.
            {"not an address", "not a url", "a b", "", "not-an-email",
             R"({"clone_url":"not a url","default_branch":"a b","git_author_email":"not-an-email"})"},
        };
        // One section serves all the cases. Each answer rewrites its inputs with the service's
        // values, which `type` then replaces before the next save.
        auto section = loaded(state_json(nullptr));
        QVERIFY(section);
        // The server keeps its records across the cases, so the expected number of PATCH requests
        // grows by one per save; a save that sent two would fail the count.
        int patches = 0;
        for (const auto& c : cases) {
            type(*section, c.remote, c.branch, c.author, c.email);
            server->enqueue(answer(state_json(ssh_repository())));
            section->save_remote();
            // `busy` has to be set inside the call itself, before the event loop has run, or a
            // second click could get in ahead of it.
            QVERIFY2(section->busy(), c.name);
            QTRY_VERIFY2(!section->busy(), c.name);
            const auto patch = sent("PATCH");
            QCOMPARE(int(patch.size()), ++patches);
            QCOMPARE(patch.back().path, QByteArray("/api/v1/p/acme/repository/remote"));
            QCOMPARE(patch.back().body, c.body);
        }

        // A blank address sends nothing and sets nothing.
        for (const QString& blank : {QString(), QString("  \t ")}) {
            type(*section, blank, "dev", "Robot", "bot@example.com");
            section->save_remote();
            QVERIFY(!section->busy());
        }
        // A request that should not be sent cannot be waited for, so the event loop runs for a
        // moment to let a wrong one arrive before the count is compared.
        QTest::qWait(50);
        QCOMPARE(int(sent("PATCH").size()), patches);
    }

    // Three answers to one section in turn: a refusal with a field message, an error without any
    // message, and an accepted save. The inputs typed before the first are still there after the
    // second.
    void success_rewrites_the_inputs_and_a_failure_keeps_them() {
        // Failed requests also write to stderr; the capture takes that text. It is declared before
        // the section and therefore outlives it.
        test_support::StderrCapture quiet;
        auto section = loaded(state_json(ssh_repository()));
        QVERIFY(section);
        QCOMPARE(section->inputs(), (settings::project_repository::FormTexts{"git@github.com:team/acme.git", "main",
                                                                             "Vuro", "agents@example.com"}));

        // Refused: the service's field message, the typed text kept, the state as it was.
        type(*section, "bad address", "dev", "", "");
        // The body holds two messages. The toast expected below is the one from
        // `errors.clone_url`, not the general "The given data was invalid."
        server->enqueue(Reply::json(422, R"({"message":"The given data was invalid.","errors":{"clone_url":["The remote must be an SSH address."]}})"));
        section->save_remote();
        QTRY_VERIFY(!section->busy());
        QTRY_COMPARE(toast_texts(), QStringList{"The remote must be an SSH address."});
        QCOMPARE(section->inputs(), (settings::project_repository::FormTexts{"bad address", "dev", "", ""}));
        // The inputs and the loaded state are separate: the input still says "bad address" while
        // the state holds the address from the first load.
        QCOMPARE(section->state()->repository->clone_url, std::optional<std::string>("git@github.com:team/acme.git"));
        QVERIFY(section->load_state().ready());

        // Without a message of the service's own: the client's text for the status.
        test_support::clear_toasts();
        server->enqueue(Reply::json(500, "{}"));
        section->generate_key();
        QTRY_COMPARE(toast_texts().size(), 1);
        QVERIFY2(toast_texts()[0].contains("500"), qPrintable(toast_texts()[0]));
        // A failed key request leaves the inputs alone as well, though it sends none of them.
        QCOMPARE(section->inputs().remote, QString("bad address"));

        // Accepted: every input shows what the service holds, an absent value as empty.
        test_support::clear_toasts();
        type(*section, "git@github.com:team/new.git ", "dev", "", "");
        // `default_branch` is taken out of this answer and the author's name is changed, so both
        // differ from what was typed.
        server->enqueue(answer(state_json(ssh_repository(
            {{"clone_url", "git@github.com:team/new.git"}, {"default_branch", nullptr}, {"git_author_name", "Service"}}))));
        section->save_remote();
        QTRY_VERIFY(!section->busy());
        QCOMPARE(section->inputs(), (settings::project_repository::FormTexts{"git@github.com:team/new.git", "",
                                                                             "Service", "agents@example.com"}));
        QCOMPARE(section->state()->repository->clone_url, std::optional<std::string>("git@github.com:team/new.git"));
        QVERIFY(toast_texts().isEmpty());
    }

    // Three ways for the first load to fail: an error status, a 200 whose body lacks
    // `can_connect_ssh` and so cannot be decoded, and a connection that is refused. All end in the
    // failed state with a single toast.
    void a_failed_first_load() {
        const struct {
            const char* name;
            Reply reply;
            // Just the beginning is compared, which leaves the wording after "decode: " and
            // "connection: " open.
            QString toast_start;
        } cases[] = {
            {"error status", Reply::json(403, R"({"message":"This action is unauthorized."})"), "This action is unauthorized."},
            {"a flag missing", Reply::json(200, R"({"github_configured":true,"can_connect":true,"can_connect_github":true})"),
             "decode: "},
            {"no connection", Reply::empty(204), "connection: "},
        };
        for (const auto& c : cases) {
            test_support::StderrCapture quiet;
            test_support::clear_toasts();
            // The cases share the test's server, so it is reset before each one. The reply queued
            // for the last case stays unused, as that client talks to another port.
            server->reset();
            server->enqueue(c.reply);
            // Nothing listens on port 1.
            const bool refused = QByteArray(c.name) == "no connection";
            RepositorySection section(refused ? sdk::ApiClient::create("http://127.0.0.1:1/api/v1") : api, "acme");
            // Loading is visible straight after construction, before the event loop has delivered
            // anything.
            QVERIFY2(section.load_state().loading(), c.name);
            // More than the default of 5 seconds, since how soon a refused connection is reported
            // depends on the system.
            QTRY_VERIFY2_WITH_TIMEOUT(section.load_state().failed(), c.name, 15000);
            QTRY_COMPARE(toast_texts().size(), 1);
            QVERIFY2(toast_texts()[0].startsWith(c.toast_start), qPrintable(c.name + (": " + toast_texts()[0])));
            // The failure is logged too, with this context in its text. The capture is made inside
            // the loop, so a line from an earlier case cannot satisfy the check.
            QVERIFY2(QString::fromStdString(quiet.text()).contains("change the project's repository: "), c.name);
        }
        // A failure after a successful load keeps the loaded state shown.
        test_support::StderrCapture quiet;
        RepositorySection section(nullptr, "acme");
        section.apply(result_of(state_json(github_repository())));
        // An error passed to `apply` changes the load state to failed only while nothing has been
        // loaded; here the repository from the line above stays in place.
        section.apply(sdk::Error::connection("gone"));
        QVERIFY(section.load_state().ready());
        QCOMPARE(section.full_name(), QString("team/acme"));
    }

    // Overlapping requests: the key's answer is held back for 3 seconds while a disconnect starts
    // and finishes. It shows that answers are applied in the order they arrive, whichever request
    // was sent first.
    void busy_blocks_only_the_key_and_the_save() {
        auto section = loaded(state_json(ssh_repository()));
        QVERIFY(section);
        // Long enough for the disconnect's two requests to be answered first, also under load.
        server->enqueue(answer(state_json(ssh_repository({{"ssh_public_key", "ssh-ed25519 NEW"}})), 3000ms));
        section->generate_key();
        QVERIFY(section->busy());
        // Waits until the server has the POST before more replies are queued, so the delayed reply
        // goes to the key and not to the DELETE.
        QTRY_COMPARE(int(sent("POST").size()), 1);
        QCOMPARE(sent("POST")[0].path, QByteArray("/api/v1/p/acme/repository/key"));
        QCOMPARE(sent("POST")[0].body, QByteArray());
        // Both calls return without sending while the key request is open. The counts at the end
        // prove it: still one POST, and no PATCH.
        section->generate_key();
        section->save_remote();
        // The disconnect is not blocked: DELETE, then a fresh GET.
        server->enqueue(Reply::empty(204));
        // The DELETE's 204 carries no state, so the section reads the repository again; this reply
        // is for that GET.
        server->enqueue(answer(state_json(nullptr)));
        section->disconnect();
        // Two, because the first GET is the load at the start.
        QTRY_COMPARE(int(sent("GET").size()), 2);
        QTRY_VERIFY(!section->has_repository());
        QVERIFY(!section->busy());  // the first answer applied clears it
        // The disconnect's fresh state empties the inputs as any successful answer does.
        QCOMPARE(section->inputs(), settings::project_repository::FormTexts{});
        // The key's answer comes last and is what the page shows.
        QTRY_VERIFY(section->has_key());
        // The late answer replaces the "nothing connected" state, repository and all: a completion
        // does not check whether something newer has been applied since.
        QCOMPARE(section->public_key(), QString("ssh-ed25519 NEW"));
        QCOMPARE(int(sent("POST").size()), 1);
        QVERIFY(sent("PATCH").empty());
        QCOMPARE(sent("DELETE").at(0).path, QByteArray("/api/v1/p/acme/repository"));
    }

    // The second request of a disconnect depends on the first: after a refused DELETE there is no
    // GET, and the error's completion is what clears `busy`.
    void a_refused_disconnect_reads_nothing_more() {
        test_support::StderrCapture quiet;
        auto section = loaded(state_json(github_repository()));
        QVERIFY(section);
        server->enqueue(Reply::json(403, R"({"message":"Only the owner."})"));
        section->disconnect();
        QVERIFY(section->busy());
        QTRY_VERIFY(!section->busy());
        // Compared without waiting: the toast must already be there once `busy` is cleared.
        QCOMPARE(toast_texts(), QStringList{"Only the owner."});
        QTest::qWait(50);
        // This one is the first load.
        QCOMPARE(int(sent("GET").size()), 1);
        QVERIFY(section->github_connected());
    }

    void answers_after_the_section_has_gone_are_dropped() {
        test_support::StderrCapture quiet;
        auto section = loaded(state_json(ssh_repository()));
        QVERIFY(section);
        // The delay makes sure the section is destroyed well before the answer arrives.
        server->enqueue(Reply::json(500, R"({"message":"Boom."})").after(300ms));
        section->generate_key();
        // Destroyed before the event loop has run again, with the request still open.
        section.reset();
        QTRY_COMPARE(int(sent("POST").size()), 1);  // the change was sent all the same
        // Twice the reply's delay of 300 ms, so the answer comes in during the wait and a
        // completion that still reached for the section would show.
        QTest::qWait(600);
        QVERIFY(toast_texts().isEmpty());
    }

    void the_github_page_in_the_browser() {
        // The slug goes in as it is, without percent-encoding: the space in "team acme" is still
        // there in the result.
        QCOMPARE(settings::project_repository::github_page("https://vuro.app", "team acme"),
                 std::string("https://vuro.app/p/team acme/development/repository"));
        // A null QByteArray means the variable was not set at all, as opposed to set but empty;
        // the restoring below tells the two apart.
        const QByteArray saved = qgetenv("VURO_API_URL");
        // Given with a trailing slash on purpose: the expected address has a single slash before
        // `p`.
        qputenv("VURO_API_URL", "http://127.0.0.1:9/");
        RepositorySection section(nullptr, "acme");
        std::vector<QUrl> opened;
        // The opener takes the place of the real browser and records the address.
        section.set_opener([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        section.open_github();
        // Restored before the comparison, because a failing QCOMPARE leaves the function and the
        // changed variable would reach later tests.
        if (saved.isNull()) qunsetenv("VURO_API_URL");
        else qputenv("VURO_API_URL", saved);
        QCOMPARE(opened, std::vector<QUrl>{QUrl("http://127.0.0.1:9/p/acme/development/repository")});
        // Opening the page is no request of the section's, so it doesn't make it busy, and it
        // works without a client.
        QVERIFY(!section.busy());
    }

    // One walk through the page: nothing connected, a remote saved, a key generated and copied,
    // GitHub, then the disconnect. Each step starts from the state the previous one left, so the
    // order matters.
    void the_page_in_a_window() {
        // The order of these locals is also the order of their lifetimes: the window goes first,
        // then the section it shows, and the engine last.
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto section = loaded(state_json(nullptr));
        QVERIFY(section);
        std::vector<QUrl> opened;
        section->set_opener([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 820, 1000, R"(
    id: window
    required property RepositorySection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            RepositorySectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto find = [&](const char* name) { return test_support::find_item(window->contentItem(), name); };
        // False for an element that doesn't exist as well as for a hidden one, so `!shown(...)`
        // doesn't tell which of the two it is.
        const auto shown = [&](const char* name) {
            auto* item = find(name);
            return item && item->isVisible();
        };
        // Reads from the element without a null check, so it is for elements already known to
        // exist.
        const auto text_of = [&](const char* name) { return find(name)->property("text").toString(); };
        // Waits for a frame first, since the element's position is valid only once the layout has
        // caught up with the last change. A failing QVERIFY in here leaves just the lambda: the
        // failure is recorded, but the test goes on.
        const auto click = [&](const char* name) {
            QVERIFY(test_support::wait_for_frame(window.get()));
            auto* item = find(name);
            QVERIFY2(item && item->isVisible(), name);
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        // Nothing connected.
        QTRY_VERIFY(shown("repository-summary"));
        QCOMPARE(text_of("repository-summary-title"), QString("No repository connected"));
        QVERIFY(shown("repository-summary-hint"));
        QCOMPARE(text_of("repository-status-text"), QString("No repository connected"));
        QVERIFY(!shown("repository-disconnect"));
        QCOMPARE(text_of("repository-github"), QString("Connect via GitHub"));
        QVERIFY(!shown("repository-github-connected"));
        QCOMPARE(text_of("repository-key-block-hint"),
                 QString("Press the button — we create a key that gives agents access to this repository only."));
        QVERIFY(!shown("repository-key-box"));
        QCOMPARE(text_of("repository-key"), QString("Generate key"));
        QCOMPARE(find("repository-remote-input")->property("placeholderText").toString(),
                 QString("git@github.com:team/project.git"));
        QVERIFY(!find("repository-remote")->isEnabled());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-repository-empty"));

        click("repository-github");
        QCOMPARE(opened.size(), size_t(1));
        // Just the end is compared, since the host depends on the environment the test runs in.
        QVERIFY(opened[0].toString().endsWith("/p/acme/development/repository"));

        // Spaces only keep Save disabled; an address with spaces around is sent without them.
        click("repository-remote-input");
        test_support::type_text(window.get(), "   ");
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(!find("repository-remote")->isEnabled());
        test_support::type_text(window.get(), "git@github.com:team/acme.git  ");
        click("repository-author-email");
        test_support::type_text(window.get(), " bot@example.com");
        QTRY_VERIFY(find("repository-remote")->isEnabled());
        // Answers a second late, to leave time to see the buttons while the save is under way. The
        // state has a remote but no key, which gives the "Not set up" below.
        server->enqueue(answer(state_json(ssh_repository({{"ssh_public_key", nullptr}, {"default_branch", "main"}})), 1000ms));
        click("repository-remote");
        QTRY_VERIFY(find("repository-remote")->property("busy").toBool());
        // The key button shows the same `busy` as the save, since one blocks the other; the GitHub
        // button does not take part.
        QVERIFY(find("repository-key")->property("busy").toBool());
        QVERIFY(!find("repository-github")->property("busy").toBool());
        QTRY_COMPARE(int(sent("PATCH").size()), 1);
        // Branch and name were left blank and are missing from the body; the address and the
        // e-mail have lost their spaces.
        QCOMPARE(sent("PATCH")[0].body,
                 QByteArray(R"({"clone_url":"git@github.com:team/acme.git","git_author_email":"bot@example.com"})"));
        QTRY_VERIFY(!find("repository-remote")->property("busy").toBool());
        // The service's values replace the typed ones.
        QCOMPARE(text_of("repository-remote-input"), QString("git@github.com:team/acme.git"));
        QCOMPARE(text_of("repository-branch"), QString("main"));
        QCOMPARE(text_of("repository-author-email"), QString("agents@example.com"));
        QCOMPARE(text_of("repository-status-text"), QString("Not set up"));

        // A key: shown whole with its copy button.
        server->enqueue(answer(state_json(ssh_repository())));
        click("repository-key");
        QTRY_VERIFY(shown("repository-key-box"));
        QCOMPARE(text_of("repository-key-text"), QString("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIK0 vuro-acme"));
        QCOMPARE(text_of("repository-key"), QString("Generate new"));
        QCOMPARE(text_of("repository-status-text"), QString("Ready"));
        QCOMPARE(text_of("repository-summary-title"), QString("git@github.com:team/acme.git"));
        test_support::clear_toasts();
        click("repository-copy-key");
        QTRY_COMPARE(toast_texts(), QStringList{"Copied"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIK0 vuro-acme"));
        QVERIFY(test_support::shoot_themes(window.get(), "settings-repository-ssh"));

        // Connected through GitHub.
        test_support::clear_toasts();
        // The state is applied directly, without a request, which is enough to bring the page to
        // the GitHub case.
        section->apply(result_of(state_json(github_repository())));
        QTRY_COMPARE(text_of("repository-summary-title"), QString("team/acme"));
        QVERIFY(!shown("repository-summary-hint"));
        QCOMPARE(text_of("repository-github-connected"), QString("Connected to team/acme"));
        QCOMPARE(text_of("repository-github"), QString("Change repository"));
        QVERIFY(shown("repository-disconnect"));
        QVERIFY(test_support::shoot_themes(window.get(), "settings-repository-github"));

        // Disconnect: Cancel sends nothing; Confirm closes at once, then DELETE and GET.
        click("repository-disconnect");
        QTRY_VERIFY(shown("confirm-ok"));
        QCOMPARE(text_of("dialog-title"), QString("Disconnect"));
        QVERIFY(!shown("confirm-body"));
        // Waits until the dialog has fully opened, so that the picture and the click on Cancel
        // don't catch it halfway. The first half of the condition guards against a null dialog.
        QTRY_VERIFY(kit::DialogSlot::instance().shown(window.get()) &&
                    kit::DialogSlot::instance().shown(window.get())->property("opened").toBool());
        QVERIFY(test_support::shoot_themes(window.get(), "settings-repository-disconnect"));
        click("confirm-cancel");
        // The dialog must be gone from the item tree before it is opened again, or the next search
        // could find the old one's buttons.
        QTRY_VERIFY(!find("confirm-dialog"));
        // The DELETE is held back for 1.5 seconds so that the section is still busy once the
        // dialog has closed: the dialog does not wait for the answer.
        server->enqueue(Reply::empty(204).after(1500ms));
        server->enqueue(answer(state_json(nullptr)));
        click("repository-disconnect");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        QTRY_VERIFY(!find("confirm-dialog"));
        QVERIFY(section->busy());
        QTRY_VERIFY(!shown("repository-disconnect"));
        QCOMPARE(text_of("repository-summary-title"), QString("No repository connected"));
        QCOMPARE(text_of("repository-remote-input"), QString());
        // One DELETE after two openings of the dialog, so Cancel sent nothing.
        QCOMPARE(int(sent("DELETE").size()), 1);
    }

    // Goes through the factory the way a settings page would: it takes the section and the view's
    // address from the slot, then joins the two.
    void made_by_the_settings_factory() {
        const json project{{"id", "p1"},          {"slug", "acme"},       {"name", "Acme"},      {"public_link", false},
                           {"is_member", true},   {"is_owner", true},     {"can_manage", true},  {"can_delete", true},
                           {"disable_tests", false}};
        server->enqueue(answer(state_json(github_repository())));
        // Owns the section the factory makes, so the test doesn't delete it. Declared before the
        // engine and the view, it is destroyed after both.
        QObject parent;
        const auto slot = settings::make_section(
            settings::SettingsSection::ProjectRepository,
            {.api = api, .project = sdk::decode<sdk::Project>(project).value()}, &parent);
        auto* section = qobject_cast<RepositorySection*>(slot.entity);
        QVERIFY(section);
        QCOMPARE(section->parent(), &parent);
        QTRY_VERIFY(section->load_state().ready());
        // The project's slug, not its id "p1", is what ends up in the path.
        QCOMPARE(server->request(0).path, QByteArray("/api/v1/p/acme/repository"));

        // The view the page loads with { section: … }.
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        QQmlComponent component(&engine, slot.view);
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"section", QVariant::fromValue(section)}}));
        // A view that could not be created is null, and the component's error text then says why.
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->objectName(), QString("repository-section"));
    }

    void loading_and_failed_pictures() {
        test_support::StderrCapture quiet;
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // The delay keeps the loading picture up long enough to be checked before the failure
        // replaces it.
        server->enqueue(Reply::json(500, R"({"message":"Boom."})").after(400ms));
        RepositorySection section(api, "acme");
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 600, 500, R"(
    id: window
    required property RepositorySection section
    Kit.WindowRoot {
        anchors.fill: parent
        RepositorySectionView { x: 24; y: 24; width: parent.width - 48; section: window.section }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(&section)}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto shown = [&](const char* name) {
            auto* item = test_support::find_item(window->contentItem(), name);
            return item && item->isVisible();
        };
        QTRY_VERIFY(shown("repository-loading"));
        // Loading, error and summary exclude one another: at each stage just one of them is
        // visible.
        QVERIFY(!shown("repository-summary") && !shown("repository-error"));
        QTRY_VERIFY(shown("repository-error"));
        QVERIFY(!shown("repository-loading") && !shown("repository-summary") && !shown("repository-ssh-block"));
        // The description doesn't depend on the load, so it stays even when the load has failed.
        QVERIFY(shown("repository-description"));
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the moc output has to be included
// here, after the class, for its meta-object code to be compiled.
QTEST_MAIN(RepositorySectionTest)
#include "repository_section_test.moc"
