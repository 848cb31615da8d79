// The AI connections section and its form against the scripted server: the load and its failed
// states, the optimistic removal and its failure, the check's toast, the form's requests as sent
// (raw bodies), its pending guard and its refusals, and what an added connection does.
#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "sdk/api_client.h"
#include "settings/ai_connection_form.h"
#include "settings/ai_connections_section.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using nlohmann::json;
using settings::AiConnectionsSection;
using settings::ConnectionForm;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// A complete connection as the list endpoint gives it, with the nullable members null. The id goes
// into the hint too, so the rows of one list differ in what they show.
json connection(const std::string& id, const std::string& provider, json extra = json::object()) {
    json c{{"id", id},          {"name", nullptr},     {"provider", provider}, {"provider_label", "Label"},
           {"kind", "api_key"}, {"hint", "sk-…" + id}, {"base_url", nullptr},  {"allows_custom_model", false},
           {"supports_effort", false}, {"status", nullptr}, {"checked_at", nullptr}, {"retry_at", nullptr},
           {"models", json::array()}, {"created_at", "2026-01-01T00:00:00Z"}};
    // Members of extra replace the defaults of the same name, for example {"status", "ready"} in
    // place of the null status.
    for (auto& [key, value] : extra.items()) c[key] = value;
    return c;
}

// The order matters: new_form takes an index into these cards, so 0 is anthropic, 1 openai, 2
// google and 3 ollama. Moving an entry changes which form each test opens. Only anthropic has a
// default address, and only ollama requires one.
json providers() {
    return json::array({
        {{"value", "anthropic"}, {"label", "Anthropic"}, {"kinds", {"api_key", "subscription"}}, {"default_base_url", "https://api.example.com"}, {"requires_base_url", false}},
        {{"value", "openai"}, {"label", "OpenAI"}, {"kinds", {"api_key"}}, {"requires_base_url", false}},
        {{"value", "google"}, {"label", "Google"}, {"kinds", {"api_key", "subscription"}}, {"requires_base_url", false}},
        {{"value", "ollama"}, {"label", "Ollama"}, {"kinds", {"none"}}, {"requires_base_url", true}},
    });
}

QByteArray index_answer(const json& connections) {
    return QByteArray::fromStdString(json{{"connections", connections}, {"providers", providers()}}.dump());
}

using test_support::toast_texts;

using test_support::clear_toasts;

// Gives an empty list both when the provider has no card and when its card has no rows. A test
// that must tell these apart has to look at cards() as well.
std::vector<std::string> shown_ids(const AiConnectionsSection& section, const std::string& provider) {
    std::vector<std::string> out;
    if (const auto* rows = section.rows_of(provider))
        for (const auto& row : rows->records()) out.push_back(row.id);
    return out;
}

}  // namespace

// Qt Test calls init() and cleanup() around each private slot, so every test gets its own server,
// client and empty script. Requests travel over a real local connection, which is why results are
// awaited with QTRY_ macros while anything optimistic is checked at once.
class AiSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Points at the server of the current test, so init() has to replace both together.
    std::shared_ptr<sdk::ApiClient> api;
    // Scripted answers by "METHOD /path"; a GET of the list without one answers `listed`.
    std::map<QByteArray, std::deque<Reply>> script;
    // Read when a GET arrives, not when the section is made. Changing it in the middle of a test
    // therefore changes what the next reload shows.
    json listed = json::array();

    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, "/api/v1" + path); }
    // Answers for the same method and path queue up and are used once each, in the order they were
    // added. The path is given without the "/api/v1" prefix, as in count() and sent().
    void answer(const QByteArray& method, const QByteArray& path, Reply reply) {
        script[method + " /api/v1" + path].push_back(std::move(reply));
    }
    // Copies the matching requests in the order the server recorded them, so at(0) is the first
    // and back() the latest.
    std::vector<RecordedRequest> sent(const QByteArray& method, const QByteArray& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method && r.path == "/api/v1" + path) out.push_back(r);
        return out;
    }

    // The clock stands still at noon UTC and the zone is fixed at three hours ahead, so no text
    // depends on the machine. Making the section already starts its first load; tests wait for
    // ready() before they touch cards or rows.
    std::unique_ptr<AiConnectionsSection> make_section() {
        AiConnectionsSection::Services services{[] { return sdk::Instant::parse("2026-03-01T12:00:00Z").value(); },
                                                QTimeZone(3 * 3600)};
        return std::make_unique<AiConnectionsSection>(api, services);
    }

