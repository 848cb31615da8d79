// The AI connections page in a window against the scripted server: the cards and rows as drawn,
// adding a server connection through the dialog ("ai-add-ollama", "ai-add"), the masked JSON
// credential of a Google subscription pasted from the clipboard, and the row menu's delete.
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

#include <deque>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/ai_connections_section.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using nlohmann::json;
using settings::AiConnectionsSection;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// Builds one connection record as the index answer lists it. The defaults describe an unnamed API
// key connection that was never checked; each test passes in `extra` just what matters to it. The
// hint carries the id, so "c1" gets "sk-…c1".
json connection(const std::string& id, const std::string& provider, json extra = json::object()) {
    json c{{"id", id},          {"name", nullptr},     {"provider", provider}, {"provider_label", "Label"},
           {"kind", "api_key"}, {"hint", "sk-…" + id}, {"base_url", nullptr},  {"allows_custom_model", false},
           {"supports_effort", false}, {"status", nullptr}, {"checked_at", nullptr}, {"retry_at", nullptr},
           {"models", json::array()}, {"created_at", "2026-01-01T00:00:00Z"}};
    // A key already present is overwritten, a new one is added. So {"hint", nullptr} clears the
    // default hint, while "agents_count", which has no default, appears only in the records that
    // name it.
    for (auto& [key, value] : extra.items()) c[key] = value;
    return c;
}

// Wraps the given connections with four providers that differ in what their dialog needs: two
// kinds to switch between, a single key, or no credential but an address. "mistral" never gets a
// connection here, which leaves its card empty.
QByteArray index_answer(const json& connections) {
    const json providers = json::array({
        {{"value", "anthropic"}, {"label", "Anthropic"}, {"kinds", {"api_key", "subscription"}}, {"requires_base_url", false}},
        {{"value", "google"}, {"label", "Google"}, {"kinds", {"api_key", "subscription"}}, {"requires_base_url", false}},
        {{"value", "ollama"}, {"label", "Ollama"}, {"kinds", {"none"}}, {"requires_base_url", true}},
        {{"value", "mistral"}, {"label", "Mistral"}, {"kinds", {"api_key"}}, {"requires_base_url", false}},
    });
    return QByteArray::fromStdString(json{{"connections", connections}, {"providers", providers}}.dump());
}

using test_support::toast_texts;

using test_support::clear_toasts;

}  // namespace

