// The profile, sessions and billing sections against the scripted server: the raw bodies of
// their requests, what a success and a failure show (toasts, notices, reports), the reloads
// that follow, and answers that come after a section has gone.
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

#include "i18n.h"
#include "kit/layers.h"
#include "sdk/api_client.h"
#include "settings/billing_section.h"
#include "settings/profile_section.h"
#include "settings/sessions_section.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/stderr_capture.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// The server records whole paths, while the client's base address supplies this prefix.
QByteArray api(const char* path) { return QByteArray("/api/v1") + path; }

using test_support::toast_texts;

using test_support::clear_toasts;

// Answers by method and path, whatever order the requests come in.
struct Answers {
    // The test replaces replies while requests may be coming in, so both it and the handler take
    // this lock.
    std::mutex lock;
    // Matches the exact method and path, so a GET and a PATCH of one path have separate replies.
    std::map<std::pair<QByteArray, QByteArray>, Reply> by_route;
    void set(const QByteArray& method, const QByteArray& path, Reply reply) {
        std::lock_guard guard(lock);
        // Overwrites the earlier reply, which lets a test make a route fail after a first success.
        by_route[{method, path}] = std::move(reply);
    }
};

// The pending list defaults to an explicit empty array, as a default json value would be written
// as null.
json profile_answer(bool has_password, json pending = json::array()) {
    return {{"profile",
             {{"email", "dana@example.test"}, {"display_name", "Dana Avery"}, {"username", "dana"},
              {"bio", "Builds boards."}, {"color", "#12a594"}, {"avatar_url", nullptr}}},
            {"pending_changes", pending},
            {"email_confirmation", false},
            {"has_password", has_password},
            {"colors", {"#6e56cf", "#12a594", "#12A594"}}};
}

// The second id is 2^53 + 1. Passed through a double it would turn into ...992 and the DELETE
// would miss its route.
json tokens_answer() {
    return {{"tokens",
             {{{"id", 1}, {"name", "Vuro Desktop"}, {"is_current", true}, {"created_at", "2025-03-04T10:00:00Z"}},
              {{"id", 9007199254740993}, {"name", "CLI"}, {"is_current", false},
               {"created_at", "2025-03-04T10:00:00Z"}, {"last_used_at", "2025-03-05T10:00:00Z"}}}}};
}

// With no balance, no subscription and no wallet payment, the pay button gets its plain label. The
// total of 120000 is the 1,200 shown there.
json billing_answer() {
    return {{"price", {{"seats", 2}, {"base", 90000}, {"member", 30000}, {"total", 120000}, {"currency", "RUB"}}},
            {"can_pay", true},
            {"can_pay_from_wallet", false},
            {"subscription", nullptr},
            {"balance", 0},
            {"entries", json::array({{{"id", "w1"}, {"kind", "top_up"}, {"amount", 50000}, {"balance_after", 50000}}})},
            {"payment", nullptr}};
}

QByteArray dump(const json& value) { return QByteArray::fromStdString(value.dump()); }

}  // namespace

