// The history page in a window against the scripted server, found by objectName: placeholders,
// the error and empty texts, filter labels and ticks, "history-more", the keys and the pictures.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "project_pages/history.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using project_pages::HistoryPage;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// A page of `count` changes by two people over a few tasks, one every ten minutes from now back.
QByteArray project_answer() {
    // The reply for the project itself, served by the tests that then wait for can_revert(). The
    // history_revert ability is what grants undoing here, as the managing flags are all false. A
    // handler that answers 404 on this path instead gives a page without undo buttons.
    return QByteArray::fromStdString(json{{"project",
                                           {{"id", "p1"}, {"slug", "atlas"}, {"name", "Atlas"}, {"public_link", false},
                                            {"is_member", true}, {"is_owner", false}, {"can_manage", false},
                                            {"can_delete", false}, {"disable_tests", false}, {"abilities", {{"history_revert", "all"}}}}}}
                                         .dump());
}

// "Now" for the fixtures' changes, which reach a few hours back: never before 06:00 of the local
// day, so that a run just after midnight does not split them over two days.
qint64 fixture_now() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 morning = QDateTime(QDate::currentDate(), QTime(6, 0)).toSecsSinceEpoch();
    // At 00:30 this gives 06:00 of the same day, and twelve changes ten minutes apart then reach
    // back 110 minutes, to 04:10. The times can therefore lie some hours in the future, which the
    // tests using them must allow for.
    return std::max(now, morning);
}

// The ids depend on the index alone, so a longer answer repeats the shorter one and adds older
// changes at its end: history_answer(14) holds e0 to e11 of history_answer(12) and then e12 and
// e13. The paging test relies on that overlap.
QByteArray history_answer(int count, std::optional<int> next_page = std::nullopt) {
    json commits = json::array();
    const auto now = fixture_now();
    for (int i = 0; i < count; ++i) {
        // Seconds are taken off before formatting, and the time is written in UTC, so the text
        // does not depend on the machine's time zone.
        const std::string at = QDateTime::fromSecsSinceEpoch(now - i * 600, Qt::UTC).toString(Qt::ISODate).toStdString();
        const std::string batch = "b" + std::to_string(i);
        // People alternate in pairs: e0 and e1 are by u1, e2 and e3 by u2, e4 and e5 by u1 again.
        const std::string actor = i % 4 < 2 ? "u1" : "u2";
        // A commit holds a single event, which is why the inspector has no button for undoing a
        // whole commit with this fixture. Two neighbouring events share a task through i / 2: e0
        // and e1 belong to task-0000, e4 and e5 to task-0002.
        commits.push_back({{"batch_id", batch},
                           {"created_at", at},
                           {"events", json::array({{{"id", "e" + std::to_string(i)},
                                                    {"batch_id", batch},
                                                    {"is_revertible", true},
                                                    {"verb", "task_updated"},
                                                    {"field", "title"},
                                                    {"old_value", "Draft " + std::to_string(i)},
                                                    {"new_value", "Notes " + std::to_string(i)},
                                                    {"subject_type", "task"},
                                                    {"subject_id", "task-000" + std::to_string(i / 2)},
                                                    {"subject_label", "Write the release notes " + std::to_string(i / 2)},
                                                    {"actor", {{"id", actor}, {"email", actor + "@example.com"}, {"is_agent", false}}},
                                                    {"created_at", at}}})}});
    }
    // The events name their actor by id and e-mail alone, while the display names stand in this
    // list; the people menu is expected to show "Bo" from it.
    json answer{{"commits", commits},
                {"members", json::array({{{"id", "u1"}, {"email", "ada@example.com"}, {"display_name", "Ada"}, {"is_agent", false}},
                                         {{"id", "u2"}, {"email", "bo@example.com"}, {"display_name", "Bo"}, {"is_agent", false}}})},
                {"columns", json::array()},
                {"task_types", json::array()}};
    // A missing page number is written as an explicit null, which ends the paging, rather than
    // left out of the answer.
    answer["next_page"] = next_page ? json(*next_page) : json(nullptr);
    return QByteArray::fromStdString(answer.dump());
}

