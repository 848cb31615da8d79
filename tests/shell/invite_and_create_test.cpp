// The invitation page against the scripted server (failure kinds, statuses, one join at a time)
// and the new-project form (suggested addresses, when it may be sent, what it sends).
#include <QSignalSpy>
#include <QTest>

#include <set>

#include "i18n.h"
#include "i18n_signal.h"
#include "kit/layers.h"
#include "kit/swatches.h"
#include "shell/dashboard/project_create.h"
#include "shell/invite/invite_page.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using shell::InvitePage;
using test_support::BlackHole;
using test_support::HttpServer;
using test_support::Reply;

// Qt Test runs each private slot as a test of its own and calls initTestCase once before them.
// Most tests start their own server and page, so replies and request counts do not carry over, but
// the interface language and the toasts are shared by the whole process.
class InviteAndCreateTest : public QObject {
    Q_OBJECT

    std::shared_ptr<sdk::ApiClient> api_for(const HttpServer& server) {
        // A short first wait keeps tests with failing requests quick if the client tries again.
        // The base address ends in /api/v1, which is why that prefix appears in the recorded
        // paths.
        sdk::ApiClient::Timing timing;
        timing.first_retry_wait = 1ms;
        return sdk::ApiClient::create(server.origin_std() + "/api/v1", timing);
    }

private Q_SLOTS:
    void initTestCase() { i18n::set_current_locale("en"); }

    void failure_kinds() {
        struct Case {
            Reply reply;
            const char* picture;
        };
        // A 200 whose body lacks the expected fields is shown as a server error, not as an empty
        // invitation. The dropped connection gives no HTTP status at all and so counts as being
        // offline.
        const Case cases[] = {{Reply::json(404, "{}"), "error_lost"},
                              {Reply::json(403, "{}"), "error_forbidden"},
                              {Reply::json(500, "{}"), "error_server"},
                              {Reply::json(200, R"({"nope":1})"), "error_server"},
                              {Reply::drop().closing(), "error_offline"}};
        for (const auto& c : cases) {
            HttpServer server;
            // A handler gives the same reply to every request, so the case holds however often the
            // client asks before it reports the failure. The reply is captured by copy.
            server.set_handler([reply = c.reply](const test_support::RecordedRequest&) { return reply; });
            InvitePage page("tok/1", api_for(server));
            page.load();
            // The limit is well above the macro's default of five seconds, to leave time for
            // attempts that are repeated before the page fails.
            QTRY_VERIFY_WITH_TIMEOUT(page.load_state().failed(), 20000);
            QCOMPARE(page.load_state().picture(), QString::fromLatin1(c.picture));
            // The slash inside the token has to be sent as %2F. Unescaped, it would split the
            // token into two path segments and address something else.
            QCOMPARE(server.request(0).path, QByteArray("/api/v1/invites/tok%2F1"));
        }
    }

    void statuses() {
        struct Case {
            const char* body;
            bool available;
            InvitePage::Status status;
            const char* notice;
            const char* byline;
        };
        // Whether the page is available does not follow from the status alone. An unknown status
        // such as "brand_new" becomes Other and stays available, while "invalid" is not available,
        // and neither is a "valid" reply without a project. The byline leaves out the inviter when
        // there is none and picks the singular for one member.
        const Case cases[] = {
            {R"({"status":"valid","project":{"name":"ßeta","slug":"beta","members_count":3},"invited_by":{"name":"Ada"}})", true, InvitePage::Status::Valid,
             "", "Invited by Ada · 3 members"},
            {R"({"status":"wrong_recipient","project":{"name":"A","slug":"a","members_count":1}})", true, InvitePage::Status::WrongRecipient,
             "This invitation was sent to . Sign in with that address to accept it.", "1 member"},
            {R"({"status":"brand_new","project":{"name":"A","slug":"a","members_count":2}})", true, InvitePage::Status::Other, "", "2 members"},
            {R"({"status":"invalid","project":{"name":"A","slug":"a","members_count":2}})", false, InvitePage::Status::Invalid, "", "2 members"},
            {R"({"status":"valid"})", false, InvitePage::Status::Valid, "", ""},
        };
        for (const auto& c : cases) {
            HttpServer server;
            server.set_handler([body = QByteArray(c.body)](const test_support::RecordedRequest&) { return Reply::json(200, body); });
            InvitePage page("t", api_for(server));
            page.load();
            // Ready means only that the answer was read. An invalid invitation is ready too, so
            // callers have to check available() as well.
            QTRY_VERIFY(page.load_state().ready());
            QCOMPARE(page.available(), c.available);
            QCOMPARE(page.status(), c.status);
            QCOMPARE(page.notice(), QString::fromUtf8(c.notice));
            QCOMPARE(page.byline(), QString::fromUtf8(c.byline));
        }
    }

