// The general and application sections against a scripted service: the raw bodies of the
// notification and account saves, answers that arrive late or fail, and the sections in a
// window driven by their element ids.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "attachment_cache/mod.h"
#include "i18n.h"
#include "kit/layers.h"
#include "prefs.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/app_section.h"
#include "settings/general.h"
#include "settings/general_section.h"
#include "settings/storage_card.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/wait.h"

using nlohmann::json;
using settings::GeneralSection;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Builds the service's answer for a load or a save: desktop on, mobile off, email as asked. Each
// inner pair starts with a string, so nlohmann makes objects of them, not arrays. `events` and
// `options` are independent, so a test can offer few events or send a list with duplicates.
QByteArray notifications(const std::vector<std::string>& events, bool email = true,
                         std::vector<std::string> options = {"assigned", "mentioned", "commented", "task_started",
                                                             "task_overdue", "task_completed", "agent_finished",
                                                             "automation", "ticket_received"}) {
    json body = {{"channels", {{"desktop", true}, {"mobile", false}, {"email", email}}},
                 {"events", events},
                 {"event_options", options},
                 {"email", "anna@example.com"}};
    return QByteArray::fromStdString(body.dump());
}

// An event without a row counts as unchecked, so `!checked(...)` also holds for one the section
// does not offer.
bool checked(const GeneralSection& section, const std::string& event) {
    for (const auto& row : section.event_rows())
        if (row.id == event) return row.checked;
    return false;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, with init() ahead of each. The server and
// client are new for each test, while the preferences, the locale and the toasts belong to the
// process and carry over unless a test or init() resets them.
class GeneralSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;

    // The bodies of the requests to `path` with `method`, in order.
    std::vector<QByteArray> bodies(const QByteArray& method, const QByteArray& path) const {
        // The load is not a PATCH, so indexes here run one behind the server's: after a load,
        // `bodies("PATCH", ...)[0]` is `server->request(1)`.
        std::vector<QByteArray> out;
        for (const auto& request : server->requests())
            if (request.method == method && request.path == "/api/v1" + path) out.push_back(request.body);
        return out;
    }

    // The answer is queued before the section exists because the constructor itself starts the
    // load. The load takes up one request, so callers count their saves from the second.
    std::unique_ptr<GeneralSection> loaded_section(const std::vector<std::string>& events) {
        server->enqueue(Reply::json(200, notifications(events)));
        auto section = std::make_unique<GeneralSection>(api);
        // QTRY_VERIFY leaves the enclosing function with a bare `return;` on failure, which does
        // not compile in a function returning a value, hence the void lambda. After a timeout the
        // failure is recorded, but the helper still returns the section.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000); }();
        return section;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        // The toasts and labels below are compared as English text.
        i18n::set_current_locale("en");
        // A placeholder: init() replaces this client before the first test runs.
        api = sdk::ApiClient::create("http://127.0.0.1:9/api/v1");
    }

    // A new server starts with no recorded requests and no queued answers, so each test can count
    // its requests from zero.
    void init() {
        server = std::make_unique<HttpServer>();
        // The client comes after the server, whose origin it needs for its address.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        api->set_token("t");
        // The toast list is shared by the process; emptied here, it lets a test read `back()` or
        // `empty()` without meeting an earlier test's toasts.
        kit::Toasts::instance().replace({});
    }

    // The service offers automation, ticket_received, assigned; the rows come out as assigned,
    // automation. The order is the section's own, and ticket_received gets no row although it is
    // offered.
    void shows_the_offered_events_in_a_fixed_order() {
        server->enqueue(Reply::json(200, notifications({"assigned"}, true, {"automation", "ticket_received", "assigned"})));
        GeneralSection section(api);
        // Holds straight after construction, since the answer cannot be handled before the event
        // loop runs.
        QVERIFY(section.load_state().loading());
        QTRY_VERIFY_WITH_TIMEOUT(section.load_state().ready(), 10000);
        QCOMPARE(server->request(0).path, QByteArray("/api/v1/settings/notifications"));
        QCOMPARE(section.event_rows().size(), 2u);
        QCOMPARE(section.event_rows()[0].id, std::string("assigned"));
        QVERIFY(section.event_rows()[0].checked);
        QCOMPARE(section.event_rows()[1].id, std::string("automation"));
        // The channel rows are desktop, mobile, email in that order; the tests below read email as
        // index 2.
        QCOMPARE(section.channel_rows().size(), 3u);
        QVERIFY(section.channel_rows()[0].on);
        QVERIFY(!section.channel_rows()[1].on);
    }

    // The second click must build on the first one's answer. From [ticket_received, commented] the
    // first save adds assigned; the second removes commented from the answered list and sends
    // [ticket_received, assigned]. Built from the loaded list instead, it would send
    // [ticket_received] and lose the first click. ticket_received has no row, yet it has to
    // survive every save.
    void two_quick_clicks_keep_both_changes() {
        auto section = loaded_section({"ticket_received", "commented"});
        // Both clicks come before the first answer; the second waits for it.
        server->enqueue(Reply::json(200, notifications({"ticket_received", "commented", "assigned"}))
                            .after(std::chrono::milliseconds(300)));
        // The answer adds mentioned, which nobody clicked: once it shows as checked, the rows are
        // known to come from the answer and not from the list that was sent.
        server->enqueue(Reply::json(200, notifications({"ticket_received", "assigned", "mentioned"})));
        section->set_event("assigned", true);
        section->set_event("commented", false);
        // Not optimistic: nothing shows before the answer.
        QVERIFY(!checked(*section, "assigned"));
        // One load and two saves.
        QVERIFY(server->wait_for_requests(3));
        // The second went only once the first was answered.
        QVERIFY(server->request(2).received_at - server->request(1).received_at >= std::chrono::milliseconds(300));
        const auto sent = bodies("PATCH", "/settings/notifications");
        QCOMPARE(sent.size(), 2u);
        QCOMPARE(sent[0], QByteArray(R"({"notification_events":["ticket_received","commented","assigned"]})"));
        QCOMPARE(sent[1], QByteArray(R"({"notification_events":["ticket_received","assigned"]})"));
        QTRY_VERIFY(checked(*section, "mentioned"));

        // With the answers in, the next click starts from the last answer.
        server->enqueue(Reply::json(200, notifications({"ticket_received", "mentioned"})));
        // The last answer was [ticket_received, assigned, mentioned], so removing assigned leaves
        // mentioned in the body. Starting from the list last sent would drop it.
        section->set_event("assigned", false);
        QVERIFY(server->wait_for_requests(4));
        QCOMPARE(bodies("PATCH", "/settings/notifications")[2],
                 QByteArray(R"({"notification_events":["ticket_received","mentioned"]})"));
        QTRY_VERIFY(!checked(*section, "assigned"));
    }

    // The loaded list holds assigned twice. Checking it again removes both copies and appends one,
    // giving [mentioned, assigned]. The two unchecks then run in turn: [assigned], then [], which
    // is sent as an explicit empty list and not left out.
    void checking_again_moves_the_event_to_the_end_and_unchecking_the_last_sends_an_empty_list() {
        auto section = loaded_section({"assigned", "mentioned", "assigned"});
        server->enqueue(Reply::json(200, notifications({"mentioned", "assigned"})));
        section->set_event("assigned", true);
        QVERIFY(server->wait_for_requests(2));
        QTRY_VERIFY(checked(*section, "assigned"));
        server->enqueue(Reply::json(200, notifications({"assigned"})));
        server->enqueue(Reply::json(200, notifications({})));
        section->set_event("mentioned", false);
        section->set_event("assigned", false);
        QVERIFY(server->wait_for_requests(4));
        QTRY_VERIFY(!checked(*section, "assigned"));
        const auto sent = bodies("PATCH", "/settings/notifications");
        QCOMPARE(sent[0], QByteArray(R"({"notification_events":["mentioned","assigned"]})"));
        QCOMPARE(sent[1], QByteArray(R"({"notification_events":["assigned"]})"));
        QCOMPARE(sent[2], QByteArray(R"({"notification_events":[]})"));
    }

    void a_channel_sends_its_one_key_and_a_failure_keeps_the_old_state() {
        auto section = loaded_section({});
        // The load said email is on; after this failed save the email row must still be on.
        server->enqueue(Reply::json(500, R"({"message":"no"})"));
        section->set_channel("email", false);
        QVERIFY(server->wait_for_requests(2));
        QCOMPARE(bodies("PATCH", "/settings/notifications")[0], QByteArray(R"({"notify_email":false})"));
        // The server records the request before the client has handled the answer, so the toast
        // has to be waited for.
        QTRY_VERIFY(!kit::Toasts::instance().records().empty());
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("Could not save"));
        QVERIFY(section->channel_rows()[2].on);

        // Both answers turn email off while the clicks are for mobile and desktop, so the email
        // row going off shows that the channels, too, follow the answer.
        server->enqueue(Reply::json(200, notifications({}, false)));
        server->enqueue(Reply::json(200, notifications({}, false)));
        section->set_channel("mobile", true);
        section->set_channel("desktop", false);
        QVERIFY(server->wait_for_requests(4));
        QTRY_VERIFY(!section->channel_rows()[2].on);
        // Index 0 is the failed email save. A repeat of it would shift these two indexes.
        QCOMPARE(bodies("PATCH", "/settings/notifications")[1], QByteArray(R"({"notify_mobile":true})"));
        QCOMPARE(bodies("PATCH", "/settings/notifications")[2], QByteArray(R"({"notify_desktop":false})"));
    }

    void saves_asked_for_still_go_out_once_the_section_is_gone() {
        auto section = loaded_section({});
        server->enqueue(Reply::json(200, notifications({}, false)).after(std::chrono::milliseconds(200)));
        server->enqueue(Reply::json(200, notifications({}, false)));
        section->set_channel("email", false);
        section->set_channel("mobile", true);
        // At this point the first save is still waiting for its delayed answer and the second has
        // not been sent, so the queue has to outlive the section that filled it.
        section.reset();
        QVERIFY(server->wait_for_requests(3));
        QCOMPARE(bodies("PATCH", "/settings/notifications")[1], QByteArray(R"({"notify_mobile":true})"));
    }

    void a_failed_load_keeps_the_placeholder() {
        // Several failures are queued so that repeated attempts at the load, if made, meet a 503
        // as well; the long wait below leaves time for them.
        server->enqueue(Reply::json(503, "{}"));
        server->enqueue(Reply::json(503, "{}"));
        server->enqueue(Reply::json(503, "{}"));
        server->enqueue(Reply::json(503, "{}"));
        GeneralSection section(api);
        QVERIFY(server->wait_for_requests(1));
        // Emptied once the load is under way, so the last check sees only toasts raised from here
        // on. A failed load shows in the load state, not as a toast.
        kit::Toasts::instance().replace({});
        QSignalSpy changed(&section, &GeneralSection::changed);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 20000);
        QVERIFY(section.load_state().failed());
        QCOMPARE(section.load_state().failure, kit::LoadState::Failure::Server);
        QVERIFY(kit::Toasts::instance().records().empty());
    }

    void theme_and_language_send_one_key_each() {
        GeneralSection section(nullptr);
        // A preference the pills do not know lights none.
        prefs::store_theme("sepia");
        // The section reports the stored theme as it is, with no fallback to a known one, so no
        // option's value equals it.
        const auto options = section.theme_options();
        int lit = 0;
        for (const auto& option : options) lit += option.toMap().value("value") == section.theme();
        QCOMPARE(lit, 0);

        GeneralSection sending(api);
        // Queued after the constructor but still in time: nothing is exchanged until the event
        // loop runs.
        server->enqueue(Reply::json(200, notifications({})));
        // The handler's answer is fixed: it says en and light whatever was sent.
        server->set_handler([](const test_support::RecordedRequest&) {
            return Reply::json(200, R"({"locale":"en","theme":"light","locales":{"en":"English","ru":"Русский"}})");
        });
        // Two equal clicks may lead to one save or two. The checks allow both and look at what
        // each body holds.
        sending.choose_theme("light");
        sending.choose_theme("light");
        QTRY_VERIFY(bodies("PATCH", "/settings/account").size() >= 1);
        QCOMPARE(prefs::current().theme, std::string("light"));
        QCOMPARE(sending.theme(), QStringLiteral("light"));
        sending.choose_language("ru");
        QTRY_VERIFY(!bodies("PATCH", "/settings/account").empty() &&
                    bodies("PATCH", "/settings/account").back() == QByteArray(R"({"locale":"ru"})"));
        QCOMPARE(sending.language(), QStringLiteral("ru"));
        // No save may carry both keys, nor any other field of the account.
        for (const auto& body : bodies("PATCH", "/settings/account")) {
            QVERIFY2(body == R"({"theme":"light"})" || body == R"({"locale":"ru"})", body.constData());
        }
        // Back to English, which the next test's texts rely on.
        sending.choose_language("en");
        QTRY_VERIFY(bodies("PATCH", "/settings/account").back() == QByteArray(R"({"locale":"en"})"));
        // The language pills keep their own names.
        QCOMPARE(sending.language_options()[0].toMap().value("label").toString(), QStringLiteral("Русский"));
    }

    void the_storage_card_measures_stores_and_clears() {
        // Declared first and so destroyed last, after the cache and card that use the folder
        // inside it.
        QTemporaryDir top;
        const auto folder = std::filesystem::path(top.path().toStdString()) / "attachments";
        // One folder per attachment, its files inside.
        std::filesystem::create_directories(folder / "att-1");
        // Two files of 1024 bytes make the "2 KB" expected below.
        for (const char* name : {"preview", "original"}) {
            QFile file(QString::fromStdString((folder / "att-1" / name).string()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1024, 'x'));
        }
        attachment_cache::AttachmentCache::Services services;
        services.folder = folder;
        // A function, not a number, so the cache can read the preference as it stands after the
        // card changes it.
        services.limit_gb = [] { return prefs::current().cache_limit_gb; };
        attachment_cache::AttachmentCache cache(services);

        // The card is given the cache's address; declared later, it is destroyed first.
        settings::StorageCard card(&cache);
        // Nothing measured yet: the ellipsis.
        QCOMPARE(card.used_text(), QStringLiteral("In use: …"));
        QTRY_COMPARE(card.used_text(), QStringLiteral("In use: 2 KB"));

        // Zero has to be stored and read back as zero, not replaced by a default.
        card.choose_limit(0);
        QCOMPARE(prefs::current().cache_limit_gb, 0u);
        QCOMPARE(card.limit(), 0);
        card.choose_originals(20);
        QCOMPARE(prefs::current().auto_original_mb, 20u);
        QCOMPARE(card.limit_options().back().toMap().value("label").toString(), QStringLiteral("No limit"));
        QCOMPARE(card.originals_options()[3].toMap().value("label").toString(), QStringLiteral("Up to 20 MB"));

        // Cleared: the old size stays until the new measurement.
        card.clear();
        // True as soon as clear() returns, before any event is handled.
        QVERIFY(card.clearing());
        QCOMPARE(card.used_text(), QStringLiteral("In use: 2 KB"));
        QTRY_COMPARE(card.used_text(), QStringLiteral("In use: 0 B"));
        // Not waited for: by the time the new size shows, clearing must be over and its toast
        // raised.
        QVERIFY(!card.clearing());
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("The attachment cache is cleared"));
        // Again, with the folder gone: still a success.
        card.clear();
        QTRY_VERIFY(!card.clearing());
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("The attachment cache is cleared"));

        // A cache without a folder cannot be cleared.
        attachment_cache::AttachmentCache no_folder(attachment_cache::AttachmentCache::Services{});
        settings::StorageCard failing(&no_folder);
        failing.clear();
        QTRY_VERIFY(!failing.clearing());
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("Could not clear the cache"));
    }
};

// Supplies main() with the application object. The .moc include that follows is needed because the
// Q_OBJECT class is declared in a .cpp file; without it the meta-object code is not linked in.
QTEST_MAIN(GeneralSectionTest)
#include "general_section_test.moc"