// One change of each kind the rows word differently, newest first, a minute apart.
QByteArray varied_answer() {
    const auto now = fixture_now();
    // The same record serves as the actor of the events, as an entry in the member list and as the
    // one who undid b7, so the names in the rows agree.
    const json ada{{"id", "u1"}, {"email", "ada@example.com"}, {"display_name", "Ada"}, {"is_agent", false}};
    json commits = json::array();
    int n = 0;
    // Fills in what the events of a batch have in common, so that the calls below spell out just
    // what sets them apart. The events are taken by value because the loop writes into them.
    auto add = [&](const std::string& batch, json events) {
        // The counter goes up with each call, so the order of the calls is the order of the feed:
        // b1 is at "now", b2 a minute earlier and b10 nine minutes earlier.
        const std::string at = QDateTime::fromSecsSinceEpoch(now - 60 * n++, Qt::UTC).toString(Qt::ISODate).toStdString();
        for (auto& event : events) {
            event["batch_id"] = batch;
            event["created_at"] = at;
            event["actor"] = ada;
            // These defaults yield to a value the caller has given, whereas batch, time, actor and
            // label are overwritten in any case.
            if (!event.contains("is_revertible")) event["is_revertible"] = true;
            if (!event.contains("subject_type")) event["subject_type"] = "task";
            // Changes that name no task of their own share this one, which gives the inspector's
            // timeline several entries to join. The two moves in b8 name other tasks.
            if (!event.contains("subject_id")) event["subject_id"] = "task-0001-aaaa";
            event["subject_label"] = "Ship the installer";
        }
        commits.push_back({{"batch_id", batch}, {"created_at", at}, {"events", events}});
    };
    // The values are column ids; the rows are expected to show the names from "columns" below, so
    // c1 reads "Backlog".
    add("b1", {{{"id", "m1"}, {"verb", "task_moved"}, {"old_value", "c1"}, {"new_value", "c2"}}});
    // From u1 and u2 to u2 and u3: u2 stays, u1 leaves and u3 joins, so the row is expected to
    // carry two chips and not three or four.
    add("b2", {{{"id", "a1"}, {"verb", "task_updated"}, {"field", "assignee_ids"}, {"old_value", {"u1", "u2"}}, {"new_value", {"u2", "u3"}}}});
    // The empty list is written as json::array() because bare braces would make a null. The id
    // "bug" gets its name and colours from "task_types" below.
    add("b3", {{{"id", "l1"}, {"verb", "task_updated"}, {"field", "attribute_ids"}, {"old_value", json::array()}, {"new_value", {"bug"}}}});
    add("b4", {{{"id", "p1"}, {"verb", "task_updated"}, {"field", "priority"}, {"old_value", 2}, {"new_value", 9}}});
    add("b5", {{{"id", "d1"}, {"verb", "task_updated"}, {"field", "body_doc"}, {"old_value", ""}, {"new_value", "Steps to reproduce"}}});
    // The title is expected to quote the last six characters of the undone id with its dashes left
    // out: "0b1f-22aa-93c4-d1e2" ends in c4d1e2.
    add("b6", {{{"id", "r1"}, {"verb", "task_updated"}, {"field", "title"}, {"old_value", "b"}, {"new_value", "a"}, {"reverts_event_id", "0b1f-22aa-93c4-d1e2"}}});
    // The undone change and b6 refer to each other's side of an undo: this one carries who undid
    // it, which gives the row its strike and its "undone" text.
    add("b7", {{{"id", "t1"}, {"verb", "task_updated"}, {"field", "title"}, {"old_value", "Draft"}, {"new_value", "Ship"},
                {"reverted_by", {{"id", "r1"}, {"batch_id", "b6"}, {"actor", ada}}}}});
    // Two events in one batch make one row, found under the batch id "b8" and not under bm1 or
    // bm2. Both go between the same columns, so the row can still name a single old value.
    add("b8", {{{"id", "bm1"}, {"verb", "task_moved"}, {"old_value", "c1"}, {"new_value", "c2"}, {"subject_id", "task-0002"}},
               {{"id", "bm2"}, {"verb", "task_moved"}, {"old_value", "c1"}, {"new_value", "c2"}, {"subject_id", "task-0003"}}});
    add("b9", {{{"id", "k1"}, {"verb", "task_created"}, {"payload", {{"column_id", "c1"}}}}});
    // A change without old or new value, for which the inspector has nothing to put in its "what"
    // section.
    add("b10", {{{"id", "s1"}, {"verb", "task_updated"}, {"field", "status"}}});
    // The next page number keeps a "history-more" row at the end of this list, which the last
    // screenshot of the descriptions test needs.
    json answer{{"commits", commits},
                {"members", json::array({ada, {{"id", "u2"}, {"email", "bo@example.com"}, {"display_name", "Bo"}, {"is_agent", false}},
                                         {{"id", "u3"}, {"email", "cy@example.com"}, {"display_name", "Cy"}, {"is_agent", false}}})},
                {"columns", json::array({{{"id", "c1"}, {"name", "Backlog"}}, {{"id", "c2"}, {"name", "Done"}}})},
                {"task_types", json::array({{{"id", "bug"}, {"name", "Bug"}, {"color", "#C2185B"}, {"text_color", "#FFFFFF"}}})},
                {"next_page", 2}};
    return QByteArray::fromStdString(answer.dump());
}

}  // namespace

