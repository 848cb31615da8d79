// The attributes page against the scripted server: the load of the project and its attributes
// (both asked at once, kept only together, one report with the project's error first), saved
// attributes entering the list, the optimistic deletion with its failure toast and reload, and
// the page in a window (skeletons, rows, the manage buttons, the confirmation, the dialog).
#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

#include "appearance.h"
#include "kit/dialog_slot.h"
#include "kit/layers.h"
#include "project_pages/attributes.h"
#include "project_pages/history.h"
#include "project_pages/nav_items.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using nlohmann::json;
using project_pages::AttributesPage;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// The answers are keyed by these exact strings, so each must equal the request path the client
// builds from its base, the server's origin plus "/api/v1".
const QByteArray project_path = "/api/v1/p/atlas";
const QByteArray types_path = "/api/v1/p/atlas/task_types";

// Only the attributes_manage ability follows the argument; is_owner and can_manage stay false. A
// page whose can_manage() is true with this answer can only have taken it from the ability.
QByteArray project_answer(bool manage) {
    return QByteArray::fromStdString(
        json{{"project",
              {{"id", "p1"}, {"slug", "atlas"}, {"name", "Atlas"}, {"public_link", false}, {"is_member", true},
               {"is_owner", false}, {"can_manage", false}, {"can_delete", false}, {"disable_tests", false},
               {"abilities", {{"attributes_manage", manage}}}}}}
            .dump());
}

// With no description the key is left out altogether instead of being sent as null or "". The page
// test relies on this to tell a row with a description from one without.
json type(const std::string& id, const std::string& name, const char* description = nullptr) {
    json t{{"id", id}, {"name", name}, {"color", "#D3E3FD"}, {"text_color", "#041E49"}};
    if (description) t["description"] = description;
    return t;
}

// The service's list is an object with the array under "task_types", so an empty list is still a
// non-empty body: {"task_types":[]}.
QByteArray types_answer(const json& types) { return QByteArray::fromStdString(json{{"task_types", types}}.dump()); }

// The same record as an SDK value, for tests that hand data to the page without a server. Its two
// colours are fixed, so records made here differ only in id and name.
sdk::TaskType task_type(const std::string& id, const std::string& name) {
    return sdk::TaskType{.id = id, .name = name, .description = std::nullopt, .color = "#E8DEF8", .text_color = "#1D192B"};
}

// Joins the ids in list order, for example "t1,t2". A page with no list gives "-" while a loaded
// but empty list gives "", so a comparison tells the two apart.
std::string ids(const AttributesPage& page) {
    std::string out;
    if (!page.task_types()) return "-";
    for (const auto& t : *page.task_types()) out += (out.empty() ? "" : ",") + t.id;
    return out;
}

using test_support::toast_texts;

using test_support::clear_toasts;