// Runs each section as an object without a window, against a server that answers from a table of
// routes. A section starts loading when it is constructed, so a test fills the table first, waits
// for ready, then acts and checks request counts, raw bodies, toasts and lines on stderr. The
// server, table and client are new for each test or data row, so counts start at zero and an exact
// total is meaningful. The count of GETs is the usual sign that a change led to a reload.
class SectionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Shared with the server's handler, which keeps its own table alive for as long as it may be
    // called.
    std::shared_ptr<Answers> answers;
    std::shared_ptr<sdk::ApiClient> client;

    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }
    // The body of the last request with this method and path, as sent.
    QByteArray raw_body_of(const QByteArray& method, const QByteArray& path) const {
        // Works on a copy of the list and walks it from the end, so a repeated request gives its
        // latest body.
        const auto requests = server->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->method == method && it->path == path) return it->body;
        }
        // A text no request sends, because an empty body is a valid result: checkout expects
        // exactly that.
        return "no such request";
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        // Toasts, notices and labels below are compared as English text.
        i18n::set_current_locale("en");
    }

    void init() {
        server = std::make_unique<HttpServer>();
        answers = std::make_shared<Answers>();
        // The table is captured by value as a shared pointer, so this handler does not depend on
        // the member, which the next init replaces.
        server->set_handler([answers = answers](const test_support::RecordedRequest& request) {
            std::lock_guard guard(answers->lock);
            const auto found = answers->by_route.find({request.method, request.path});
            // A request the test did not plan for gets a quick 404 instead of hanging until a
            // timeout.
            return found == answers->by_route.end() ? Reply::json(404, R"({"message":"No such path."})")
                                                    : found->second;
        });
        client = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        // Toasts are kept outside the sections, so those of the previous test would otherwise
        // still be counted.
        clear_toasts();
    }

    // ---- Sessions

    void revoke_sends_the_exact_id_and_reloads_either_way_data() {
        // Both rows expect the same requests; only the report on stderr differs.
        QTest::addColumn<int>("status");
        QTest::newRow("revoked") << 204;
        QTest::newRow("refused") << 500;
    }

    void revoke_sends_the_exact_id_and_reloads_either_way() {
        QFETCH(int, status);
        answers->set("GET", api("/settings/tokens"), Reply::json(200, dump(tokens_answer())));
        const QByteArray token_path = api("/settings/tokens/9007199254740993");
        answers->set("DELETE", token_path, status == 204 ? Reply::empty(204) : Reply::json(500, R"({"message":"boom"})"));
        settings::SessionsSection section(client);
        // Watches the model from before the first answer, so the changes made by the load and the
        // reload are both checked for consistency.
        QAbstractItemModelTester tester(section.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(section.load_state().ready());
        QCOMPARE(section.row_records().size(), 2u);
        QVERIFY(section.row_records()[0].is_current);
        QCOMPARE(section.row_records()[1].id_text, QStringLiteral("9007199254740993"));
        // Starts after the first load, so it holds only what the revocation reports.
        test_support::StderrCapture errors;
        section.revoke(section.row_records()[1].id_text);
        // The second GET comes after a refusal too, so the list shows what the server really has.
        QTRY_COMPARE(count("GET", api("/settings/tokens")), 2);
        QCOMPARE(count("DELETE", token_path), 1);  // never retried
        // The report must be there for 500 and absent for 204.
        QCOMPARE(errors.text().find("revoke a session: ") != std::string::npos, status != 204);
        QCOMPARE(toast_texts(), QStringList{});
        // Not a number: nothing is sent.
        section.revoke(QStringLiteral("9e3"));
        // An empty id is refused like "9e3", which a lenient number parser might have read as
        // 9000.
        section.revoke(QString());
        // There is no event to wait for when nothing should happen, so a request gets a little
        // time to show up.
        QTest::qWait(100);
        // Two GETs and one DELETE: the two bad ids added nothing.
        QCOMPARE(server->request_count(), 3);
    }

    void failed_loads_keep_what_was_shown() {
        answers->set("GET", api("/settings/tokens"), Reply::json(503, R"({"message":"down"})"));
        test_support::StderrCapture errors;
        settings::SessionsSection section(client);
        // With no earlier data to show, the first failure must be visible as a failed state.
        QTRY_VERIFY(section.load_state().failed());
        QVERIFY(!section.load_state().ready());
        QVERIFY(errors.text().find("load the sessions: ") != std::string::npos);
        answers->set("GET", api("/settings/tokens"), Reply::json(200, R"({"tokens":[]})"));
        section.load();
        QTRY_VERIFY(section.load_state().ready());
        // An empty list is a successful answer, not a failure.
        QVERIFY(section.row_records().empty());
        // The status is 200 but the expected key is absent, so this fails in decoding and not in
        // transport.
        answers->set("GET", api("/settings/tokens"), Reply::json(200, R"({"nothing":[]})"));
        test_support::StderrCapture decode_errors;
        const int asked = count("GET", api("/settings/tokens"));
        section.load();
        QTRY_COMPARE(count("GET", api("/settings/tokens")), asked + 1);
        // The count rises when the request arrives, before its answer has been decoded, so the
        // check needs this pause.
        QTest::qWait(100);
        QVERIFY(decode_errors.text().find("load the sessions: decode") != std::string::npos);
        // Data was loaded before, so a failed reload leaves the section ready.
        QVERIFY(section.load_state().ready());
        QVERIFY(section.load_state().ready());
    }

    // ---- Billing

    void checkout_answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("payment_status");  // "" with an error status
        QTest::addColumn<QString>("pay_url");         // "-": none
        QTest::addColumn<QString>("opened");          // "" when nothing opens
        QTest::addColumn<QString>("notice");
        // GETs of the billing data in all: 1 is the first load alone, 2 means the payment caused a
        // reload.
        QTest::addColumn<int>("loads");
        // A payment already settled opens nothing even though it has an address, and it reloads to
        // show the added month.
        QTest::newRow("paid") << 200 << "paid" << "https://pay.example.test/p1" << "" << "Paid, a month of the subscription is added" << 2;
        QTest::newRow("created with a page") << 200 << "created" << "https://pay.example.test/p1" << "https://pay.example.test/p1"
                                             << "The payment opened in the browser. Refresh the section when you are done." << 1;
        QTest::newRow("created without a page") << 200 << "created" << "-" << ""
                                                << "The payment service is unavailable right now, please try again later" << 1;
        // A "file:" address is handled like no address at all: it is not opened and the notice is
        // the same.
        QTest::newRow("not a web page") << 200 << "processing" << "file:///etc/passwd" << ""
                                        << "The payment service is unavailable right now, please try again later" << 1;
        QTest::newRow("refused") << 502 << "" << "-" << ""
                                 << "The payment service is unavailable right now, please try again later" << 1;
    }

    void checkout_answers() {
        QFETCH(int, status);
        QFETCH(QString, payment_status);
        QFETCH(QString, pay_url);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        QFETCH(int, loads);
        answers->set("GET", api("/settings/billing"), Reply::json(200, dump(billing_answer())));
        json payment{{"id", "p1"}, {"status", payment_status.toStdString()}, {"price", 120000}, {"amount", 120000},
                     {"currency", "RUB"}, {"seats", 2}};
        // "-" leaves the key out altogether.
        if (pay_url != "-") payment["pay_url"] = pay_url.toStdString();
        // The delay holds the answer back so that the busy state and the second click can be
        // checked while the request is still under way.
        answers->set("POST", api("/settings/billing/checkout"),
                     status == 200 ? Reply::json(200, dump(payment)).after(150ms)
                                   : Reply::json(status, R"({"message":"no"})").after(150ms));
        settings::BillingSection section(client);
        QStringList opens;
        // Replaces the real opener, so no browser starts and the addresses can be compared; true
        // reports success.
        section.set_opener([&](const QUrl& url) {
            opens << url.toString();
            return true;
        });
        QTRY_VERIFY(section.load_state().ready());
        QCOMPARE(section.pay_label(), QStringLiteral("Pay for a month \u2014 1,200\u00A0\u20BD"));
        test_support::StderrCapture errors;
        section.pay();
        // Must hold as soon as pay() returns, since it is what blocks a second payment.
        QVERIFY(section.paying());
        section.pay();  // busy: a second click sends nothing
        QTRY_VERIFY(!section.paying());
        QCOMPARE(count("POST", api("/settings/billing/checkout")), 1);
        // Told apart from "never sent" by the text raw_body_of returns in that case.
        QCOMPARE(raw_body_of("POST", api("/settings/billing/checkout")), QByteArray());  // no body
        // Read before the refresh below, whose failed load could add lines of its own.
        const std::string report_lines = errors.text();
        QVERIFY2(section.notice() == notice, report_lines.c_str());
        QCOMPARE(opens, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QTRY_COMPARE(count("GET", api("/settings/billing")), loads);
        QTest::qWait(100);
        // After the expected count is reached, the pause shows that it does not go on rising.
        QCOMPARE(count("GET", api("/settings/billing")), loads);
        // Only the rows that neither opened a page nor reloaded are failures. "paid" opens nothing
        // but has 2 loads, so it must not be reported.
        QCOMPARE(report_lines.find("start paying for a month: ") != std::string::npos, opened.isEmpty() && loads == 1);
        // The refresh clears the notice and loads again; a failed reload keeps the data.
        answers->set("GET", api("/settings/billing"), Reply::json(500, "{}"));
        section.refresh();
        // Cleared at once, without waiting for the answer.
        QCOMPARE(section.notice(), QString());
        QTRY_COMPARE(count("GET", api("/settings/billing")), loads + 1);
        QTest::qWait(100);
        QVERIFY(section.load_state().ready());
        // The entry comes from the first load, as the reload was answered with 500.
        QCOMPARE(section.entry_records().size(), 1u);
    }

    void the_offer_opens_only_a_web_address() {
        answers->set("GET", api("/settings/billing"), Reply::json(200, dump(billing_answer())));
        settings::BillingSection section(client);
        QStringList opens;
        section.set_opener([&](const QUrl& url) {
            opens << url.toString();
            return true;
        });
        section.set_offer_url("");
        QVERIFY(!section.offer_shown());
        // Without an address the call does nothing.
        section.open_offer();
        section.set_offer_url("javascript:alert(1)");
        // The scheme is checked when opening, so a script address never reaches the opener.
        section.open_offer();
        section.set_offer_url("https://vuro.example.test/offer");
        QVERIFY(section.offer_shown());
        section.open_offer();
        // Three calls to open_offer, one address opened.
        QCOMPARE(opens, QStringList{"https://vuro.example.test/offer"});
        // At most the section's own load; it was not awaited, so it may not have arrived yet.
        QCOMPARE(server->requests().size() <= 1, true);  // the offer sends nothing
    }

    // ---- Profile

    void a_load_fills_the_inputs_and_a_reload_overwrites_them() {
        answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile_answer(true))));
        settings::ProfileSection section(client);
        // The load has only been started here; its answer needs the event loop.
        QVERIFY(!section.load_state().ready());
        QTRY_VERIFY(section.load_state().ready());
        QCOMPARE(section.name(), QStringLiteral("Dana Avery"));
        QCOMPARE(section.initials(), QStringLiteral("DA"));
        QCOMPARE(section.email(), QStringLiteral("dana@example.test"));
        // "#12a594" is at index 1 of the offered colours and "#12A594" at index 2.
        QCOMPARE(section.color_index(), 1);  // byte for byte: "#12A594" is another swatch
        section.set_name(QStringLiteral("ann lee   smith"));
        // The first letters of the first two words, in capitals. The run of spaces makes no empty
        // word, and "smith" is not used.
        QCOMPARE(section.initials(), QStringLiteral("AL"));
        section.set_current_password(QStringLiteral("secret"));
        section.choose_color(2);
        QCOMPARE(section.color_index(), 2);
        section.load();
        // The typed name differs from the server's, so this cannot pass until the reload has been
        // applied.
        QTRY_COMPARE(section.name(), QStringLiteral("Dana Avery"));
        QCOMPARE(section.color_index(), 1);
        QCOMPARE(section.current_password(), QStringLiteral("secret"));  // passwords are not touched
    }

    void save_sends_the_profile_then_reloads() {
        answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile_answer(false))));
        answers->set("PATCH", api("/settings/profile"), Reply::json(200, dump(profile_answer(false))));
        settings::ProfileSection section(client);
        QTRY_VERIFY(section.load_state().ready());
        section.set_name(QStringLiteral("  Dana A. "));
        // Blanks trim down to "", which is still sent, so that an old text can be cleared.
        section.set_bio(QStringLiteral("   "));
        section.choose_color(0);
        section.save_profile();
        // The first load and the one after saving.
        QTRY_COMPARE(count("GET", api("/settings/profile")), 2);
        QCOMPARE(raw_body_of("PATCH", api("/settings/profile")), QByteArray(R"({"display_name":"Dana A.","bio":"","color":"#6e56cf"})"));
        QCOMPARE(toast_texts(), QStringList{"Saved"});
        // The server still answers with the old name, so getting it back shows that the inputs
        // follow the reload and not what was typed.
        QTRY_COMPARE(section.name(), QStringLiteral("Dana Avery"));
    }

    // After a success the current password is cleared, and the two new ones only when the password
    // itself was changed. Cancelling touches none of them.
    void credential_changes_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("has_password");
        QTest::addColumn<QString>("answer");  // the status; "" for 204 or a cancellation
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("passwords_after");  // current, new, again
        const QStringList kept{" cur ", " new ", "other"};
        QTest::newRow("username, link") << "username" << true << "change-confirmation-sent" << QByteArray("PUT")
            << api("/settings/username") << R"({"current_password":" cur ","username":"dana.b"})"
            << "We sent a link \u2014 confirm the change" << QStringList{"", " new ", "other"};
        // A current password was typed here too, but the profile has none, so the key stays out of
        // the body. The input is cleared all the same.
        QTest::newRow("username, no password") << "username" << false << "change-confirmation-sent" << QByteArray("PUT")
            << api("/settings/username") << R"({"username":"dana.b"})"
            << "We sent a link \u2014 confirm the change" << QStringList{"", " new ", "other"};
        // The server may apply a change without a confirmation link, and then the toast says
        // "Saved".
        QTest::newRow("email changed at once") << "email" << true << "changed" << QByteArray("PUT")
            << api("/settings/email") << R"({"current_password":" cur ","email":"b@example.test"})"
            << "Saved" << QStringList{"", " new ", "other"};
        // The new passwords differ and still go out untrimmed; the section leaves that comparison
        // to the server.
        QTest::newRow("password, link") << "password" << true << "change-confirmation-sent" << QByteArray("PUT")
            << api("/settings/password") << R"({"current_password":" cur ","password":" new ","password_confirmation":"other"})"
            << "We sent a link \u2014 confirm the change" << QStringList{"", "", ""};
        QTest::newRow("cancel pending") << "cancel" << true << "" << QByteArray("DELETE")
            << api("/settings/pending/email") << "" << "Saved" << kept;
    }

    void credential_changes() {
        QFETCH(QString, change);
        QFETCH(bool, has_password);
        QFETCH(QString, answer);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, body);
        QFETCH(QString, toast);
        QFETCH(QStringList, passwords_after);
        // A pending email change is in the answer for every row, so the cancel row has something
        // to cancel.
        answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile_answer(
            has_password, json::array({{{"type", "email"}, {"value", "b@example.test"}}})))));
        // An empty answer stands for 204 without a body, which the cancellation must accept as a
        // success.
        answers->set(method, path, answer.isEmpty() ? Reply::empty(204)
                                                    : Reply::json(200, dump(json{{"status", answer.toStdString()}})));
        settings::ProfileSection section(client);
        QTRY_VERIFY(section.load_state().ready());
        QCOMPARE(section.pending_rows().size(), 1u);
        QCOMPARE(section.pending_rows()[0].text, std::string("Waiting for you to confirm b@example.test."));
        section.set_username(QStringLiteral("  dana.b "));
        section.set_email(QStringLiteral(" b@example.test"));
        section.set_current_password(QStringLiteral(" cur "));
        section.set_new_password(QStringLiteral(" new "));
        // All inputs are filled whatever the row changes, so a body holding another field would
        // show up in the comparison.
        section.set_password_again(QStringLiteral("other"));
        if (change == "username") section.change_username();
        else if (change == "email") section.change_email();
        else if (change == "password") section.change_password();
        else section.cancel_pending(QStringLiteral("email"));
        // The reload follows the change, so once it is seen the request, its toast and the cleared
        // inputs can be checked.
        QTRY_COMPARE(count("GET", api("/settings/profile")), 2);
        QCOMPARE(count(method, path), 1);
        QCOMPARE(QString::fromUtf8(raw_body_of(method, path)), body);
        QCOMPARE(toast_texts(), QStringList{toast});
        QCOMPARE((QStringList{section.current_password(), section.new_password(), section.password_again()}),
                 passwords_after);
    }

    void a_refused_change_toasts_the_error_and_keeps_the_inputs() {
        answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile_answer(true))));
        answers->set("PUT", api("/settings/password"),
                     Reply::json(422, R"({"message":"The password is too short.","errors":{"password":["Too short."]}})"));
        settings::ProfileSection section(client);
        QTRY_VERIFY(section.load_state().ready());
        section.set_new_password(QStringLiteral("abc"));
        section.set_password_again(QStringLiteral("abc"));
        section.set_current_password(QStringLiteral("cur"));
        section.set_name(QStringLiteral("Typed"));
        test_support::StderrCapture errors;
        section.change_password();
        QTRY_COMPARE(toast_texts().size(), 1);
        // Built from the status line and the top message; the separate errors for each field are
        // not repeated.
        QCOMPARE(toast_texts()[0], QStringLiteral("422 Unprocessable Entity: The password is too short."));
        QVERIFY(errors.text().find("change the profile: ") != std::string::npos);
        QTest::qWait(100);
        // A reload would overwrite the typed name, so a refusal must not cause one. The user can
        // correct the input and try again.
        QCOMPARE(count("GET", api("/settings/profile")), 1);  // no reload
        QCOMPARE(section.new_password(), QStringLiteral("abc"));
        QCOMPARE(section.current_password(), QStringLiteral("cur"));
        QCOMPARE(section.name(), QStringLiteral("Typed"));
    }

    void a_photo_that_cannot_be_read_sends_nothing() {
        answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile_answer(true))));
        settings::ProfileSection section(client);
        QTRY_VERIFY(section.load_state().ready());
        test_support::StderrCapture errors;
        // A fresh directory, so the file named below cannot exist.
        QTemporaryDir dir;
        // Reading comes before sending, so the failure ends in a toast and a report without a
        // request.
        section.change_photo(QUrl::fromLocalFile(dir.filePath("missing.png")));
        QTRY_COMPARE(toast_texts(), QStringList{"Could not change the photo"});
        QVERIFY(errors.text().find("change the profile photo: read ") != std::string::npos);
        // Dropped quietly: neither a request nor a second toast.
        section.change_photo(QUrl("https://example.test/a.png"));  // not a local file
        QTest::qWait(100);
        // Just the first load.
        QCOMPARE(server->request_count(), 1);
        QCOMPARE(toast_texts().size(), 1);
    }

    void answers_after_the_section_went_are_dropped() {
        answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile_answer(true))));
        // The delay leaves time to destroy the section before the answer arrives.
        answers->set("PATCH", api("/settings/profile"), Reply::json(500, R"({"message":"late"})").after(300ms));
        auto section = std::make_unique<settings::ProfileSection>(client);
        QTRY_VERIFY(section->load_state().ready());
        test_support::StderrCapture errors;
        section->save_profile();
        // The load and the PATCH: the request must have reached the server, or destroying the
        // section could be what stopped it.
        QVERIFY(server->wait_for_requests(2));
        section.reset();
        // Longer than the 300 ms delay, so the late 500 has come back before the checks.
        QTest::qWait(500);
        QCOMPARE(count("PATCH", api("/settings/profile")), 1);  // it still went out
        QCOMPARE(toast_texts(), QStringList{});
        // With its section gone, the failure is neither shown as a toast nor reported.
        QVERIFY(errors.text().find("change the profile") == std::string::npos);
    }
};

QTEST_MAIN(SectionsTest)
#include "sections_test.moc"