    // A retry shows Loading until its own answer, and an answer of a load started before it
    // (here a late failure) changes nothing.
    void only_the_newest_load_sets_the_state() {
        HttpServer server;
        // Replies are handed out in the order requests arrive. With 300 ms for the first and 50 ms
        // for the second, the newer answer comes back before the older one.
        server.enqueue(Reply::json(404, "{}").after(300ms));
        server.enqueue(Reply::json(200, R"({"status":"valid","project":{"name":"A","slug":"a","members_count":1}})").after(50ms));
        InvitePage page("t", api_for(server));
        page.load();
        // The first request must have reached the server before the second load starts, or the two
        // replies could go to the wrong loads.
        QTRY_COMPARE(server.request_count(), 1);
        page.load();
        QVERIFY(page.load_state().loading());
        QTRY_VERIFY(page.load_state().ready());
        QTRY_COMPARE(server.request_count(), 2);
        // Nothing signals that an old answer was ignored, so the test waits out the 300 ms of the
        // late 404 and then checks that the state is unchanged.
        QTest::qWait(400);
        QVERIFY(page.load_state().ready());
        QCOMPARE(page.status(), InvitePage::Status::Valid);
    }

    void the_texts_follow_the_interface_language() {
        HttpServer server;
        server.enqueue(Reply::json(200, R"({"status":"valid","project":{"name":"A","slug":"a","members_count":3},"invited_by":{"name":"Ada"}})"));
        InvitePage page("t", api_for(server));
        page.load();
        QTRY_VERIFY(page.load_state().ready() && page.available());
        QCOMPARE(page.byline(), QStringLiteral("Invited by Ada · 3 members"));
        // The spy is created after loading so that it counts only signals caused by the language
        // change.
        QSignalSpy changed(&page, &InvitePage::changed);
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        // Setting the locale and notifying must together announce one change, not two.
        QCOMPARE(changed.count(), 1);
        // Only the start is compared; the plural form of the word for members is left out of this
        // check.
        QVERIFY(page.byline().startsWith(QStringLiteral("Пригласил(а) Ada · 3 ")));
        // initTestCase sets English only once, so the tests that follow depend on the language
        // being put back here.
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
    }

    void one_join_at_a_time() {
        HttpServer server;
        server.enqueue(Reply::json(200, R"({"status":"valid","project":{"name":"A","slug":"a","members_count":1}})"));
        // The delay keeps the first join under way while the second is called.
        server.enqueue(Reply::json(200, R"({"project":{"id":"1","slug":"a","name":"A"}})").after(200ms));
        InvitePage page("t", api_for(server));
        QSignalSpy finished(&page, &InvitePage::finished);
        page.load();
        QTRY_VERIFY(page.load_state().ready() && page.available());
        page.join();
        // No event loop runs between the two calls, so the page must mark itself as joining inside
        // join() itself, not when the answer arrives.
        page.join();
        QVERIFY(page.joining());
        QTRY_COMPARE(finished.count(), 1);
        // The signal carries the slug of the joined project, which comes from the server's reply.
        QCOMPARE(finished[0][0].value<std::optional<std::string>>(), std::optional<std::string>("a"));
        // One request for the load and one for the join; a second join would make three.
        QCOMPARE(server.request_count(), 2);
        QCOMPARE(server.request(1).method, QByteArray("POST"));
        QVERIFY(!page.joining());
    }

    void a_failed_join_shows_its_toast_and_allows_another() {
        HttpServer server;
        server.enqueue(Reply::json(200, R"({"status":"valid","project":{"name":"A","slug":"a","members_count":1}})"));
        server.enqueue(Reply::json(500, R"({"message":"down"})"));
        InvitePage page("t", api_for(server));
        QSignalSpy finished(&page, &InvitePage::finished);
        page.load();
        QTRY_VERIFY(page.load_state().ready() && page.available());
        auto& toasts = kit::Toasts::instance();
        // The toast list is one shared object that may already hold entries from elsewhere, so the
        // count is compared with its value before the join.
        const int before = toasts.count();
        page.join();
        QTRY_VERIFY(!page.joining());
        QCOMPARE(toasts.count(), before + 1);
        QCOMPARE(toasts.at(toasts.count() - 1).text, QString::fromStdString(i18n::translate("invite.join_failed")));
        QCOMPARE(toasts.at(toasts.count() - 1).kind, int(kit::Toasts::Kind::Error));
        // A failed join must not send finished, and the invitation stays loaded and available so
        // that the user can press the button again.
        QCOMPARE(finished.count(), 0);
        QVERIFY(page.load_state().ready() && page.available());
    }

    void suggested_addresses() {
        struct Case {
            const char* name;
            const char* slug;
        };
        // Letters are lowered and Cyrillic is transliterated: "щ" gives "sch", "ё" gives "e" and
        // "ъ" gives nothing. A run of other characters becomes one hyphen, with none at either
        // end, so "R&D + QA" becomes "r-d-qa". A name with nothing usable gives an empty address,
        // as does "ѐ", a letter distinct from "ё" that has no transliteration.
        const Case cases[] = {{"Мой Проект 2", "moy-proekt-2"}, {"Ёлка", "elka"},          {"Съезд", "sezd"},
                              {"Щука", "schuka"},             {"  Hello,   World!  ", "hello-world"}, {"R&D + QA", "r-d-qa"},
                              {"!!! ???", ""},                 {"ж", "zh"},             {"ѐ", ""}};
        for (const auto& c : cases) QCOMPARE(project_create::slug_from_name(c.name), std::string(c.slug));
        const std::string long_name(100, 'a');
        QCOMPARE(project_create::slug_from_name(long_name), std::string(64, 'a'));
        // The 64th character would be a separator: cut to 63.
        const std::string edge = std::string(63, 'b') + " c";
        QCOMPARE(project_create::slug_from_name(edge), std::string(63, 'b'));
    }