// Every test gets its own server and client from init(), sets a handler and calls open_page(),
// then finds items by name and acts through the window or the page object. The handler has to be
// set before open_page(), as the page loads from the server as soon as it is there. cleanup()
// takes the window, engine and page down again in that order.
class HistoryViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<QQmlEngine> engine;
    // Built from the engine and bound to the page, so both have to outlive it.
    std::unique_ptr<QQuickWindow> window;
    // The QML side gets this as a plain pointer while the test owns the object. Being declared
    // last it would be destroyed first, so cleanup() lets it go by hand, after the window and the
    // engine.
    std::unique_ptr<HistoryPage> page;

    // Gives null when no such item exists at the moment, which includes list rows that have no
    // delegate yet. Callers that use the result directly first wait for the item to be shown.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // An item that does not exist counts as not shown, so a negated check passes both for a hidden
    // item and for one that was never created. isVisible() also takes hidden parents into account.
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    QString text_of(const QString& name) {
        auto* item = find(name);
        // The placeholder carries the name, so a failed comparison says which item was missing
        // rather than showing an empty text.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    void click(const QString& name) {
        // A frame has to pass first, so that the item's place is that of the latest layout when
        // the click is aimed.
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        // A failure here leaves click() alone: the test is marked as failed, but the calling
        // function runs on to its next check.
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        // The centre is worked out in the item's own coordinates and mapped to the scene, so it
        // stays right for items nested in popovers or scrolled lists.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Creates the page, then the engine, then the window that shows it. As in click(), a failed
    // check in here returns to the test and does not stop it.
    void open_page() {
        page = std::make_unique<HistoryPage>(api, "atlas", nullptr);
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // The history property is required, so QML refuses to create the window unless it gets a
        // value at creation; that is what the map at the end is for. It could not be set
        // afterwards.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1100, 640, R"(
    id: window
    required property HistoryPage history
    Kit.WindowRoot {
        anchors.fill: parent
        HistoryView { anchors.fill: parent; page: window.history }
    })",
                                           {{QStringLiteral("history"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        window->show();
        window->requestActivate();
        // Key presses and active focus need an active window, and showing it is not enough, since
        // activation comes from the window system some time later.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private Q_SLOTS:
    void initTestCase() {
        // Comes before appearance::init(), and a failure leaves the function, so the appearance is
        // not set up without the private configuration in place.
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    void init() {
        server = std::make_unique<HttpServer>();
        // The client is tied to the address of one server, so a new server needs a new client.
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
    }

    void cleanup() {
        // Runs after a failed test as well. The window goes first because its items are bound to
        // the page and belong to the engine.
        window.reset();
        engine.reset();
        page.reset();
        // No event loop runs between the tests, so objects waiting in deleteLater() are deleted
        // here by hand and do not linger into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loading_then_error() {
        test_support::StderrCapture capture;
        server->set_handler([](const RecordedRequest& request) {
            // Long enough that a loaded machine still shows the loading state first.
            if (request.path.endsWith("/history")) return Reply::json(500, "{}").after(4s);
            return Reply::json(404, "{}");
        });
        open_page();
        // Checked without waiting, since the reply is held back for four seconds and the page must
        // be in its loading state by itself.
        QVERIFY(shown("history-loading"));
        QVERIFY(!shown("history-error"));
        QCOMPARE(text_of("history-count"), QStringLiteral("0 changes"));
        QVERIFY(test_support::shoot_themes(window.get(), "history-loading"));
        // The usual five seconds of a QTRY check would leave little beyond the four of the reply,
        // hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(shown("history-error"), 15000);
        QVERIFY(!shown("history-loading"));
        QCOMPARE(text_of("history-error"), QStringLiteral("Could not load the data"));
        QVERIFY(test_support::shoot_themes(window.get(), "history-error"));
    }

    void empty_texts_follow_the_filters() {
        server->set_handler([](const RecordedRequest& request) {
            if (request.path.endsWith("/history")) return Reply::json(200, history_answer(0));
            return Reply::json(404, "{}");
        });
        open_page();
        QTRY_VERIFY(shown("history-empty"));
        QCOMPARE(text_of("history-empty"), QStringLiteral("Nothing has happened in the project yet."));
        page->set_search("   ");  // spaces are no filter
        // Changing the search may start a reload, and the text is meant to be read once that has
        // settled.
        QTRY_VERIFY(!page->loading());
        QCOMPARE(text_of("history-empty"), QStringLiteral("Nothing has happened in the project yet."));
        // The server still sends the same empty answer, so the new text can come from the page's
        // own filter alone.
        page->set_search("zz");
        QTRY_COMPARE(text_of("history-empty"), QStringLiteral("Nothing matches these filters."));
        QVERIFY(test_support::shoot_themes(window.get(), "history-empty"));
    }

    void filter_labels_ticks_and_more() {
        server->set_handler([](const RecordedRequest& request) {
            if (!request.path.endsWith("/history")) return Reply::json(404, "{}");
            // The second page is the longer answer from the start, not just the two new changes,
            // and has no next page. Its delay leaves time to see the button busy.
            if (request.query.contains("page=2")) return Reply::json(200, history_answer(14)).after(300ms);
            return Reply::json(200, history_answer(12, 2));
        });
        open_page();
        QTRY_VERIFY(shown("history-feed"));
        QCOMPARE(text_of("history-types"), QStringLiteral("All actions"));
        QCOMPARE(text_of("history-people"), QStringLiteral("People"));
        QCOMPARE(text_of("history-period"), QStringLiteral("All time"));
        QCOMPARE(text_of("history-count"), QStringLiteral("12 changes"));
        // With nothing filtered the buttons are plain; a chosen filter emphasises its button, as
        // checked below.
        for (const char* name : {"history-types", "history-people", "history-period"})
            QVERIFY2(!find(name)->property("emphasised").toBool(), name);

        // The menus: labels in order, a tick on the current choices, each click a reload.
        click("history-types");
        QTRY_VERIFY(shown("popover:history-types-menu"));
        QCOMPARE(text_of("menu-row-label-1"), QStringLiteral("Task changes"));
        QVERIFY(!shown("menu-row-check-0"));
        click("menu-row-0");
        QTRY_COMPARE(text_of("history-types"), QStringLiteral("Types: 1"));
        QVERIFY(find("history-types")->property("emphasised").toBool());
        // Choosing a row leaves the menu open, so it is closed by key. The rows have the same
        // names in all three menus, and waiting for one to close keeps the next lookup from
        // finding its rows.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:history-types-menu"));
        click("history-types");
        QTRY_VERIFY(shown("menu-row-check-0"));  // "Moves" is ticked when the menu opens again
        QVERIFY(!shown("menu-row-check-1"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:history-types-menu"));

        click("history-people");
        QTRY_VERIFY(shown("popover:history-people-menu"));
        QCOMPARE(text_of("menu-row-label-1"), QStringLiteral("Bo"));
        click("menu-row-1");
        QTRY_COMPARE(text_of("history-people"), QStringLiteral("People: 1"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:history-people-menu"));

        click("history-period");
        QTRY_VERIFY(shown("popover:history-period-menu"));
        QVERIFY(shown("menu-row-check-0"));  // all time
        click("menu-row-2");
        QTRY_COMPARE(text_of("history-period"), QStringLiteral("Last 7 days"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:history-period-menu"));
        // The handler ignores the filters and sends the same twelve changes, so e0 and the rest
        // are there again when the last reload is done.
        QTRY_VERIFY(!page->loading());

        // The rows say what changed; the inspector names the selection; the keys move it.
        QTRY_VERIFY(shown("history-change-e0"));
        // Nothing has been clicked in the list yet: the newest change is selected by itself.
        QVERIFY(find("history-change-e0")->property("selected").toBool());
        QCOMPARE(text_of("history-title-e0"), QStringLiteral("Title changed"));
        QVERIFY(shown("history-values-e0"));
        QCOMPARE(find("history-change-e0")->property("old_value").toString(), QStringLiteral("Draft 0"));
        QCOMPARE(find("history-icon-e0")->property("name").toString(), QStringLiteral("icons/pencil.svg"));
        QCOMPARE(text_of("history-inspector-title"), QStringLiteral("Title changed"));
        QVERIFY(shown("history-what-values"));
        QVERIFY(!shown("history-what-detail"));
        QVERIFY(test_support::shoot_themes(window.get(), "history-feed"));
        click("history-change-e1");
        QTRY_COMPARE(page->selection(), std::optional<std::string>("e1"));
        // Without the right to undo the inspector offers only to open the task.
        QTRY_VERIFY(shown("history-open-task"));
        for (const char* name : {"history-undo", "history-undo-commit", "history-rollback"}) QVERIFY2(!shown(name), name);
        // e0 and e1 are the two changes of task-0000, so both stand in the timeline of e1.
        QVERIFY(shown("history-timeline-e0") && shown("history-timeline-e1"));
        QTest::keyClick(window.get(), Qt::Key_Down);
        // Compared without waiting: the key moves the selection before keyClick() returns.
        QCOMPARE(page->selection(), std::optional<std::string>("e2"));
        QTest::keyClick(window.get(), Qt::Key_Up);
        QCOMPARE(page->selection(), std::optional<std::string>("e1"));
        // Modifiers the keys do not name are not looked at.
        QTest::keyClick(window.get(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(page->selection(), std::optional<std::string>("e2"));
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ShiftModifier | Qt::MetaModifier);
        QCOMPARE(page->selection(), std::optional<std::string>("e1"));
        QTest::keyClick(window.get(), Qt::Key_Slash);
        QTRY_VERIFY(find("history-search")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_Down);  // the search box holds the focus: the page's keys wait
        QCOMPARE(page->selection(), std::optional<std::string>("e1"));

        // "history-more" at the list's end, busy while its page loads.
        QVERIFY(page->has_more());
        // A list view creates delegates just around its visible part, so the last row may not
        // exist until the view is scrolled there.
        QVERIFY(QMetaObject::invokeMethod(find("history-feed"), "positionViewAtEnd"));
        QTRY_VERIFY(shown("history-more"));
        click("history-more");
        // Has to follow the click directly, within the 300 ms the server holds the reply.
        QVERIFY(find("history-more")->property("busy").toBool());
        // Twelve changes and a page of fourteen would add up to 26 if the overlap were not
        // recognised by id.
        QTRY_COMPARE(text_of("history-count"), QStringLiteral("14 changes"));  // the commits already shown count once
        QTRY_VERIFY(!shown("history-more"));
    }
    // Each kind of change worded in its row and in the inspector.
    void rows_and_inspector_describe_changes() {
        server->set_handler([](const RecordedRequest& request) {
            // The project has its own path and every other request gets the history, so the two
            // replies arrive independently and are waited for one by one.
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project_answer());
            return Reply::json(200, varied_answer());
        });
        open_page();
        QTRY_VERIFY(page->can_revert());
        QTRY_VERIFY(shown("history-change-m1"));
        struct Row {
            const char* id;
            const char* title;
            const char* icon;
        };
        for (const Row& row : {Row{"m1", "Moved to column", "icons/columns-3.svg"}, Row{"a1", "Assignees", "icons/users.svg"},
                               Row{"p1", "Priority", "icons/pencil.svg"}, Row{"r1", "Undo of c4d1e2", "icons/undo-2.svg"},
                               Row{"b8", "Moved 2 tasks", "icons/arrow-right-left.svg"}, Row{"k1", "Created task", "icons/circle-plus.svg"}}) {
            QCOMPARE(text_of(QStringLiteral("history-title-%1").arg(row.id)), QString::fromUtf8(row.title));
            QCOMPARE(find(QStringLiteral("history-icon-%1").arg(row.id))->property("name").toString(), QString::fromUtf8(row.icon));
        }
        QCOMPARE(text_of("history-detail-r1"), QStringLiteral("title changed"));
        QCOMPARE(text_of("history-detail-k1"), QStringLiteral("in Backlog"));
        QCOMPARE(find("history-change-a1")->property("chips").toList().size(), 2);
        QCOMPARE(find("history-change-p1")->property("new_value").toString(), QStringLiteral("Urgent \u00b7 9"));
        QCOMPARE(find("history-change-b8")->property("old_value").toString(), QStringLiteral("Backlog"));
        // The undone change: struck through in the muted colour, with who undid it.
        QVERIFY(shown("history-strike-t1"));
        QVERIFY(!shown("history-strike-m1"));
        // Just the start is compared, because a time that depends on the run follows the name.
        QVERIFY(text_of("history-undone-t1").startsWith(QStringLiteral("undone \u00b7 Ada, ")));
        QVERIFY(!shown("history-undone-m1"));

        // The inspector of the attribute change shows its coloured chip; of the undone one, no undo.
        click("history-change-l1");
        QTRY_VERIFY(shown("history-what-chips"));
        QVERIFY(!shown("history-what-values"));
        // QColor::name() writes its hex digits in lower case, so the fixture's "#C2185B" comes
        // back as "#c2185b".
        QCOMPARE(page->inspector().value("chips").toList().at(0).toMap().value("background").value<QColor>().name(), QStringLiteral("#c2185b"));
        QVERIFY(shown("history-timeline-line-l1"));  // several changes of the task: the line joins their dots
        QVERIFY(test_support::shoot_themes(window.get(), "history-descriptions"));
        click("history-change-t1");
        QTRY_VERIFY(shown("history-inspector-strike"));
        // The change is undone already, so there is nothing left to offer, although the project
        // grants the right.
        QVERIFY(!shown("history-undo"));
        click("history-change-d1");
        QTRY_VERIFY(shown("history-what-text"));
        click("history-change-k1");
        QTRY_COMPARE(text_of("history-what-detail"), QStringLiteral("in Backlog"));
        QVERIFY(shown("history-what-section"));
        click("history-change-s1");  // nothing to say: the section is left out
        QTRY_VERIFY(!shown("history-what-section"));
        click("history-change-b8");
        QTRY_COMPARE(text_of("history-undo"), QStringLiteral("Undo the move"));
        // The row stands for two tasks, so actions that need a single task are left out, and one
        // button undoes the whole batch.
        for (const char* name : {"history-rollback", "history-open-task", "history-undo-commit"}) QVERIFY2(!shown(name), name);
        QCOMPARE(find("history-inspector-icon")->property("name").toString(), QStringLiteral("icons/arrow-right-left.svg"));
        QVERIFY(QMetaObject::invokeMethod(find("history-feed"), "positionViewAtEnd"));
        QTRY_VERIFY(shown("history-more"));  // the list's last row
        window->resize(1100, 1150);  // the whole list with its last row, at both scales
        // The window system may apply the new size later, and the pictures must not be taken
        // before it has.
        QTRY_COMPARE(window->height(), 1150);
        QVERIFY(test_support::shoot_themes(window.get(), "history-more"));
    }

    void the_rollback_title_shows_the_task_title_as_it_stands() {
        // "$&", "$'", "$$" and "$`" have a meaning in the replacement text of JavaScript's
        // String.replace(), and %{time} and %{task} look like placeholders. A title filled in
        // carelessly would come out changed.
        const QString title = QStringLiteral("Pay $& and $' and $$ and $` at %{time} for %{task}");
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project_answer());
            if (request.path.endsWith("/rollback"))
                return Reply::json(200, R"({"reverted":["e0"],"skipped":[],"tasks":[],"deleted_task_ids":[]})");
            // The label is replaced in the finished JSON, in both changes of task 0. That works
            // because the title has no double quote or backslash that would need escaping.
            return Reply::json(200, history_answer(2).replace("Write the release notes 0", title.toUtf8()));
        });
        open_page();
        QTRY_VERIFY(page->can_revert());
        QTRY_VERIFY(shown("history-change-e0"));
        click("history-change-e0");
        QTRY_COMPARE(page->selection(), std::optional<std::string>("e0"));
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(shown("history-rollback-banner"));
        QVERIFY(!page->rollback_time().isEmpty());
        // The form of arg() with two values fills both places in one pass, so percent signs in the
        // title are not looked at again.
        QCOMPARE(text_of("history-rollback-title"), QStringLiteral("Roll “%1” back to %2").arg(title, page->rollback_time()));
    }

    void rollback_banner_and_row_states() {
        // Held by reference in the handler and read when a rollback request arrives, so it must be
        // set before the keys that send one.
        QByteArray preview;
        server->set_handler([&](const RecordedRequest& request) {
            if (request.path == "/api/v1/p/atlas") return Reply::json(200, project_answer());
            // The delay keeps the banner in its counting state long enough for the checks and
            // pictures of it.
            if (request.path.endsWith("/rollback")) return Reply::json(200, preview).after(1500ms);
            return Reply::json(200, history_answer(12, 2));
        });
        open_page();
        QTRY_VERIFY(page->can_revert());
        QTRY_VERIFY(shown("history-change-e4"));
        QTRY_VERIFY(shown("history-undo"));
        QCOMPARE(text_of("history-undo"), QStringLiteral("Undo the change"));
        QVERIFY(shown("history-undo-keys") && shown("history-rollback-keys"));  // the key badges
        QVERIFY(!shown("history-undo-commit-keys"));
        QVERIFY(shown("history-rollback"));
        QVERIFY(!shown("history-undo-commit"));  // one change in its commit
        QVERIFY(shown("history-more"));
        // Three of the task's changes marked; another task's rows leave the list meanwhile.
        preview = R"({"reverted":["e4","e5","x"],"skipped":[],"tasks":[],"deleted_task_ids":[]})";
        // e5 is the older of task 2's two changes, so rolling back to it covers e4 as well, while
        // the tasks of the other rows stay out of it.
        click("history-change-e5");
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(shown("history-rollback-banner"));
        QVERIFY(text_of("history-rollback-lead").startsWith("Working out what this undoes…"));
        QVERIFY(!shown("history-rollback-confirm"));
        QVERIFY(test_support::shoot_themes(window.get(), "history-rollback-counting"));
        QTRY_VERIFY(!shown("history-more"));
        QTRY_VERIFY(!shown("history-change-e0"));
        QTRY_VERIFY(shown("history-rollback-confirm"));
        // The number is the length of the server's list: "x" counts though no row with that id is
        // loaded.
        QCOMPARE(text_of("history-rollback-confirm"), QStringLiteral("Roll back 3"));
        QVERIFY(text_of("history-rollback-title").startsWith(QStringLiteral("Roll “Write the release notes 2” back to ")));
        QVERIFY(find("history-strike-e4")->isVisible());
        // The change rolled back to is marked as the point and keeps its full opacity; e4, which
        // is newer, is struck through instead.
        QVERIFY(find("history-change-e5")->property("point").toBool());
        QVERIFY(shown("history-point-e5"));
        QVERIFY(!shown("history-point-e4"));
        QCOMPARE(find("history-change-e5")->opacity(), 1.0);
        QVERIFY(test_support::shoot_themes(window.get(), "history-rollback-three"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("history-rollback-banner"));
        // The number belongs to the rows built from history_answer(12, 2), so a change to that
        // fixture can change it.
        QCOMPARE(page->row_records().size(), 20u);  // every session is listed again, and the next page

        // Nothing to undo: only "Keep as is".
        preview = R"({"reverted":[],"skipped":[],"tasks":[],"deleted_task_ids":[]})";
        // The selection has outlived the cancelled rollback, so the keys ask about the same task
        // again and now get the empty preview.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!page->rollback_counting());
        QVERIFY(text_of("history-rollback-lead").startsWith(QStringLiteral("The task hasn’t changed since this point")));
        QVERIFY(!shown("history-rollback-confirm"));
        QVERIFY(find("history-change-e4")->opacity() < 0.5);  // dimmed
        QVERIFY(test_support::shoot_themes(window.get(), "history-rollback-nothing"));
        click("history-rollback-cancel");
        QTRY_VERIFY(!shown("history-rollback-banner"));
    }
};

// Provides main() with the application object that windows need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(HistoryViewTest)
#include "history_view_test.moc"