// Each test fills `listed` and `posts`, calls open_page(), then drives the page by object names
// and checks both the items drawn and the requests the server recorded. The page must not be
// touched before open_page(), since the helpers dereference `window`.
class AiViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // The view in `window` holds a plain pointer to this object, so it has to outlive the window.
    // Declared before engine and window, it is also destroyed after them.
    std::unique_ptr<AiConnectionsSection> section;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // The connections every index GET answers with at that moment. A test changes it before the
    // action that causes a reload, because neither POST nor DELETE alters it by itself.
    json listed = json::array();
    // Answers for POSTs to the index path, used up from the front, one for each request. With none
    // left, a POST gets the 404 of the handler's last line.
    std::deque<Reply> posts;

    // Gives null for an item that is not in the tree. That makes !find(name) stricter than
    // !shown(name): the first wants the item gone, the second is also satisfied when it is merely
    // hidden.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // isVisible() takes the ancestors into account, so an item inside a hidden parent counts as
    // not shown even if its own flag is set.
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // A missing item reads as an empty string, so comparing with a non-empty text also proves that
    // the item exists.
    QString text_of(const QString& name) {
        auto* item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    // Waits for a frame first, so that the position is taken from a finished layout, then presses
    // the item's centre in scene coordinates. A failed check returns from this helper only: the
    // test is marked as failed, but the caller's next lines still run.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The path is given without "/api/v1" and must match whole, so "/settings/ai" does not count a
    // request to "/settings/ai/c1". The order is the one the server recorded.
    std::vector<RecordedRequest> sent(const QByteArray& method, const QByteArray& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method && r.path == "/api/v1" + path) out.push_back(r);
        return out;
    }

    // Builds section, engine and window in the order of their dependence. The answers for the
    // first load have to be in `listed` before this call.
    void open_page() {
        // The clock stands at 12:00 UTC and the zone is three hours ahead (10800 seconds), so the
        // times drawn on the page do not depend on the machine running the test.
        AiConnectionsSection::Services services{[] { return sdk::Instant::parse("2026-03-01T12:00:00Z").value(); },
                                                QTimeZone(3 * 3600)};
        section = std::make_unique<AiConnectionsSection>(api, services);
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // The view sits in a Loader so that a test can destroy it alone, by switching off
        // "page-loader", while the window and the section live on.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 900, 760, R"(
    id: window
    required property AiConnectionsSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: 2000
            Loader {
                objectName: "page-loader"
                width: parent.width
                sourceComponent: AiConnectionsSectionView { section: window.section }
            }
        }
    })",
                                           {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        window->show();
        window->requestActivate();
        // Being exposed would not be enough: the tests type and paste with keys, which needs an
        // active window with a focused field.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        // The texts compared below are the English ones, so the locale is set here and not taken
        // from the machine.
        i18n::set_current_locale("en");
    }

    // Runs before each test. A new server starts with no recorded requests, so the counts from
    // sent() belong to one test; the client is made anew because it is bound to that server's
    // origin.
    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        listed = json::array();
        posts.clear();
        server->set_handler([this](const RecordedRequest& r) {
            if (r.method == "GET" && r.path == "/api/v1/settings/ai") return Reply::json(200, index_answer(listed));
            // An empty queue falls through to the 404 below, so a POST nobody scripted shows up as
            // a failed request and does not hang.
            if (r.method == "POST" && r.path == "/api/v1/settings/ai" && !posts.empty()) {
                Reply reply = posts.front();
                posts.pop_front();
                return reply;
            }
            // Any DELETE succeeds, whatever its path; the tests check the path through sent(). The
            // delay leaves time to look at the page between the request and its answer.
            if (r.method == "DELETE") return Reply::empty(204).after(300ms);
            return Reply::json(404, R"({"message":"Not scripted."})");
        });
        clear_toasts();
    }

    // The window goes first because its view points at the section, and the engine follows before
    // the section does. The last line then carries out pending deleteLater() calls, so that
    // nothing of this test is destroyed during the next one.
    void cleanup() {
        window.reset();
        engine.reset();
        section.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cards_and_rows_as_drawn() {
        // The first record has a name, a limit and agents. The second has neither name nor hint,
        // so its row must fall back on other texts: the title "Server" and the address as its
        // detail.
        listed = json::array({
            connection("c1", "anthropic", {{"name", "Team"}, {"status", "rate_limited"}, {"retry_at", "2026-02-28T22:30:00Z"}, {"agents_count", 2}}),
            connection("c2", "ollama", {{"kind", "none"}, {"hint", nullptr}, {"base_url", "http://gpu.example:11434"}}),
        });
        open_page();
        // Either state is right here: the answer may have arrived while open_page() waited for the
        // window.
        QVERIFY(shown("ai-loading") || shown("ai-card-anthropic"));
        QTRY_VERIFY(shown("ai-card-anthropic"));
        QVERIFY(!shown("ai-loading"));
        QVERIFY(shown("ai-card-mistral"));  // a provider without connections has its card
        QVERIFY(shown("ai-logo-letter-mistral"));  // and a letter for a provider without a mark
        QCOMPARE(text_of("ai-logo-letter-mistral"), QStringLiteral("M"));
        QVERIFY(shown("ai-logo-mark-anthropic"));
        QCOMPARE(text_of("ai-row-title-c1"), QStringLiteral("Team"));
        // The retry time 22:30 UTC on 28 February plus the three hours of the zone gives 01:30 on
        // 1 March.
        QCOMPARE(text_of("ai-status-text-c1"), QStringLiteral("Limit until 01:30"));
        // The two halves come from different fields: "checked_at" is null, and "agents_count" is
        // 2.
        QCOMPARE(text_of("ai-row-meta-c1"), QStringLiteral("Not checked yet · 2 agents"));
        QCOMPARE(text_of("ai-row-title-c2"), QStringLiteral("Server"));
        QCOMPARE(text_of("ai-row-detail-c2"), QStringLiteral("http://gpu.example:11434"));
        QCOMPARE(text_of("ai-status-text-c2"), QStringLiteral("Not checked"));
        QVERIFY(test_support::shoot_themes(window.get(), "settings-ai"));

        // The menu warns for a connection with agents; its delete takes the row away at once.
        click("ai-menu-c1");
        QTRY_VERIFY(shown("menu-row-1"));
        QCOMPARE(text_of("menu-row-label-0"), QStringLiteral("Check again"));
        QCOMPARE(text_of("menu-row-label-1"), QStringLiteral("Delete"));
        QVERIFY(shown("menu-row-2"));  // the warning under the entries
        QTest::qWait(250);  // past the menu's entrance
        QVERIFY(test_support::shoot_themes(window.get(), "settings-ai-menu"));
        // Taken out before the click, because the reload after the delete reads `listed`; left in,
        // c1 would come back to the page.
        listed.erase(0);
        // The count before the delete. It must still be the same once the DELETE has reached the
        // server, whose answer is 300 ms away, and one higher afterwards: the reload waits for the
        // answer.
        const auto gets = sent("GET", "/settings/ai").size();
        click("menu-row-1");
        QTRY_VERIFY(!find("ai-row-c1"));  // before the answer, which comes after 300 ms
        QTRY_COMPARE(int(sent("DELETE", "/settings/ai/c1").size()), 1);
        QCOMPARE(sent("GET", "/settings/ai").size(), gets);
        QTRY_COMPARE(sent("GET", "/settings/ai").size(), gets + 1);  // the reload after the answer
        QVERIFY(toast_texts().isEmpty());

        // No warning for a connection without agents.
        click("ai-menu-c2");
        QTRY_VERIFY(shown("menu-row-1"));
        QVERIFY(!find("menu-row-2"));
        // The menu made at the first opening opens again from its own button.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!find("menu-row-1"));
        QVERIFY(shown("ai-menu-c2"));  // now the menu's own button
        click("ai-menu-c2");
        QTRY_VERIFY(shown("menu-row-1"));
        QCOMPARE(text_of("menu-row-label-0"), QStringLiteral("Check again"));
    }

    // Starts from an empty list. Ollama's only kind is "none" and it requires an address, so the
    // dialog has no credential field and its button depends on the address alone.
    void adding_a_server_closes_the_dialog_and_shows_the_new_row() {
        open_page();
        QTRY_VERIFY(shown("ai-add-ollama"));
        click("ai-add-ollama");
        QTRY_VERIFY(shown("ai-add"));
        QVERIFY(!shown("ai-kinds"));  // one kind: no switcher
        QVERIFY(!shown("ai-credential-field"));
        QVERIFY(shown("ai-guide"));
        QVERIFY(shown("ai-step-1"));
        QVERIFY(shown("ai-guide-note"));
        QVERIFY(!shown("ai-guide-link"));
        QVERIFY(test_support::shoot_themes(window.get(), "settings-ai-form-ollama"));

        // The address field is the server's: emptied, the button cannot be pressed.
        click("ai-base-url");
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QTRY_VERIFY(!find("ai-add")->isEnabled());
        // The spaces around the address are typed on purpose: the body expected below has none, so
        // the address must be trimmed before it is sent.
        test_support::type_text(window.get(), QStringLiteral(" http://gpu.example:11434/v1 "));
        QTRY_VERIFY(find("ai-add")->isEnabled());
        QTest::keyClick(window.get(), Qt::Key_Return);  // Enter does not send
        QTest::qWait(50);
        QCOMPARE(int(sent("POST", "/settings/ai").size()), 0);

        // Both answers are in place before the click. The delay keeps the request open long enough
        // to see the busy button and to press it a second time.
        posts.push_back(Reply::json(201, QByteArray::fromStdString(json{{"connection", connection("n1", "ollama")}}.dump())).after(300ms));
        listed = json::array({connection("n1", "ollama", {{"kind", "none"}, {"hint", nullptr}, {"base_url", "http://gpu.example:11434/v1"}})});
        click("ai-add");
        QTRY_VERIFY(shown("ai-add-busy"));
        click("ai-add");  // meets the busy button
        QTRY_VERIFY(!find("ai-form"));  // the dialog closed
        QCOMPARE(int(sent("POST", "/settings/ai").size()), 1);
        // Compared as bytes, so the order of the keys counts too. The credential is sent as an
        // empty string, while the name, left empty, has no key at all.
        const QByteArray expected = R"({"provider":"ollama","kind":"none","credential":"","base_url":"http://gpu.example:11434/v1"})";
        QCOMPARE(sent("POST", "/settings/ai").front().body, expected);
        QTRY_COMPARE(toast_texts(), QStringList{"Subscription connected"});
        QTRY_VERIFY(shown("ai-row-n1"));
    }

    // With two kinds the dialog shows a switcher. It opens on the API key, and choosing the
    // subscription replaces the one-line credential with the JSON field.
    void google_subscription_takes_the_token_file_masked() {
        open_page();
        QTRY_VERIFY(shown("ai-add-google"));
        click("ai-add-google");
        QTRY_VERIFY(shown("ai-kind-subscription"));
        QVERIFY(shown("ai-credential"));
        click("ai-kind-subscription");
        QTRY_VERIFY(shown("ai-json"));
        QVERIFY(!shown("ai-credential"));
        QVERIFY(shown("ai-name-field"));
        QVERIFY(shown("ai-guide-copy-box"));
        QCOMPARE(text_of("ai-guide-copy-text"), QStringLiteral("~/.gemini/antigravity-acp"));
        click("ai-guide-copy");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("~/.gemini/antigravity-acp"));
        QTRY_COMPARE(toast_texts(), QStringList{"Copied"});

        // The pasted file, several lines, stays hidden in its field.
        const QString file = QStringLiteral("{\n  \"access_token\": \"a\",\n  \"refresh_token\": \"1//secret\"\n}\n");
        // This is valid JSON but an array, not an object, so the error shows that parsing alone is
        // not enough to be accepted.
        QGuiApplication::clipboard()->setText(QStringLiteral("[1]"));
        click("ai-json");
        QTest::keySequence(window.get(), QKeySequence::Paste);
        QTRY_COMPARE(text_of("ai-form-error"), QStringLiteral("Please paste valid JSON from acp_token.json."));
        QVERIFY(!find("ai-add")->isEnabled());
        // Selecting everything makes the second paste replace the rejected text; otherwise the
        // file would be added to it and the whole would not parse.
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        QGuiApplication::clipboard()->setText(file);
        QTest::keySequence(window.get(), QKeySequence::Paste);
        QTRY_VERIFY(!shown("ai-form-error"));
        QVERIFY(find("ai-add")->isEnabled());
        // The pointer is used again further down, which holds only while the dialog stays open and
        // keeps this field.
        auto* input = find("ai-json");
        QVERIFY(input->property("displayText").toString() != input->property("text").toString());
        // The check above would pass if a single character were masked; this one looks for the
        // token itself.
        QVERIFY(!input->property("displayText").toString().contains("secret"));
        // Nor can it be copied or cut out of the field.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        QTest::keySequence(window.get(), QKeySequence::Copy);
        QTest::keySequence(window.get(), QKeySequence::Cut);
        QTest::qWait(50);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // Checking the clipboard alone would miss a cut that removes the text without copying it,
        // so the field must still hold the token.
        QVERIFY(input->property("text").toString().contains("secret"));

        test_support::StderrCapture quiet;
        // The answer has a general message and one for the credential field. The dialog is
        // expected to show the field's own.
        posts.push_back(Reply::json(422, R"({"message":"The given data was invalid.","errors":{"credential":["The token has expired."]}})"));
        click("ai-add");
        QTRY_COMPARE(text_of("ai-form-error"), QStringLiteral("The token has expired."));
        QVERIFY(shown("ai-form"));  // the dialog stays with what was typed
        // Two parses are needed: the body is JSON, and its "credential" is a string that holds the
        // pasted JSON.
        const auto body = json::parse(sent("POST", "/settings/ai").front().body.toStdString());
        QCOMPARE(QString::fromStdString(body.at("credential").get<std::string>()).isEmpty(), false);
        // The JSON as pasted (a line edit keeps its text's lines or joins them; either way the same object).
        const auto credential = json::parse(body.at("credential").get<std::string>());
        QCOMPARE(credential.at("refresh_token").get<std::string>(), std::string("1//secret"));
        QCOMPARE(body.at("kind").get<std::string>(), std::string("subscription"));
        QVERIFY(!body.contains("name"));
    }

    // Covers leaving the page with its dialog still open: the dialog must go with the view and
    // must not evaluate anything against the section once that is gone.
    void the_dialog_goes_with_the_page() {
        open_page();
        QTRY_VERIFY(shown("ai-add-google"));
        click("ai-add-google");
        QTRY_VERIFY(shown("ai-form"));
        // Set before the view is removed, so that a QML binding reading from a null section fails
        // the test and does not just print a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|of null")));
        // Another section replaces this one: its view goes first, then its entity.
        find("page-loader")->setProperty("active", false);
        QTRY_VERIFY(!find("ai-form"));
        section.reset();
        // A further frame and the deferred deletions run inside the test, while such warnings
        // still count. In cleanup() the section is then already null, and resetting it again does
        // nothing.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(AiViewTest)
#include "ai_view_test.moc"