    void the_form() {
        HttpServer server;
        // The 100 ms delay leaves the first submit unanswered while the second is called.
        server.enqueue(Reply::json(422, R"({"message":"Invalid","errors":{"slug":["The address is taken."]}})").after(100ms));
        // Only one 500 is queued before the success. If the client repeated a failed creation by
        // itself, it would take the 201 and the error expected below would never show.
        server.enqueue(Reply::json(500, "{}"));
        server.enqueue(Reply::json(201, R"({"project":{"id":"9","slug":"made","name":"M","public_link":false,"is_member":true,"is_owner":true,"can_manage":true,"can_delete":true,"disable_tests":false}})"));
        project_create::ProjectCreate form(api_for(server));
        QSignalSpy created(&form, &project_create::ProjectCreate::created);
        form.set_name(QStringLiteral("a"));
        QVERIFY(!form.can_submit());  // a one-letter address
        form.set_name(QStringLiteral("ж"));
        // The limit applies to the address, not the name: "ж" is also a single letter, but its
        // address is "zh".
        QVERIFY(form.can_submit());
        form.set_name(QStringLiteral("Alpha"));
        form.edit_slug(QStringLiteral(" al "));
        form.set_name(QStringLiteral("Beta"));
        QCOMPARE(form.slug(), QStringLiteral(" al "));  // the user's own address stays
        form.choose_color(QStringLiteral("#D73A69"));
        form.submit();
        form.submit();  // under way: nothing more
        QTRY_COMPARE(form.error(), QStringLiteral("The address is taken."));
        QCOMPARE(server.request_count(), 1);
        // The body is compared byte for byte, so the order of the keys matters too. The address is
        // sent trimmed, "al", although the field still shows the spaces the user typed.
        QCOMPARE(server.request(0).body, QByteArray(R"({"slug":"al","name":"Beta","color":"#D73A69"})"));
        // An event from the address field clears the server's complaint without waiting for the
        // next submit.
        form.slug_event();
        QVERIFY(form.error().isEmpty());
        form.submit();
        // This reply has no message of its own, so the form falls back to its general text. It
        // also stays ready for another submit without any edit.
        QTRY_COMPARE(form.error(), QStringLiteral("Could not create the project"));
        form.submit();
        QTRY_COMPARE(created.count(), 1);
        // The signal carries the slug from the server's reply, not the "al" that was sent.
        QCOMPARE(created[0][0].toString(), QStringLiteral("made"));
        QVERIFY(form.dark_check(QStringLiteral("#E8DEF8")));
        QVERIFY(!form.dark_check(QStringLiteral("#1C1B1F")));
    }

    // The palette is the kit's, the blue chosen at first; a choice changes the chosen mark of
    // the two rows concerned and nothing else.
    void the_swatches_mark_the_chosen_colour() {
        // No client is needed because nothing is submitted here.
        project_create::ProjectCreate form(nullptr);
        // This is a reference to the form's own records, so the last check of the test sees the
        // new choice without asking again.
        const auto& rows = form.swatch_records();
        QCOMPARE(rows.size(), kit::swatch_palette.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].id, std::string(kit::swatch_palette[i]));
            QCOMPARE(rows[i].chosen, rows[i].id == "#3984FF");
        }
        QVERIFY(rows[0].dark_check);    // #E8DEF8, a light fill
        QVERIFY(!rows[11].dark_check);  // #1C1B1F
        QCOMPARE(form.color(), QStringLiteral("#3984FF"));

        QAbstractItemModel* model = form.swatches();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        form.choose_color(QStringLiteral("#D73A69"));
        // A reset would make a view rebuild all its rows and would hide which of them changed.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 2);
        // Role numbers are private to the model, so the number is looked up by its name.
        const int chosen_role = model->roleNames().key("chosen");
        std::set<int> rows_changed;
        for (const auto& signal : changed) {
            // The third argument of dataChanged is the list of changed roles. An empty list would
            // mean that every role may have changed, so exactly one role is required.
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{chosen_role});
            rows_changed.insert(signal.at(0).toModelIndex().row());
        }
        // Row 2 is the blue that loses the mark and row 8 the newly chosen colour. A set is used
        // because the order of the two signals does not matter.
        QCOMPARE(rows_changed, (std::set<int>{2, 8}));
        QVERIFY(rows[8].chosen && !rows[2].chosen);
    }
};

// This supplies main() and the application object whose event loop the waiting macros run. The
// .moc include after it is needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(InviteAndCreateTest)
#include "invite_and_create_test.moc"