// Answers by path, whatever order the requests come in.
struct Answers {
    // Taken by set() and by the server's handler around its lookup, so a test can swap an answer
    // while requests are being served.
    std::mutex lock;
    std::map<QByteArray, Reply> by_path;
    // Replaces whatever was set for the path and counts for requests looked up afterwards. The key
    // holds no method: a GET and a POST to the same path get the same reply.
    void set(const QByteArray& path, Reply reply) {
        std::lock_guard guard(lock);
        by_path[path] = std::move(reply);
    }
};

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every row
// starts with its own server, answers and client. Functions ending in _data supply the rows for
// the function of the same name.
class AttributesPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Shared with the server's handler, which holds its own reference, so the map stays alive as
    // long as the handler does.
    std::shared_ptr<Answers> answers;
    std::shared_ptr<sdk::ApiClient> api;
    // Declared before the window, and therefore destroyed after it: the window's QML objects must
    // not outlive the engine that made them.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    // Null when no item has the name. Callers that use the result directly first wait for the item
    // or know that it exists.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // A missing item and a hidden one both count as not shown, so a negative check holds whether
    // the view hides the item or never creates it.
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // Waits for a frame first so that the item has its final place, then presses its centre in
    // window coordinates. An item 100 wide and 32 high whose corner is at (10, 20) is pressed at
    // (60, 36).
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Whether the window's dialog slot shows the dialog of this name.
    bool dialog_named(const QString& name) {
        // A dialog already in the slot but not yet "opened" gives false, so waiting on this
        // function also waits for the dialog to finish opening.
        QObject* dialog = kit::DialogSlot::instance().shown(window.get());
        return dialog && dialog->objectName() == name && dialog->property("opened").toBool();
    }
    // The server is new for each row, so the count covers the whole row, including the load made
    // by the page's constructor.
    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }

    // Puts the page's view into an active 900 by 600 window. The page is only lent to the QML, so
    // a test with a page on its stack must reset the window before that page is destroyed.
    void show_page(AttributesPage* page) {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // The page goes in as an initial property because the root declares attributes_page as
        // required; the key in the map must match that name.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 900, 600, R"(
    id: window
    required property AttributesPage attributes_page
    Kit.WindowRoot { anchors.fill: parent; AttributesPageView { anchors.fill: parent; page: window.attributes_page } })",
                                           {{QStringLiteral("attributes_page"), QVariant::fromValue(page)}});
        QVERIFY(window);
        // Without this the page has no window, and a refused deletion then neither shows a toast
        // nor reloads, as the deletion test checks.
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        // Key events and active focus, which the dialog steps use, need the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    void init() {
        server = std::make_unique<HttpServer>();
        answers = std::make_shared<Answers>();
        // The handler captures the shared answers and not the test object. A path with no answer
        // gets a 404, so a request the test did not plan for fails visibly instead of hanging.
        server->set_handler([answers = answers](const test_support::RecordedRequest& request) {
            std::lock_guard guard(answers->lock);
            const auto found = answers->by_path.find(request.path);
            return found == answers->by_path.end() ? Reply::json(404, R"({"message":"No such path."})") : found->second;
        });
        // The port is known only once the server exists, so the client is made after it, with the
        // version prefix that the answer paths carry.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        // Toasts are not owned by a page or window of this class, so those left by an earlier row
        // would otherwise show up in this row's toast_texts().
        clear_toasts();
    }

    // Runs after a failed row too, where the test returned before its own clean-up. The window
    // goes before the engine it was made with.
    void cleanup() {
        window.reset();
        engine.reset();
        // Objects given to deleteLater() wait for an event loop that may not run between tests;
        // this deletes them now, before the next row begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The rail's entry names the route whose page the shell makes: this page, with its view.
    void the_rail_entry_opens_the_page() {
        answers->set(project_path, Reply::json(200, project_answer(true)));
        answers->set(types_path, Reply::json(200, types_answer(json::array({type("t1", "Bug")}))));
        sdk::Project project;
        project.slug = "atlas";
        // Stays empty if the rail has no "attributes" entry, which the check after the loop
        // reports before the route is used.
        std::optional<shell::ShellRoute> route;
        for (const auto& item : project_pages::nav_items(project))
            if (item.id == "attributes") route = item.route;
        QVERIFY(route);
        // The caller owns the page that open() returns. It is declared before the view's item, so
        // the item, which refers to it, is destroyed first.
        std::unique_ptr<shell::Page> page(project_pages::open(*route, shell::PageContext{}, api));
        auto* attributes = qobject_cast<AttributesPage*>(page.get());
        QVERIFY(attributes);
        QCOMPARE(attributes->slug(), std::string("atlas"));
        QTRY_VERIFY(attributes->load_state().ready());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // Creating the component from the page's own view URL proves that the URL resolves and
        // that the QML accepts this page; no window is needed for that.
        QQmlComponent view(engine.get(), page->view());
        std::unique_ptr<QObject> item(view.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue(attributes)}}));
        QVERIFY2(item, qPrintable(view.errorString()));
    }

    void load_keeps_both_answers_or_neither_data() {
        QTest::addColumn<int>("project_status");
        QTest::addColumn<int>("types_status");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("reported");  // the message of the one report, "" for none
        QTest::newRow("both") << 200 << 200 << true << "";
        QTest::newRow("project fails") << 403 << 200 << false << "project refused";
        QTest::newRow("types fail") << 200 << 500 << false << "types broke";
        QTest::newRow("both fail: the project's error") << 404 << 500 << false << "project refused";
    }

    // The two failure messages differ, so the text in the log shows whose error was reported. When
    // both fail, only "project refused" may appear.
    void load_keeps_both_answers_or_neither() {
        QFETCH(int, project_status);
        QFETCH(int, types_status);
        QFETCH(bool, stored);
        QFETCH(QString, reported);
        answers->set(project_path, project_status == 200 ? Reply::json(200, project_answer(true))
                                                         : Reply::json(project_status, R"({"message":"project refused"})"));
        answers->set(types_path, types_status == 200 ? Reply::json(200, types_answer(json::array({type("t1", "Bug")})))
                                                     : Reply::json(types_status, R"({"message":"types broke"})"));
        // Capturing starts before the page is made because the constructor itself starts the load.
        test_support::StderrCapture errors;
        AttributesPage page(api, "atlas");
        // No event loop has run since the constructor, so no answer can have been handled yet and
        // the state is still the initial loading one.
        QVERIFY(page.load_state().loading());
        QVERIFY(!page.can_manage());  // nothing before the project came
        QTRY_VERIFY(!page.load_state().loading());
        // Leaves time for a second report to be written, so that the check for exactly one means
        // something.
        QTest::qWait(50);
        const std::string lines = errors.text();
        QCOMPARE(page.load_state().ready(), stored);
        // In the "types fail" row the project did answer with 200, yet it must not be kept: the
        // page stores both answers or none.
        QCOMPARE(page.project().has_value(), stored);
        QCOMPARE(page.load_state().failed(), !stored);
        QCOMPARE(page.can_manage(), stored);
        QCOMPARE(int(page.row_records().size()), stored ? 1 : 0);
        if (reported.isEmpty()) {
            QVERIFY2(lines.find("load the project's attributes") == std::string::npos, lines.c_str());
        } else {
            const std::string line = "load the project's attributes: ";
            const auto first = lines.find(line);
            QVERIFY2(first != std::string::npos, lines.c_str());
            // Searching again from one past the first match finds a second report if there is one.
            QVERIFY2(lines.find(line, first + 1) == std::string::npos, lines.c_str());  // once
            QVERIFY2(lines.find(reported.toStdString(), first) != std::string::npos, lines.c_str());
        }
    }

    void both_requests_go_out_together() {
        // The project answers late: the list's request is already out before it does.
        answers->set(project_path, Reply::json(200, project_answer(false)).after(500ms));
        answers->set(types_path, Reply::json(200, types_answer(json::array())));
        AttributesPage page(api, "atlas");
        // The limit is shorter than the project's 500 ms delay. If the list were asked for only
        // after the project's answer, its request could not arrive within 450 ms and this would
        // fail.
        QVERIFY(server->wait_for_requests(2, 450ms));
        QVERIFY(page.load_state().loading());
        QTRY_VERIFY(page.load_state().ready());
        QCOMPARE(count("GET", project_path), 1);
        QCOMPARE(count("GET", types_path), 1);
    }

    void failed_reload_keeps_what_was_shown() {
        answers->set(project_path, Reply::json(200, project_answer(true)));
        answers->set(types_path, Reply::json(200, types_answer(json::array({type("t1", "Bug"), type("t2", "Idea")}))));
        AttributesPage page(api, "atlas");
        QTRY_VERIFY(page.load_state().ready());
        answers->set(types_path, Reply::json(500, "{}"));
        page.load();
        // The count rises when the request reaches the server, not when the page has handled the
        // reply; the wait that follows gives the 500 time to arrive.
        QTRY_COMPARE(count("GET", types_path), 2);
        QTest::qWait(200);
        QCOMPARE(ids(page), std::string("t1,t2"));
        // A failed reload leaves the state ready, not failed, since the earlier data is still
        // there to show.
        QVERIFY(page.load_state().ready());
        QVERIFY(page.can_manage());
    }

    void a_retry_loads_and_only_the_newest_answer_counts() {
        answers->set(project_path, Reply::json(200, project_answer(true)));
        answers->set(types_path, Reply::json(500, "{}"));
        AttributesPage page(api, "atlas");
        QTRY_VERIFY(page.load_state().failed());
        // The retry is loading, not failed, until its answer; that answer comes late, after the
        // answer of a newer load, and is dropped.
        answers->set(types_path, Reply::json(200, types_answer(json::array({type("t1", "Bug")}))).after(400ms));
        page.load();
        QVERIFY(page.load_state().loading());
        // The delayed request must have reached the server before the answer is swapped below;
        // otherwise it could pick up the new, immediate reply and nothing would arrive late.
        QTRY_COMPARE(count("GET", types_path), 2);
        answers->set(types_path, Reply::json(200, types_answer(json::array({type("t1", "Bug"), type("t2", "Idea")}))));
        page.load();
        QTRY_VERIFY(page.load_state().ready());
        QCOMPARE(ids(page), std::string("t1,t2"));
        // Longer than the 400 ms delay, so the older answer has arrived by now. Had it been
        // accepted, the list would have shrunk to "t1".
        QTest::qWait(600);
        QCOMPARE(count("GET", types_path), 3);
        QCOMPARE(ids(page), std::string("t1,t2"));
    }

    void saved_attributes_enter_the_list_data() {
        QTest::addColumn<QStringList>("start");  // "-" alone: never loaded
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("after");
        // A save on a page with no list creates one holding just that attribute, and the page
        // counts as ready from then on.
        QTest::newRow("never loaded") << QStringList{"-"} << "t9" << "t9";
        QTest::newRow("new at the end") << QStringList{"t1", "t2"} << "t9" << "t1,t2,t9";
        QTest::newRow("edited in place") << QStringList{"t1", "t2", "t3"} << "t2" << "t1,t2,t3";
        QTest::newRow("empty list") << QStringList{} << "t1" << "t1";
    }

    void saved_attributes_enter_the_list() {
        QFETCH(QStringList, start);
        QFETCH(QString, saved);
        QFETCH(QString, after);
        AttributesPage page(nullptr, "atlas");  // no client: answers are handed in
        if (start != QStringList{"-"}) {
            std::vector<sdk::TaskType> types;
            for (const auto& id : start) types.push_back(task_type(id.toStdString(), "Old " + id.toStdString()));
            // Hands in the same pair of results a load would deliver, so the list is filled
            // without any request.
            page.apply_load({.project = sdk::Result<sdk::Project>(sdk::Project{}),
                             .task_types = sdk::Result<std::vector<sdk::TaskType>>(std::move(types))});
        }
        // Attached before the save, so that the row insertion or change it causes is checked for
        // correct model signals.
        QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QPointer<AttributesPage> weak(&page);
        // The call takes a guarded pointer rather than the page because a save can finish after
        // its page has been destroyed.
        AttributesPage::on_attribute_saved(weak, task_type(saved.toStdString(), "Saved"));
        QCOMPARE(QString::fromStdString(ids(page)), after);
        QVERIFY(page.load_state().ready());
        const auto& rows = page.row_records();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == saved.toStdString(); });
        QVERIFY(row != rows.end());
        // The starting records are named "Old t1" and so on, so for "edited in place" this proves
        // that the record was replaced and not merely left where it was.
        QCOMPARE(row->name, std::string("Saved"));
        // QColor::name() gives lower-case hex, hence "#e8def8" for the record's "#E8DEF8".
        QCOMPARE(row->color.name(), QStringLiteral("#e8def8"));
        QCOMPARE(row->text_color.name(), QStringLiteral("#1d192b"));
        // A save for a page that is gone is dropped.
        weak.clear();
        // Nothing is left to compare here; the check is that the call returns without touching a
        // page.
        AttributesPage::on_attribute_saved(weak, task_type("t0", "Lost"));
    }

    void deletion_is_optimistic_and_a_failure_reloads_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("windowed");
        QTest::newRow("done") << 204 << true;
        QTest::newRow("refused, in its window") << 403 << true;
        QTest::newRow("refused, no window") << 403 << false;
    }

    void deletion_is_optimistic_and_a_failure_reloads() {
        QFETCH(int, status);
        QFETCH(bool, windowed);
        answers->set(project_path, Reply::json(200, project_answer(true)));
        answers->set(types_path, Reply::json(200, types_answer(json::array({type("t1", "Bug"), type("t2", "Idea"), type("t3", "Epic")}))));
        answers->set(types_path + "/t2", status == 204 ? Reply::empty(204).after(200ms)
                                                       : Reply::json(status, R"({"message":"No."})").after(200ms));
        // Never shown; it only gives the page a window to belong to. Declared before the page, it
        // is destroyed after it.
        QQuickWindow plain;
        AttributesPage page(api, "atlas");
        if (windowed) page.set_window(&plain);
        QTRY_VERIFY(page.load_state().ready());
        // Follows the removal and, in the refused row with a window, the reload that brings the
        // row back.
        QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        test_support::StderrCapture errors;
        page.delete_(QStringLiteral("t2"));
        // Checked before any event loop turn, while the server's reply is still at least 200 ms
        // away, so the removal cannot depend on the answer.
        QCOMPARE(ids(page), std::string("t1,t3"));  // out at once
        QTRY_COMPARE(count("DELETE", types_path + "/t2"), 1);
        // Covers the 200 ms reply and the reload that may follow it, so the counts and ids below
        // are final.
        QTest::qWait(600);
        const std::string lines = errors.text();
        const bool refused = status != 204;
        // The failure is logged with or without a window; only the toast and the reload depend on
        // the window.
        QCOMPARE(lines.find("delete an attribute: ") != std::string::npos, refused);
        QCOMPARE(toast_texts(), refused && windowed ? QStringList{"Could not delete the attribute"} : QStringList{});
        // The reload brings the attribute back in the service's order.
        QCOMPARE(count("GET", types_path), refused && windowed ? 2 : 1);
        // Refused without a window, the list stays "t1,t3" because no reload corrects it.
        QCOMPARE(ids(page), refused && windowed ? std::string("t1,t2,t3") : std::string("t1,t3"));
    }

    void page_in_a_window() {
        // The long delay keeps the page loading while the skeletons are checked. It stays under
        // the five seconds that QTRY_VERIFY waits by default for the first row.
        answers->set(project_path, Reply::json(200, project_answer(true)).after(2500ms));
        answers->set(types_path, Reply::json(200, types_answer(json::array(
                                                      {type("t1", "Bug", "Something does not work"), type("t2", "Feature"),
                                                       type("t3", std::string(120, 'L'), "A very long name")}))));
        AttributesPage page(api, "atlas");
        show_page(&page);
        // Before the answers: four 44-high skeletons and no add button.
        QTRY_VERIFY(shown("attributes-loading"));
        for (int i = 0; i < 4; ++i) QCOMPARE(find(QStringLiteral("attributes-skeleton-%1").arg(i))->height(), 44.0);
        QVERIFY(!find("attributes-skeleton-4"));
        QVERIFY(!shown("attribute-add"));

        QTRY_VERIFY(shown("attribute-row-t1"));
        QVERIFY(shown("attribute-add"));
        QCOMPARE(find("attribute-add")->height(), 32.0);
        QCOMPARE(find("attribute-name-t1")->property("text").toString(), QStringLiteral("Bug"));
        QVERIFY(shown("attribute-description-t1"));
        QVERIFY(!shown("attribute-description-t2"));
        QVERIFY(shown("edit-attribute-t2"));
        QVERIFY(shown("delete-attribute-t2"));
        // The long name ends in an ellipsis inside its row.
        auto* long_name = find("attribute-name-t3");
        QVERIFY(long_name->property("truncated").toBool());
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("attributes-page")));

        // Delete: the confirmation names the attribute; Cancel sends nothing.
        answers->set(types_path + "/t1", Reply::empty(204));
        click("delete-attribute-t1");
        QTRY_VERIFY(shown("confirm-ok"));
        QCOMPARE(find("dialog-title")->property("text").toString(), QStringLiteral("Delete the attribute «Bug»?"));
        // The confirm button can be visible while the dialog is still opening, so the picture is
        // taken only after this wait.
        QTRY_VERIFY(dialog_named("confirm-dialog"));  // its entrance over
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("attributes-delete-confirm")));
        click("confirm-cancel");
        // The slot must be empty again before the second delete click, so that the click reaches
        // the row and the next dialog is a new one.
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        QCOMPARE(count("DELETE", types_path + "/t1"), 0);
        click("delete-attribute-t1");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        QTRY_VERIFY(!shown("attribute-row-t1"));
        // The row leaves before the service answers, so its disappearance does not prove that the
        // request was sent; this waits for it.
        QTRY_COMPARE(count("DELETE", types_path + "/t1"), 1);
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));

        // Edit: the dialog holds the attribute; its save replaces the row in place.
        answers->set(types_path + "/t2", Reply::json(200, QByteArray::fromStdString(json{{"task_type", type("t2", "Feature request")}}.dump())));
        click("edit-attribute-t2");
        QTRY_VERIFY(dialog_named("attribute-dialog"));
        QCOMPARE(find("attribute-name")->property("text").toString(), QStringLiteral("Feature"));
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("attributes-edit-dialog")));
        find("attribute-name")->forceActiveFocus();
        // Moves the cursor behind the existing text, so typing " request" turns "Feature" into
        // "Feature request" wherever the cursor was.
        QTest::keyClick(window.get(), Qt::Key_End);
        test_support::type_text(window.get(), QStringLiteral(" request"));
        click("attribute-create");
        QTRY_COMPARE(QString::fromStdString(ids(page)), QStringLiteral("t2,t3"));
        // The ids were already "t2,t3" before the save, so it is the changed name that shows the
        // service's answer has been taken in.
        QTRY_COMPARE(find("attribute-name-t2")->property("text").toString(), QStringLiteral("Feature request"));
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        // The last request is the save itself: the row came from its answer, with no reload after
        // it. The body proves that the typed name was sent, which the scripted reply alone would
        // not.
        QVERIFY(server->requests().back().body.contains(R"("name":"Feature request")"));

        // New: appended at the end.
        answers->set(types_path, Reply::json(201, QByteArray::fromStdString(json{{"task_type", type("t4", "Chore")}}.dump())));
        click("attribute-add");
        QTRY_VERIFY(dialog_named("attribute-dialog"));
        // Unlike the edit step, focus is not forced here: the dialog must put it in the name field
        // by itself before the text is typed.
        QTRY_VERIFY(find("attribute-name")->hasActiveFocus());
        test_support::type_text(window.get(), QStringLiteral("Chore"));
        click("attribute-create");
        // The id "t4" exists only in the service's reply, so the new entry was built from that
        // reply and not from the typed text.
        QTRY_COMPARE(QString::fromStdString(ids(page)), QStringLiteral("t2,t3,t4"));
        QTRY_VERIFY(shown("attribute-row-t4"));
        window.reset();  // before the page goes
    }

    // An empty byte array stands for a failing list and cannot be confused with the "empty,
    // managing" row, whose body is {"task_types":[]}.
    void page_states_in_a_window_data() {
        QTest::addColumn<bool>("manage");
        QTest::addColumn<QByteArray>("types");  // "" : the list fails
        QTest::newRow("read only") << false << types_answer(json::array({type("t1", "Bug", "Something")}));
        QTest::newRow("empty, managing") << true << types_answer(json::array());
        QTest::newRow("failed") << true << QByteArray();
    }

    void page_states_in_a_window() {
        QFETCH(bool, manage);
        QFETCH(QByteArray, types);
        answers->set(project_path, Reply::json(200, project_answer(manage)));
        answers->set(types_path, types.isEmpty() ? Reply::json(500, "{}") : Reply::json(200, types));
        AttributesPage page(api, "atlas");
        show_page(&page);
        QTRY_VERIFY(!page.load_state().loading());
        QVERIFY(test_support::wait_for_frame(window.get()));
        // The add button needs both the ability and a loaded list: hidden for "read only", shown
        // for "empty, managing", hidden for "failed" even though the project allows managing.
        QCOMPARE(shown("attribute-add"), manage && !types.isEmpty());
        if (types.isEmpty()) {
            QTRY_VERIFY(shown("attributes-failed"));
            QCOMPARE(find("attributes-failed")->property("text").toString(), QStringLiteral("Could not load the data"));
        } else if (page.row_records().empty()) {
            QTRY_VERIFY(shown("attributes-empty"));
            QCOMPARE(find("attributes-empty")->property("text").toString(), QStringLiteral("No attributes yet"));
        } else {
            QTRY_VERIFY(shown("attribute-row-t1"));
            QVERIFY(!shown("edit-attribute-t1"));
            QVERIFY(!shown("delete-attribute-t1"));
        }
        // Turns the row's name into a picture name by replacing each run of characters other than
        // a to z with one dash: "empty, managing" becomes "attributes-empty-managing".
        const QString name = QStringLiteral("attributes-") + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "-");
        QVERIFY(test_support::shoot_themes(window.get(), name));
        window.reset();  // before the page goes
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(AttributesPageTest)
#include "attributes_test.moc"
