// The applications section against a scripted server: labels of states and permissions (the key
// itself when a locale lacks one), the list kept or replaced by each load, revokes with their
// reload whatever the answer, the failure's toast, a revoke outliving the section; then the
// section in a window with its confirmation.
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <mutex>

#include "appearance.h"
#include "i18n.h"
#include "i18n_qml.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "settings/applications_section.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using json = sdk::Json;
using settings::ApplicationRow;
using settings::ApplicationsSection;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
using test_support::toast_texts;

namespace {

// Status and availability are separate fields of the record, and the tests set them independently;
// the section draws a label for each.
json app(const std::string& id, const std::string& name, json scopes, const std::string& status, bool available) {
    return {{"id", id}, {"name", name}, {"scopes", std::move(scopes)}, {"status", status}, {"available", available}};
}

// Puts the records under "installations", the envelope of the list answer. An empty array is a
// valid list, not a failure.
Reply list_of(json installations) {
    return Reply::json(200, QByteArray::fromStdString(json{{"installations", std::move(installations)}}.dump()));
}

// Two contrasting records: an available one with two permissions and a revoked one with none. The
// window test also takes element 0 alone as the list left after i-2 is revoked.
json two_apps() {
    return json::array({app("i-1", "Deploy bot", {"tasks:read", "comments:write"}, "active", true),
                        app("i-2", "Old tracker", json::array(), "revoked", false)});
}

}  // namespace