private Q_SLOTS:
    void initTestCase() {
        // A failed QVERIFY returns from the function, so neither the appearance nor the locale is
        // set up unless the private configuration is in place.
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    void init() {
        server = std::make_unique<HttpServer>();
        // Needs the address of the running server, so it comes after the server is made.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        script.clear();
        listed = json::array();
        server->set_handler([this](const RecordedRequest& r) {
            // Indexing adds an empty queue for a request nobody scripted, and the lookup then
            // falls through to the default answers below.
            auto& queue = script[r.method + " " + r.path];
            if (!queue.empty()) {
                // Copied before pop_front, which destroys the element that front() refers to.
                Reply reply = queue.front();
                queue.pop_front();
                return reply;
            }
            if (r.method == "GET" && r.path == "/api/v1/settings/ai") return Reply::json(200, index_answer(listed));
            // A request that a test forgot to script fails visibly with 404 and does not wait for
            // an answer.
            return Reply::json(404, R"({"message":"Not scripted."})");
        });
        clear_toasts();
    }

    // Runs the deletions that deleteLater() has queued, so objects of one test are gone before the
    // next one starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void a_first_failed_load_stays_failed_and_a_later_one_keeps_the_list() {
        test_support::StderrCapture quiet;
        answer("GET", "/settings/ai", Reply::json(500, R"({"message":"Boom."})"));
        auto section = make_section();
        // Checked before the event loop runs again, so the answer cannot have arrived yet.
        QVERIFY(section->load_state().loading());  // the placeholder
        QTRY_VERIFY(section->load_state().failed());
        QCOMPARE(section->load_state().failure, kit::LoadState::Failure::Server);
        QCOMPARE(section->cards()->rowCount(), 0);

        listed = json::array({connection("c1", "openai")});
        section->load();
        QVERIFY(section->load_state().loading());  // the retry shows the placeholder, not the failure
        QTRY_VERIFY(section->load_state().ready());
        QCOMPARE(section->cards()->rowCount(), 4);  // every provider has its card, with rows or not
        QCOMPARE(shown_ids(*section, "openai"), std::vector<std::string>{"c1"});
        QCOMPARE(shown_ids(*section, "anthropic"), std::vector<std::string>{});

        answer("GET", "/settings/ai", Reply::json(500, R"({"message":"Later."})"));
        // Taken before load(), so that waiting for one more GET means this load and not an earlier
        // one.
        const int gets = count("GET", "/settings/ai");
        section->load();
        // A failure with a list shown keeps the list.
        QTRY_COMPARE(count("GET", "/settings/ai"), gets + 1);
        // The server counts the request when it comes in, but the section has still to receive the
        // 500. Without this pause the checks below could pass before the failure had any chance to
        // change the list.
        QTest::qWait(100);
        QVERIFY(section->load_state().ready());
        QCOMPARE(shown_ids(*section, "openai"), std::vector<std::string>{"c1"});
        QVERIFY(toast_texts().isEmpty());  // a failed load toasts nothing
    }

    void removal_shows_at_once_and_a_refusal_brings_the_row_back() {
        listed = json::array({connection("c1", "openai"), connection("c2", "openai"), connection("c3", "anthropic")});
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());

        // Accepted: the row is gone before the answer, and the reload agrees.
        answer("DELETE", "/settings/ai/c1", Reply::empty(204).after(300ms));
        section->remove("c1");
        // No event has been handled since remove(), and the answer is held back for 300 ms, so
        // only the optimistic removal can explain the missing row.
        QCOMPARE(shown_ids(*section, "openai"), std::vector<std::string>{"c2"});
        // The server's list must lose c1 before the reload asks for it; otherwise the reload would
        // bring the row back.
        listed.erase(0);
        const int gets = count("GET", "/settings/ai");
        QTRY_COMPARE(count("GET", "/settings/ai"), gets + 1);
        QCOMPARE(sent("DELETE", "/settings/ai/c1").at(0).body, QByteArray());
        QTRY_COMPARE(shown_ids(*section, "openai"), std::vector<std::string>{"c2"});
        QVERIFY(toast_texts().isEmpty());

        // Refused: the toast, and the reload shows the row again.
        test_support::StderrCapture quiet;
        answer("DELETE", "/settings/ai/c3", Reply::json(422, R"({"message":"In use."})"));
        section->remove("c3");
        // c3 is the only anthropic row, so the card goes empty at once and gets its row back
        // below.
        QCOMPARE(shown_ids(*section, "anthropic"), std::vector<std::string>{});
        QTRY_COMPARE(toast_texts(), QStringList{"Could not delete"});
        // c3 was never taken out of `listed`, so it is the reload after the refusal that restores
        // the row.
        QTRY_COMPARE(shown_ids(*section, "anthropic"), std::vector<std::string>{"c3"});
    }

    void a_removal_answered_after_the_section_went_still_toasts() {
        test_support::StderrCapture quiet;
        listed = json::array({connection("c1", "openai")});
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());
        answer("DELETE", "/settings/ai/c1", Reply::json(500, R"({"message":"No."})").after(200ms));
        section->remove("c1");
        // The delayed answer is still on its way here. The section is destroyed before it comes,
        // so the toast must not need the section, and any later GET would show up against this
        // count.
        const int gets = count("GET", "/settings/ai");
        section.reset();
        QTRY_COMPARE(toast_texts(), QStringList{"Could not delete"});
        // Leaves time for a wrong reload to reach the server before the count is compared.
        QTest::qWait(100);
        QCOMPARE(count("GET", "/settings/ai"), gets);  // no reload without the section
    }

    void a_check_reloads_and_a_refusal_toasts_the_errors_text() {
        listed = json::array({connection("c1", "openai")});
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());
        const int gets = count("GET", "/settings/ai");

        // Two quick checks: two requests, two reloads; the answer itself is not shown.
        answer("POST", "/settings/ai/c1/check", Reply::json(200, QByteArray::fromStdString(json{{"connection", connection("c1", "openai", {{"status", "ready"}})}}.dump())));
        // Each scripted answer serves one request, so two checks need two entries; with one, the
        // second check would get the 404.
        answer("POST", "/settings/ai/c1/check", Reply::json(200, QByteArray::fromStdString(json{{"connection", connection("c1", "openai", {{"status", "ready"}})}}.dump())));
        section->check("c1");
        section->check("c1");
        QTRY_COMPARE(count("GET", "/settings/ai"), gets + 2);
        QCOMPARE(count("POST", "/settings/ai/c1/check"), 2);
        QCOMPARE(sent("POST", "/settings/ai/c1/check").at(0).body, QByteArray());
        QVERIFY(toast_texts().isEmpty());

        test_support::StderrCapture quiet;
        answer("POST", "/settings/ai/c1/check", Reply::json(422, R"({"message":"The key was refused."})"));
        section->check("c1");
        // Here the toast carries the error's own text, the status line and the server's message,
        // unlike a removal, which has one fixed text.
        QTRY_COMPARE(toast_texts(), QStringList{"422 Unprocessable Entity: The key was refused."});
        // The reload follows a refused check too: two from the accepted checks and this third one.
        QTRY_COMPARE(count("GET", "/settings/ai"), gets + 3);
    }

    void form_sends_what_the_inputs_say() {
        listed = json::array();
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());
        struct Case {
            int card;  // anthropic, openai, google, ollama
            QString kind, name, credential, json_text, base_url;
            // Keeps its members in the order written, where plain json would sort them by name.
            // The dump is compared with the raw body byte for byte, so the order counts.
            nlohmann::ordered_json body;
        };
        // An empty base_url in a case means that the input is left alone. The ollama case thus
        // sends the address its form started with, and the anthropic case has no address in its
        // body. The openai case shows a name that is typed but not sent.
        const std::vector<Case> cases{
            {0, "subscription", "  Team ", " tok ", "", "", {{"name", "Team"}, {"provider", "anthropic"}, {"kind", "subscription"}, {"credential", "tok"}}},
            {3, "none", "", "", "", "", {{"provider", "ollama"}, {"kind", "none"}, {"credential", ""}, {"base_url", "http://192.0.2.10:11434/v1"}}},
            {2, "subscription", "", "", "{\n  \"refresh_token\": \"1//r\",\n  \"expiry\": 1\n}\n", "",
             {{"provider", "google"}, {"kind", "subscription"}, {"credential", "{\n  \"refresh_token\": \"1//r\",\n  \"expiry\": 1\n}"}}},
            {1, "api_key", "not sent", "sk-1", "", " https://proxy.example/v1 ", {{"provider", "openai"}, {"kind", "api_key"}, {"credential", "sk-1"}, {"base_url", "https://proxy.example/v1"}}},
        };
        for (const auto& c : cases) {
            auto* form = section->new_form(c.card);
            QVERIFY(form);
            form->select_kind(c.kind);
            form->set_name(c.name);
            form->set_credential(c.credential);
            form->set_json(c.json_text);
            // Setting an empty text would wipe the address that the ollama form starts with and
            // disable its submit.
            if (!c.base_url.isEmpty()) form->set_base_url(c.base_url);
            QVERIFY2(!form->submit_disabled(), qPrintable(c.kind));
            answer("POST", "/settings/ai", Reply::json(201, QByteArray::fromStdString(json{{"connection", connection("new", c.body["provider"])}}.dump())));
            const int posts = count("POST", "/settings/ai");
            form->submit();
            QTRY_COMPARE(count("POST", "/settings/ai"), posts + 1);
            // Requests of earlier cases went to the same path and are still recorded, so the
            // latest one is this case's.
            const auto request = sent("POST", "/settings/ai").back();
            QCOMPARE(request.body, QByteArray::fromStdString(c.body.dump()));
            // The POST is counted before its answer is back. The form must have finished with it
            // before it is dropped, and is not used after that.
            QTRY_VERIFY(!form->pending());
            section->drop_form(form);
        }
    }

    void form_sends_once_while_pending_and_an_add_closes_toasts_and_reloads() {
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());
        auto* form = section->new_form(1);
        form->set_credential("sk-1");
        int added = 0;
        connect(form, &ConnectionForm::connection_added, this, [&added] { ++added; });
        answer("POST", "/settings/ai", Reply::json(201, QByteArray::fromStdString(json{{"connection", connection("n1", "openai")}}.dump())).after(300ms));
        // Set before submitting, so the reload that follows the added connection already finds n1.
        listed = json::array({connection("n1", "openai")});
        const int gets = count("GET", "/settings/ai");
        form->submit();
        QVERIFY(form->pending());
        // The first request is held back for 300 ms, so this second submit falls within the
        // pending time and must send nothing. The count of one POST below confirms it.
        form->submit();
        QTRY_COMPARE(added, 1);
        QCOMPARE(count("POST", "/settings/ai"), 1);
        QVERIFY(!form->pending());
        QCOMPARE(toast_texts(), QStringList{"Subscription connected"});
        QTRY_COMPARE(count("GET", "/settings/ai"), gets + 1);
        QTRY_COMPARE(shown_ids(*section, "openai"), std::vector<std::string>{"n1"});
    }

    void form_shows_the_refusal_until_the_next_edit() {
        test_support::StderrCapture quiet;
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());
        auto* form = section->new_form(1);
        form->set_credential("sk-bad");
        answer("POST", "/settings/ai",
               Reply::json(422, R"({"message":"The given data was invalid.","errors":{"credential":["The key does not work."]}})"));
        form->submit();
        // The line shows the message given for the credential field, not the general "The given
        // data was invalid." beside it.
        QTRY_COMPARE(form->error_line(), QStringLiteral("The key does not work."));
        QCOMPARE(form->credential(), QStringLiteral("sk-bad"));  // what was typed stays
        form->set_credential("sk-good");
        QCOMPARE(form->error_line(), QString());

        // No message for people: the error's own text.
        answer("POST", "/settings/ai", Reply::drop());
        form->submit();
        // Only the start is compared; the wording after it is left open.
        QTRY_VERIFY(form->error_line().startsWith("connection: "));
        // The openai form is already on api_key, so the error must go even though the kind does
        // not change.
        form->select_kind("api_key");  // choosing a kind again clears it too
        QCOMPARE(form->error_line(), QString());
        QVERIFY(toast_texts().isEmpty());
    }

    void form_of_an_unknown_provider_sends_nothing() {
        test_support::StderrCapture quiet;
        sdk::SettingsAiIndexResultProvider provider{.value = "mistral", .label = "Mistral", .kinds = {}};
        // Built directly and without a section, so no list is loaded either, and the request count
        // below can be expected to be exactly zero.
        ConnectionForm form(api, provider);
        QCOMPARE(form.kind(), QStringLiteral("api_key"));  // no kinds: an API key
        QVERIFY(form.kinds().isEmpty());
        form.set_credential("k");
        form.submit();
        // The refusal is there as soon as submit() returns, because building the request fails
        // before anything could be sent. The form is therefore never left pending.
        QCOMPARE(form.error_line(), QStringLiteral("decode: unknown AI provider \"mistral\""));
        QVERIFY(!form.pending());
        QTest::qWait(50);
        QCOMPARE(server->request_count(), 0);
    }

    void form_guide_follows_provider_and_kind() {
        auto section = make_section();
        QTRY_VERIFY(section->load_state().ready());
        auto* google = section->new_form(2);
        // A form starts with the first kind its provider lists, which for google is api_key. The
        // texts below change only once the subscription is chosen.
        QCOMPARE(google->kind(), QStringLiteral("api_key"));
        QVERIFY(!google->steps().isEmpty());
        QVERIFY(google->note().isEmpty());
        QVERIFY(google->copy_text().isEmpty());
        google->select_kind("subscription");
        QVERIFY(google->json_mode());
        QCOMPARE(google->copy_text(), QStringLiteral("~/.gemini/antigravity-acp"));
        QCOMPARE(google->copy_label(), QStringLiteral("Copy the path"));
        QVERIFY(!google->note().isEmpty());
        QCOMPARE(google->credential_label(), QStringLiteral("Content of acp_token.json (JSON)"));
        QCOMPARE(google->address_hint(), QStringLiteral("Defaults to "));  // optional, no default
        QVERIFY(google->link().isEmpty());  // no provider page is built in

        auto* anthropic = section->new_form(0);
        // The address stays hidden although this provider has a default one, in line with the
        // anthropic request above, which carries no base_url.
        QVERIFY(!anthropic->shows_address());
        QCOMPARE(anthropic->title(), QStringLiteral("Connect Anthropic"));
        QCOMPARE(anthropic->kind_labels(), (QStringList{"API key", "Subscription"}));

        auto* ollama = section->new_form(3);
        // Ollama offers only the kind "none", so there is no credential to type and no
        // subscription to name; the address is the one thing to fill in.
        QVERIFY(!ollama->shows_credential());
        QVERIFY(!ollama->shows_name());
        QCOMPARE(ollama->address_label(), QStringLiteral("API address"));
        QVERIFY(ollama->address_hint().contains("Ollama"));
        // The form starts with an example address, so it can be submitted untouched. Replacing
        // that address with blanks disables it again, since white space counts as empty.
        QVERIFY(!ollama->submit_disabled());
        ollama->set_base_url("   ");
        QVERIFY(ollama->submit_disabled());
    }
};

// Provides main() and runs the private slots in the order they are declared. The class with
// Q_OBJECT lives in this source file, so moc's output has to be included below it, after the class
// is complete.
QTEST_MAIN(AiSectionTest)
#include "ai_section_test.moc"