// Every test makes its own section, because a section loads as soon as it is constructed. The
// pattern is therefore to queue the answers first, then construct or act, then wait for the state
// with a QTRY macro.
class ApplicationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // Answers by method, taken in order; the handler runs on the server's thread.
    std::mutex lock;
    // Both queues are guarded by `lock`, as the tests add to them while the handler takes from
    // them.
    std::deque<Reply> gets, deletes;

    // Must be called before whatever causes the request: a GET that finds the queue empty is
    // answered with 404 and does not wait for a later entry.
    void answer_get(Reply reply) {
        std::lock_guard guard(lock);
        gets.push_back(std::move(reply));
    }
    void answer_delete(Reply reply) {
        std::lock_guard guard(lock);
        deletes.push_back(std::move(reply));
    }
    // Filters by method alone. The tests take the path from the entry they want, so .at(0) is the
    // earliest request of that method in this test.
    std::vector<RecordedRequest> sent(const QByteArray& method) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.method == method) out.push_back(r);
        return out;
    }
    static QStringList names(const ApplicationsSection& section) {
        QStringList out;
        for (const auto& row : section.application_rows()) out << QString::fromStdString(row.name);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    // Answers a previous test left unused are dropped, and a new server starts with no recorded
    // requests, so the counts from sent() start at zero.
    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        gets.clear();
        deletes.clear();
        server->set_handler([this](const RecordedRequest& request) {
            std::lock_guard guard(lock);
            // Anything other than a DELETE draws from `gets`, and the path plays no part in the
            // choice. A wrong path would still be answered, so the tests compare it themselves.
            auto& queue = request.method == "DELETE" ? deletes : gets;
            // An unexpected extra request gets an error answer, so a reload that nobody scripted
            // appears as a failed load.
            if (queue.empty()) return Reply::json(404, R"({"message":"Not scripted."})");
            Reply reply = queue.front();
            queue.pop_front();
            return reply;
        });
        test_support::clear_toasts();
    }

    // The locale is restored here as well, because a test that fails while Russian is set returns
    // before its own last lines. Pending deleteLater() calls are carried out before the next test
    // begins.
    void cleanup() {
        i18n::set_current_locale("en");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void labels_of_states_and_permissions() {
        // The last three rows have no translation and must give the key itself, in either
        // language. An empty status gives the bare prefix with its final dot.
        const struct {
            const char* locale;
            std::string status;
            QString label;
        } states[] = {
            {"en", "active", "Active"},
            {"en", "revoked", "Revoked"},
            {"en", "suspended", "Suspended"},
            {"ru", "revoked", "Отозвана"},
            {"en", "paused", "project_applications.status.paused"},
            {"ru", "paused", "project_applications.status.paused"},
            {"en", "", "project_applications.status."},
        };
        for (const auto& c : states) {
            i18n::set_current_locale(c.locale);
            QCOMPARE(settings::project_applications::status_label(c.status), c.label);
        }

        // The line keeps the order of the permissions as given and joins the labels with a middle
        // dot. A permission without a translation shows its key in its own place, and no
        // permissions give an empty line.
        const struct {
            const char* locale;
            std::vector<std::string> scopes;
            QString line;
        } scopes[] = {
            {"en", {"tasks:read", "comments:write"}, "Read tasks \u00b7 Publish comments"},
            {"en", {"comments:write", "tasks:read"}, "Publish comments \u00b7 Read tasks"},
            {"en", {}, ""},
            {"en", {"events:read"}, "Read events"},
            {"ru", {"attachments:write", "events:read"}, "Прикреплять файлы \u00b7 Читать события"},
            {"en", {"tasks:write", "tasks:read"}, "project_applications.scopes.tasks:write \u00b7 Read tasks"},
            // Repeats are shown as sent.
            {"en", {"tasks:read", "tasks:read"}, "Read tasks \u00b7 Read tasks"},
        };
        for (const auto& c : scopes) {
            i18n::set_current_locale(c.locale);
            QCOMPARE(settings::project_applications::scopes_line(c.scopes), c.line);
        }
        i18n::set_current_locale("en");
        QCOMPARE(settings::project_applications::scope_labels({"tasks:read", "x"}),
                 (QStringList{"Read tasks", "project_applications.scopes.x"}));
    }

    void loads_show_every_row_in_order_and_keep_a_list_on_failure() {
        test_support::StderrCapture quiet;
        // Queued before the constructor, which starts the first load itself; the line after it can
        // therefore already expect the loading state.
        answer_get(list_of(two_apps()).after(100ms));
        ApplicationsSection section(api, "a/b");
        QVERIFY(section.load_state().loading());
        QTRY_VERIFY(section.load_state().ready());
        // The slash in the project's name has to be sent as %2F; sent plainly it would split the
        // name into two path segments.
        QCOMPARE(sent("GET").at(0).path, QByteArray("/api/v1/p/a%2Fb/applications"));
        QCOMPARE(names(section), (QStringList{"Deploy bot", "Old tracker"}));
        const auto& rows = section.application_rows();
        // Compares the whole row, so the texts are covered together: "active" becomes "Active",
        // `available` becomes "Access enabled", and the two permissions become one line.
        QCOMPARE(rows[0], (ApplicationRow{.id = "i-1", .name = "Deploy bot", .status = "Active", .available = true,
                                          .availability = "Access enabled",
                                          .scopes = "Read tasks \u00b7 Publish comments"}));
        QCOMPARE(rows[1], (ApplicationRow{.id = "i-2", .name = "Old tracker", .status = "Revoked", .available = false,
                                          .availability = "Access disabled", .scopes = ""}));

        // A failed reload leaves the list; a good one replaces it whole.
        answer_get(Reply::json(500, R"({"message":"Down."})"));
        // Made after the first load has finished, so it counts only the reload's signal. Ready
        // state and two rows were true before the reload too, so this signal is what tells the
        // test that the failed answer has been handled.
        QSignalSpy changes(&section, &ApplicationsSection::changed);
        section.load();
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(section.load_state().ready());
        QCOMPARE(section.count(), 2);
        answer_get(list_of(json::array({app("i-3", "New", {"events:read"}, "suspended", true)})));
        section.load();
        // One name, not three: rows of the earlier list do not remain beside the new ones.
        QTRY_COMPARE(names(section), QStringList{"New"});
        QCOMPARE(section.application_rows()[0].status, QString("Suspended"));

        // The labels follow the language.
        i18n::set_current_locale("ru");
        // The texts are compared right after this call, without waiting and without another answer
        // scripted, so they have to come from the data already loaded.
        i18n::I18n::instance()->notify_changed();
        QCOMPARE(section.application_rows()[0].availability, QString("Доступ включён"));
        QCOMPARE(section.application_rows()[0].scopes, QString("Читать события"));
    }

    // Differs from a failed reload: with no earlier list to keep, the section itself becomes
    // failed. The 403 is told apart as Forbidden, and the failure goes to stderr, not to a toast.
    void a_first_load_that_fails_leaves_the_section_failed() {
        test_support::StderrCapture quiet;
        answer_get(Reply::json(403, R"({"message":"Owners only."})"));
        ApplicationsSection section(api, "acme");
        QTRY_VERIFY(section.load_state().failed());
        QCOMPARE(section.load_state().failure, kit::LoadState::Failure::Forbidden);
        QVERIFY(toast_texts().isEmpty());
        QVERIFY(quiet.text().find("load the project's applications: ") != std::string::npos);
        // An empty list is a list.
        answer_get(list_of(json::array()));
        section.load();
        QVERIFY(section.load_state().loading());  // the retry is no longer failed
        QTRY_VERIFY(section.load_state().ready());
        QCOMPARE(section.count(), 0);
    }

    // Each round queues two answers, one for the DELETE and one for the list that the section asks
    // for on its own afterwards.
    void a_revoke_reloads_whatever_the_answer() {
        test_support::StderrCapture quiet;
        answer_get(list_of(two_apps()));
        ApplicationsSection section(api, "acme");
        QTRY_VERIFY(section.load_state().ready());

        // Accepted: DELETE without a body, then the list again; no toast.
        answer_delete(Reply::empty(204));
        answer_get(list_of(json::array({app("i-2", "Old tracker", json::array(), "revoked", false)})));
        section.revoke("i-1");
        QTRY_COMPARE(names(section), QStringList{"Old tracker"});
        const auto removed = sent("DELETE").at(0);
        QCOMPARE(removed.path, QByteArray("/api/v1/p/acme/applications/i-1"));
        QVERIFY(removed.body.isEmpty());
        // One request from the constructor and one after the revoke.
        QCOMPARE(sent("GET").size(), size_t(2));
        QVERIFY(toast_texts().isEmpty());

        // Refused: the error's own text, then the list again all the same.
        answer_delete(Reply::json(403, R"({"message":"Only the owner may revoke."})"));
        // The same installation comes back as "active" although it was "revoked" before, so the
        // changed label proves that the list was really read again after the refusal.
        answer_get(list_of(json::array({app("i-2", "Old tracker", json::array(), "active", true)})));
        section.revoke("i-2");
        QTRY_COMPARE(toast_texts().size(), 1);
        // Only the beginning is compared: the status with its reason, then the server's message.
        // What may follow is left open.
        QVERIFY2(toast_texts()[0].startsWith("403 Forbidden: Only the owner may revoke."), qPrintable(toast_texts()[0]));
        QTRY_COMPARE(sent("GET").size(), size_t(3));
        QTRY_COMPARE(section.application_rows().at(0).status, QString("Active"));
        QVERIFY(quiet.text().find("revoke an application: ") != std::string::npos);
    }

    // Destroys the section between its DELETE and the answer, so the reply arrives with no section
    // left to report to.
    void a_revoke_outlives_its_section_quietly() {
        answer_get(list_of(two_apps()));
        auto section = std::make_unique<ApplicationsSection>(api, "acme");
        QTRY_VERIFY(section->load_state().ready());
        answer_delete(Reply::json(500, R"({"message":"Late."})").after(300ms));
        section->revoke("i-1");
        // Waits until the server has the request; the section is then destroyed during the 300 ms
        // in which the answer is still pending.
        QTRY_COMPARE(sent("DELETE").size(), size_t(1));
        section.reset();
        // The answer comes, and nothing follows it: no toast, no reload.
        QTest::qWait(600);
        QVERIFY(toast_texts().isEmpty());
        QCOMPARE(sent("GET").size(), size_t(1));
    }

    void the_section_in_a_window() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // The one second delay keeps the list away while the placeholder is checked below.
        answer_get(list_of(json::array()).after(1s));
        // Declared before the window, because the view holds a plain pointer to it: locals are
        // destroyed in reverse order, so the window goes first, then the section, then the engine.
        auto section = std::make_unique<ApplicationsSection>(api, "acme");
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 760, 520, R"(
    id: window
    required property ApplicationsSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            ApplicationsSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        // Gives null for an item that is not in the tree, so the lines below that read a property
        // directly first need the item to be present.
        const auto find = [&](const QString& name) { return test_support::find_item(window->contentItem(), name); };
        const auto shown = [&](const QString& name) {
            auto* item = find(name);
            return item && item->isVisible();
        };
        // The heading always; the placeholder until the list.
        QVERIFY(shown("applications-section-title"));
        QVERIFY(shown("applications-loading"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // As a lambda, its failed checks return from the lambda only; the test is marked as failed
        // but goes on with its next line.
        const auto click = [&](const QString& name) {
            QVERIFY(test_support::wait_for_frame(window.get()));
            auto* item = find(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        // The empty text in the muted colour.
        QTRY_VERIFY(shown("applications-empty"));
        QVERIFY(!shown("applications-loading"));
        QCOMPARE(find("applications-empty")->property("text").toString(), QString("No applications installed."));
        QCOMPARE(find("applications-empty")->property("muted").toBool(), true);

        answer_get(list_of(two_apps()));
        section->load();
        // The revoke button is expected for i-2 as well, although its status is already "Revoked".
        QTRY_VERIFY(shown("revoke-i-2"));
        QVERIFY(shown("revoke-i-1"));
        QVERIFY(!shown("applications-empty"));
        QCOMPARE(find("application-status-i-2")->property("text").toString(), QString("Revoked"));
        QCOMPARE(find("application-availability-i-2")->property("text").toString(), QString("Access disabled"));
        QCOMPARE(find("application-scopes-i-1")->property("text").toString(), QString("Read tasks · Publish comments"));
        // Available: the green accent; not: the muted text colour.
        const auto colour = [&](const QString& name) { return find(name)->property("color").value<QColor>().rgba(); };
        // Read from the palette and not written out here, so a changed shade does not break the
        // test.
        const QRgb green = appearance::palette(false)[3].rgba();
        QCOMPARE(colour("application-status-i-1"), green);
        QCOMPARE(colour("application-availability-i-1"), green);
        QVERIFY(colour("application-status-i-2") != green);
        // The permissions line of i-2 is empty, but its item still has a colour, which serves as
        // the reference for muted text.
        QCOMPARE(colour("application-availability-i-2"), colour("application-scopes-i-2"));
        QVERIFY(test_support::shoot_themes(window.get(), "settings-applications"));

        // Cancel sends nothing.
        click("revoke-i-2");
        QTRY_VERIFY(shown("confirm-body"));
        QCOMPARE(find("dialog-title")->property("text").toString(), QString("Revoke installation"));
        QCOMPARE(find("confirm-body")->property("text").toString(),
                 QString("All tokens for this installation will stop working immediately. A new installation requires "
                         "your consent."));
        // The dialog fully faded in.
        QTRY_COMPARE(find("dialog-panel")->parentItem()->opacity(), 1.0);
        QVERIFY(test_support::shoot_themes(window.get(), "settings-applications-confirm"));
        click("confirm-cancel");
        QTRY_VERIFY(!shown("confirm-ok"));
        QVERIFY(sent("DELETE").empty());

        // Confirm: the dialog closes at once; the DELETE names the row's installation; the list
        // comes again.
        answer_delete(Reply::empty(204).after(500ms));
        answer_get(list_of(json::array({two_apps()[0]})));
        click("revoke-i-2");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        QTRY_VERIFY(!shown("confirm-ok"));
        QVERIFY(shown("revoke-i-2"));  // until the reload's answer
        // The row leaves with the new list, which holds i-1 alone, and not with the confirmation.
        QTRY_VERIFY(!find("revoke-i-2"));
        QCOMPARE(sent("DELETE").at(0).path, QByteArray("/api/v1/p/acme/applications/i-2"));
        QVERIFY(shown("revoke-i-1"));

        // Confirming after the section has gone: the dialog closes, nothing is sent.
        {
            test_support::StderrCapture quiet;
            // Its load is left unscripted: it fails, if it gets there at all.
            auto gone = std::make_unique<ApplicationsSection>(api, "acme");
            // Called directly, since the window still shows the other section and has no row for
            // i-9. The dialog is parented to the window's content, so it remains open when `gone`
            // is destroyed.
            gone->confirm_revoke(window->contentItem(), "i-9");
            QTRY_VERIFY(shown("confirm-ok"));
            gone.reset();
            click("confirm-ok");
            QTRY_VERIFY(!shown("confirm-ok"));
            QTest::qWait(200);
            // The one DELETE is the confirmed revoke of i-2 from before; i-9 must add none.
            QCOMPARE(sent("DELETE").size(), size_t(1));
        }

        // A failed first load: the error text, no rows.
        {
            test_support::StderrCapture quiet;
            answer_get(Reply::json(500, "{}"));
            auto failing = std::make_unique<ApplicationsSection>(api, "acme");
            // Swapping the window's property rebinds the same view to another section, which
            // spares a second window.
            window->setProperty("section", QVariant::fromValue(failing.get()));
            QTRY_VERIFY(shown("applications-error"));
            QCOMPARE(find("applications-error")->property("text").toString(), QString("Could not load the data"));
            QVERIFY(!shown("applications-list"));
            // Put back before the block ends: `failing` is destroyed there, and the view would
            // otherwise keep pointing at it.
            window->setProperty("section", QVariant::fromValue(section.get()));
        }
    }
};

QTEST_MAIN(ApplicationsTest)
#include "applications_test.moc"
