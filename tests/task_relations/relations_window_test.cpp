// The relations blocks and the pull requests section in the task panel's window under Xvfb,
// against a scripted service: the child field and its dropdown, the link pickers, the hidden
// remove button, the chains, the pull request rows per state with their menus, and the two
// dialogs; with pictures of each in both themes at both scales.

#include <QColor>
#include <QFontMetricsF>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "appearance.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "task/panel.h"
#include "task/pull_request_rows.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "tests/support/shots.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Service;

namespace {

// Drives a task panel in a real window by mouse and keyboard and checks what it shows and which
// requests it sends. The fixture functions build the project, its columns and the JSON answers; a
// scripted service hands those to the panel, and the tests find items by object name, act on them,
// then compare the items, signals and recorded requests. Each test starts with a fresh service
// holding default answers, replaces those it needs, and calls open() to build the panel and its
// window. Answers read during loading must be set before open(); those for a later search, dialog
// or button can follow it. Appearance settings and toasts are shared by the whole process, so they
// are restored or compared with an earlier count.
const std::string relations_path = "/p/acme/tasks/t1/relations";

// One flag sets all the listed abilities together. With false they are still present in the map,
// each holding false, so the tests cover a refused ability and not a missing one. Pull requests
// count as synced either way.
sdk::Project project(bool allowed) {
    sdk::Project out;
    out.id = "p1";
    out.slug = "acme";
    out.name = "Acme";
    out.pull_requests_synced = true;
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"tasks_title", "tasks_description", "comments_create", "tasks_dates", "tasks_attributes",
                             "tasks_create", "tasks_move"})
        abilities.emplace(name, sdk::Json(allowed));
    out.abilities = abilities;
    return out;
}

// The ids do not follow the order: the list runs c1, c3, c2. Only c2 has is_done set, so fixtures
// that put a task in c2 mean a finished one.
std::vector<sdk::Column> columns() {
    sdk::Column todo;
    todo.id = "c1";
    todo.name = "To do";
    todo.color = "#2C56E0";
    sdk::Column doing;
    doing.id = "c3";
    doing.name = "Doing";
    doing.color = "#D9620F";
    sdk::Column done;
    done.id = "c2";
    done.name = "Done";
    done.is_done = true;
    return {todo, doing, done};
}

// The extra keys are written last, so one that repeats id, title or column_id replaces the value
// given by the argument.
Json linked(const std::string& id, const std::string& title, const std::string& column, const Json& extra = Json::object()) {
    Json out{{"id", id}, {"title", title}, {"column_id", column}};
    for (auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

// A step of a chain, naming in "via" the task it hangs from. That task's title is made up from its
// id: via("e1", "w2") says "Step w2" although w2 itself is titled "Write the migration".
Json via(const std::string& id, const std::string& through, const std::string& column = "c1") {
    return linked(id, "Chain step " + id, column, {{"via", {{"id", through}, {"title", "Step " + through}}}});
}

// The answer holds one long chain and one short one. Behind w2 come e1 to e8, each through the one
// before it (i = 1 goes through w2, i = 2 through e1, i = 8 through e7), with e1 and e2 in the
// done column. Behind b1 come only l1 and l2, and w1 has no chain. The dependency ids d1 to d3 are
// what an unlink request names, so b1 is removed through d3.
Json relations_answer() {
    Json earlier = Json::array();
    for (int i = 1; i <= 8; ++i)
        earlier.push_back(via("e" + std::to_string(i), i == 1 ? "w2" : "e" + std::to_string(i - 1), i <= 2 ? "c2" : "c1"));
    // A second branch from e1, beside e2. It comes last of the nine, and the chain test relies on
    // it being among the steps held back until the chain is shown in full.
    earlier.push_back(via("e9", "e1", "c3"));
    return {{"waits_for", Json::array({linked("w1", "Design the schema", "c2", {{"dependency_id", "d1"}}),
                                       linked("w2", "Write the migration", "c3",
                                              {{"dependency_id", "d2"}, {"end_date", "2026-12-20"}})})},
            {"blocks", Json::array({linked("b1", "Ship the release", "c1", {{"dependency_id", "d3"}})})},
            {"indirect_waits_for", earlier},
            {"indirect_blocks", Json::array({via("l1", "b1"), via("l2", "l1")})},
            {"ancestors", Json::array()},
            {"children", Json::array({linked("k1", "Write the tests", "c2"), linked("k2", "Update the docs", "c3")})}};
}

// The synced flag sets the provider and is_synced together, so the two cannot disagree. The label,
// address and head branch derive from the number: 12 gives "#12" and "fix/login-12". Tests that
// need a missing field erase it from the result.
Json pull_request(const std::string& id, std::int64_t number, const std::string& state, bool synced,
                  const std::string& title) {
    return {{"id", id}, {"task_id", "t1"}, {"provider", synced ? "github" : "other"}, {"repository", "acme/app"},
            {"number", number}, {"label", "#" + std::to_string(number)}, {"title", title},
            {"description", "Keeps the user name after a failed sign-in."}, {"url", "https://git.example/acme/app/pull/" + std::to_string(number)},
            {"head_branch", "fix/login-" + std::to_string(number)}, {"base_branch", "main"}, {"state", state},
            {"is_synced", synced}, {"updated_at", "2026-12-17T10:00:00Z"}};
}

// Four pull requests for the rows to differ by: open and synced (pr1), open and kept by hand
// (pr2), merged and synced (pr3), closed and kept by hand (pr4). The row tests address them by
// these ids.
Json task_answer() {
    auto out = Service::task_json("t1", "Fix the login");
    out["pull_requests"] = Json::array({pull_request("pr1", 12, "open", true, "Remember the user name"),
                                        pull_request("pr2", 13, "open", false, "Tidy the form"),
                                        pull_request("pr3", 9, "merged", true, "Add the login page"),
                                        pull_request("pr4", 7, "closed", false, "Try another layout")});
    return out;
}

}  // namespace

// Qt Test finds the tests as private slots and runs them in the order of their declaration, with
// init() before and cleanup() after each one. A helper declared among those slots would be run as
// a test too, which is why the helpers stand above them.
class RelationsWindowTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    // Shared by all the tests, like the engine: each panel gets its address, so it has to outlive
    // them. The members below are declared in the order in which they depend on one another, and
    // destruction runs the other way: window, panel, service, then the hub and the engine.
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    // Builds the panel and its window and returns once the task and its relations have both
    // loaded. The status of a pull request is not waited for, so tests that depend on it wait for
    // the row's diff, blocker or enabled button themselves.
    void open(bool allowed = true, int height = 1400) {
        // Assigning here destroys the panel held before. A test that opens more than once
        // therefore resets the window and then the panel first, so that no old window is left
        // showing a destroyed panel.
        panel = std::make_unique<TaskPanel>(service->api, project(allowed), columns(), "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        window = task_test::panel_window(engine, panel.get(), 720, height);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Key clicks reach a field only through the focus of an active window, so the window is
        // activated before any test types.
        window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready") && find("task-ready")->isVisible(), 10000);
        // The relations come from a request of their own, so the task being ready does not mean
        // that they are.
        QTRY_VERIFY_WITH_TIMEOUT(panel->relations()->relations().load_state().ready(), 10000);
    }
    // Finds an item whether or not it is visible, and gives null when there is none. Tests use it
    // for items that exist while hidden, such as a remove button at opacity 0.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    static QQuickItem* find_shown_in(QQuickItem* item, const QString& name) {
        return test_support::find_shown_item(item, name);
    }
    // Asks for a shown item first, because several items can share a name, and then falls back to
    // the first match if that is visible. Null means absent or hidden, so !shown(name) covers
    // both. The fallback goes by isVisible(), which ignores opacity: a popup that is still fading
    // can count as shown.
    QQuickItem* shown(const QString& name) {
        if (auto* found = find_shown_in(window->contentItem(), name)) return found;
        auto* any = find(name);
        return any && any->isVisible() ? any : nullptr;
    }
    // The point is in scene coordinates, which the window's mouse events use, and holds only until
    // the item moves; take it after any scrolling. An item of 100 by 40 at (10, 20) gives (60,
    // 40).
    QPoint centre_of(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    // Scrolls so that the item's top lies a third of the way down the view. With contentY 200, the
    // item's top at 900 and a view 600 high, contentY becomes 200 + 900 - 200 = 900, and the top
    // ends up at 200. Items near the start would give a negative position, which is held at 0.
    // Items outside the scroll area, such as those in a popup, are left where they are.
    void reveal(QQuickItem* item) {
        auto* scroll = find("task-scroll");
        if (!scroll || !scroll->isAncestorOf(item)) return;
        const auto top = item->mapToItem(scroll, QPointF(0, 0)).y();
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentY").toDouble() + top - scroll->height() / 3));
        // The new position has to be laid out before a caller reads the item's centre.
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    // Waits up to 10 s for the item, scrolls to it, and moves the pointer there before pressing so
    // that hover handling runs as it would for a user. The item is looked up by name at each step,
    // since waiting and scrolling run the event loop and may replace it. It does not wait for the
    // item to be enabled; tests for which that matters check it first.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(shown(name), qPrintable(name), 10000);
        reveal(shown(name));
        QTest::mouseMove(window.get(), centre_of(shown(name)));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(shown(name)));
    }
    // The item's opacity with its parents' (a popup fades in as it opens).
    static double seen_opacity(QQuickItem* item) {
        // The opacities multiply up to the root: an item at 1 in a popup at 0.5 gives 0.5. A
        // result of 1 thus means that every ancestor has finished fading, which tests wait for
        // before taking a picture or timing a click.
        double opacity = 1;
        for (; item; item = item->parentItem()) opacity *= item->opacity();
        return opacity;
    }
    // The keys go to whatever has the focus, so click a field or wait for its focus first. Each
    // character passes through toLatin1(), which limits the text to Latin-1.
    void type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
    }
    // Whether a pull request row's meta line is one line: its height that of its tallest shown
    // item, every shown item centred on it and none reaching past its end.
    QString meta_line_fault(const QString& id) {
        // The result is a text and not a bool: empty means no fault. QTRY_COMPARE against an empty
        // string can then retry until the layout settles, and prints the measured fault if it
        // never does.
        auto* meta = shown("pull-request-" + id + "-meta");
        if (!meta) return id + ": no meta line";
        double tallest = 0;
        for (auto* item : meta->childItems()) {
            // Hidden items may keep a size and a position, which say nothing about the line as
            // drawn.
            if (!item->isVisible()) continue;
            tallest = std::max(tallest, item->height());
            const double off_centre = item->y() + item->height() / 2 - meta->height() / 2;
            if (std::abs(off_centre) > 0.5) return QStringLiteral("%1: an item %2 px off the centre").arg(id).arg(off_centre);
            if (item->x() + item->width() > meta->width() + 0.5)
                return QStringLiteral("%1: an item ends at %2 past %3").arg(id).arg(item->x() + item->width()).arg(meta->width());
        }
        // This catches a line that wrapped: 40 px high for items 20 px high differs by 20. A line
        // without a shown item leaves the tallest at 0 and is a fault as well.
        if (tallest <= 0 || std::abs(meta->height() - tallest) > 0.5)
            return QStringLiteral("%1: %2 px high for items %3 px high").arg(id).arg(meta->height()).arg(tallest);
        return {};
    }
    // Whether a text item that elides shows at least its ellipsis (or its whole shorter text).
    static QString elision_fault(QQuickItem* text) {
        // The width needed is the smaller of the two: a text 4 px wide where the ellipsis takes 10
        // needs only 4, and an empty text needs 0. The item's own font is measured, so the limit
        // follows the interface scale.
        const QFontMetricsF metrics(text->property("font").value<QFont>());
        const double least = std::min(text->implicitWidth(), metrics.horizontalAdvance(QStringLiteral("…")));
        if (text->width() + 0.5 < least)
            return QStringLiteral("%1 px wide, %2 needed").arg(text->width()).arg(least);
        return {};
    }
    // The toasts that say an action failed.
    static int failure_toasts() {
        // The toasts belong to a single instance for the process, so the count can include those
        // of earlier cases. Callers compare it with a count taken beforehand, not with 0.
        const auto& toasts = kit::Toasts::instance().records();
        return int(std::count_if(toasts.begin(), toasts.end(),
                                 [](const kit::Toast& toast) { return toast.text == QStringLiteral("The action failed"); }));
    }
    // Pictures of the part of the window that matters.
    void shoot(const QString& name, const QString& around = {}) {
        // Scrolling is skipped when no item is named or the named one is not shown; the picture is
        // then of the window as it stands.
        if (!around.isEmpty() && shown(around)) reveal(shown(around));
        QVERIFY(test_support::shoot_themes(window.get(), name));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
        // The fixtures carry a fixed update time, so a real age would change with the day of the
        // run, and with it the pictures and the width of the meta lines.
        pull_requests::set_time_ago([](const sdk::Instant&) { return std::string("3 hours ago"); });
    }

    // Default answers, made anew for each test because the service also records the requests that
    // the tests count. They are set before open(), and a test replaces one by setting the same
    // method and path again.
    void init() {
        service = std::make_unique<Service>();
        service->answer_load(task_answer());
        service->set("GET", relations_path, Service::ok(relations_answer()));
        // Only pr1 is both open and synced. "dirty" gives it the blocker and the disabled merge
        // button that the row test looks for; tests that merge replace this answer with "clean"
        // before they open the panel.
        service->set("GET", "/p/acme/tasks/t1/pull-requests/pr1/status",
                     Service::ok({{"status", {{"mergeable_state", "dirty"}, {"additions", 120}, {"deletions", 34},
                                              {"changed_files", 5}}}}));
    }

    void cleanup() {
        // The scale is shared by the process, and the meta line test ends at 150. Without this the
        // tests after it would run at that scale.
        appearance::set_interface_scale(100);
        // The window goes first, because it was built around a bare pointer to the panel, and the
        // panel goes before the service whose api it was given.
        window.reset();
        panel.reset();
        service.reset();
    }

    void the_child_field_offers_create_and_enter_creates() {
        open();
        // The search finds a task while the typed title can still be created, so the dropdown
        // holds a create row and a found row together.
        service->set("GET", "/p/acme/tasks", Service::ok({{"tasks", Json::array({Service::task_json("n1", "Write docs for the API")})}}));
        service->set("POST", "/p/acme/tasks", Service::ok({{"task", Service::task_json("n2", "Write docs")}}));
        click("child-input");
        type("Write docs");
        QTRY_VERIFY(shown("create-child"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("found-n1"), 10000);
        QVERIFY(!shown("relations-nothing-found"));
        shoot("relations-dropdown", "child-input");
        // With both rows on offer, Enter has to take the create row: one POST is sent, and n1 is
        // not linked.
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(service->count("POST", "/p/acme/tasks") == 1, 10000);
        // The whole body is compared, so a further field would fail the test as much as a missing
        // one. Parsing both sides keeps the order of the keys out of it.
        QVERIFY(Json::parse(task_test::body_text(service->requests("POST", "/p/acme/tasks").front())) ==
                Json::parse(R"({"title":"Write docs","parent_id":"t1"})"));
        QTRY_VERIFY(!shown("create-child"));
        QCOMPARE(find("child-input")->property("text").toString(), QString());
        // The scripted relations still list only k1 and k2, so n2 can come only from the answer to
        // the POST.
        QTRY_VERIFY_WITH_TIMEOUT(shown("child-n2"), 10000);
    }

    // The dropdown's frame shows for any text that is not blank, empty while the search has
    // found nothing yet: in the link picker, and for a task id in the child field (no create
    // row). The nothing-found line waits for the answer.
    void the_dropdown_frame_shows_while_a_search_has_found_nothing_yet() {
        open();
        // The 3 s delay leaves time to look at the dropdown while the search is still running, and
        // to take its pictures.
        service->set("GET", "/p/acme/tasks",
                     Service::ok({{"tasks", Json::array()}}).after(std::chrono::milliseconds(3000)));
        click("picker-0");
        // Typing goes to the focused item, so the keys must wait until the picker has passed the
        // focus to its search field.
        QTRY_VERIFY(find("link-search")->hasActiveFocus());
        type("abc");
        QTRY_VERIFY(shown("relations-dropdown"));
        // The child field has a dropdown with the same name. Checking the ancestor proves that
        // this is the picker's.
        QVERIFY(find("link-picker")->isAncestorOf(shown("relations-dropdown")));
        QVERIFY(panel->relations()->relations().searching());
        QVERIFY(!shown("relations-nothing-found"));
        shoot("relations-dropdown-searching", "link-picker");
        QTRY_VERIFY_WITH_TIMEOUT(shown("relations-nothing-found"), 10000);
        QVERIFY(find("link-picker")->isAncestorOf(shown("relations-nothing-found")));
        // A second click on the same button closes the picker, and its dropdown must go with it
        // before the child field is tried under the same names.
        click("picker-0");
        QTRY_VERIFY(!shown("link-picker"));
        QVERIFY(!shown("relations-dropdown"));

        click("child-input");
        // A text in the form of a task id, 8 + 4 + 4 + 4 + 12 digits and 4 hyphens, 36 characters
        // in all. The loop below presses Backspace as many times, so the two must change together.
        type("0a1b2c3d-0000-4abc-8def-0123456789ab");
        QTRY_VERIFY(shown("relations-dropdown"));
        QVERIFY(panel->relations()->relations().searching());
        QVERIFY(!shown("create-child"));
        QVERIFY(!shown("relations-nothing-found"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("relations-nothing-found"), 10000);
        // Blank text: no frame.
        for (int i = 0; i < 36; ++i) QTest::keyClick(window.get(), Qt::Key_Backspace);
        // The field is empty by now. The space makes its text non-empty but blank, so the frame
        // has to depend on the trimmed text and not on its length.
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_VERIFY(!shown("relations-dropdown"));
    }

    void the_pick_buttons_open_switch_and_close_the_picker() {
        open();
        QVERIFY(!shown("link-picker"));
        click("picker-0");
        QTRY_VERIFY(shown("link-picker"));
        // Both buttons use one picker, and its title is what tells which direction is being
        // linked.
        QCOMPARE(find("link-picker-title")->property("text").toString(), QStringLiteral("What must be done before it?"));
        QTRY_VERIFY(find("link-search")->hasActiveFocus());
        // Something is typed before switching so that the check below can see that the switch
        // clears the search.
        type("abc");
        click("picker-1");
        QTRY_COMPARE(find("link-picker-title")->property("text").toString(), QStringLiteral("What starts after it?"));
        QCOMPARE(find("link-search")->property("text").toString(), QString());
        // The button of the open direction closes the picker, while the other one, clicked above,
        // switched it.
        click("picker-1");
        QTRY_VERIFY(!shown("link-picker"));
    }

    void the_remove_button_shows_on_hover_and_unlinks_without_opening() {
        open();
        // d3 is the dependency id that the fixture gives b1; the request names the link and not
        // the linked task.
        service->set("DELETE", "/p/acme/dependencies/d3", Service::ok(Json::object()));
        QTRY_VERIFY(shown("linked-b1"));
        auto* remove = find("unlink-b1");
        QVERIFY(remove);
        // At rest the button is transparent and not invisible, which is why it is fetched with
        // find() and judged by its opacity.
        QCOMPARE(remove->opacity(), 0.0);
        // Scrolling comes before the colours are read and the pointer is moved, because a later
        // scroll would shift the row from under the pointer.
        reveal(shown("linked-b1"));
        auto* row = shown("linked-b1");
        QCOMPARE(row->property("color").value<QColor>().alpha(), 0);
        QTest::mouseMove(window.get(), centre_of(row));
        QTRY_COMPARE(remove->opacity(), 1.0);
        const auto hover_fill = row->property("color").value<QColor>();
        QVERIFY(hover_fill.alpha() > 0);
        // The row stays hovered, fill and button, while the pointer is over its remove button.
        QTest::mouseMove(window.get(), centre_of(remove));
        QVERIFY(test_support::wait_for_frame(window.get()));
        // The button's own fill shows that the pointer has arrived there. Only then does it mean
        // anything that the row's fill and the button's opacity are unchanged.
        QTRY_VERIFY(remove->property("color").value<QColor>().alpha() > 0);
        QCOMPARE(row->property("color").value<QColor>(), hover_fill);
        QCOMPARE(remove->opacity(), 1.0);
        int opened = 0;
        connect(panel.get(), &TaskPanel::open_task_requested, this, [&] { ++opened; });
        // A plain click and not click(), which could scroll: the pointer is already over the
        // button, as it would be for a user.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(remove));
        QTRY_VERIFY_WITH_TIMEOUT(service->count("DELETE", "/p/acme/dependencies/d3") == 1, 10000);
        // The DELETE has arrived by now, so the click has been handled; a click that also reached
        // the row would have raised the count.
        QCOMPARE(opened, 0);
        // A successful unlink reads the relations again.
        QTRY_VERIFY_WITH_TIMEOUT(service->count("GET", relations_path) == 2, 10000);
        // The counterpart to the check above: a click on a row does open its task, so the 0 was
        // not due to a signal that never comes.
        click("linked-w1");
        QCOMPARE(opened, 1);
    }

    void chains_open_cut_and_show_in_full() {
        open();
        QTRY_VERIFY(shown("chain-toggle-w2"));
        shoot("relations-order-collapsed", "task-order");
        click("chain-toggle-w2");
        // Nine steps are too many to show at once, so the opened chain ends in a row that offers
        // the rest: e1 is shown and e9 held back.
        QTRY_VERIFY(shown("chain-more-w2"));
        QVERIFY(shown("chain-e1"));
        // Either state passes: the step may not have been created yet, or it may exist hidden.
        QVERIFY(!find("chain-e9") || !shown("chain-e9"));
        click("chain-toggle-b1");
        // The chain behind b1 has only two steps and shows to its last one without being cut.
        QTRY_VERIFY(shown("chain-l2"));
        shoot("relations-order-cut", "task-order");
        click("chain-more-w2");
        QTRY_VERIFY(shown("chain-e9"));
        // Once the whole chain is shown there is nothing more to offer, so the row that showed the
        // rest must be gone.
        QVERIFY(!shown("chain-more-w2"));
        shoot("relations-order-open", "task-order");
        click("chain-toggle-w2");
        QTRY_VERIFY(!shown("chain-e9"));
    }

    // The children's "on the board" link sits in their progress row and asks the board for the
    // children (not the parent).
    void the_children_link_asks_the_board_for_the_children() {
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown("children-on-board"), 10000);
        auto* link = shown("children-on-board");
        auto* progress = shown("children-progress");
        // Both positions are mapped to the scene, because the two items need not share a parent.
        // The link must begin to the right of the progress's right edge, and the next check
        // compares the vertical centres, so differing heights do not matter.
        QVERIFY(link->mapToScene({0, 0}).x() > progress->mapToScene({progress->width(), 0}).x());
        QCOMPARE(link->mapToScene({0, link->height() / 2}).y(), progress->mapToScene({0, progress->height() / 2}).y());
        QSignalSpy relatives(panel.get(), &TaskPanel::show_relatives_requested);
        click("children-on-board");
        QTRY_COMPARE(relatives.count(), 1);
        // The signal's argument tells the directions apart: false stands for the children.
        QCOMPARE(relatives.front().at(0).toBool(), false);
    }

    void the_order_section_is_left_out_without_relations_or_the_ability() {
        service->set("GET", relations_path,
                     Service::ok({{"waits_for", Json::array()}, {"blocks", Json::array()}, {"indirect_waits_for", Json::array()},
                                  {"indirect_blocks", Json::array()}, {"ancestors", Json::array()}, {"children", Json::array()}}));
        // Both conditions hold here, empty relations and refused abilities. The empty answer is
        // set before this call because the panel reads the relations while it loads.
        open(false);
        QVERIFY(!shown("task-order"));
        QVERIFY(!shown("task-children"));
        QVERIFY(!shown("children-on-board"));
        QVERIFY(!shown("task-link-pull-request"));
    }

    void pull_request_meta_lines_stay_one_line_at_any_scale() {
        open();
        // The diff comes with the separate status answer and adds to the first row's line, so
        // measuring waits until it is there.
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-pr1-diff"), 10000);
        reveal(shown("pull-request-pr4-meta"));
        // Records whether any repository text was cut. Without it the test would also pass if the
        // narrow window still had room for everything and no eliding was tried.
        bool squeezed = false;
        // Two widths at two scales give four layouts, from the roomiest, 720 at 100 %, to the
        // tightest, 460 at 150 %. The loop ends on the tightest.
        for (const int width : {720, 460}) {
            window->resize(width, window->height());
            for (const std::uint32_t scale : {100u, 150u}) {
                appearance::set_interface_scale(scale);
                QVERIFY(test_support::wait_for_frame(window.get()));
                for (const char* id : {"pr1", "pr2", "pr3", "pr4"}) {
                    const auto name = QStringLiteral("pull-request-") + QString::fromLatin1(id);
                    // The layout may need more than one frame after a resize or a new scale, so
                    // the check is repeated until the line is without fault.
                    QTRY_COMPARE(meta_line_fault(QString::fromLatin1(id)), QString());
                    // Short of room the repository and the branch elide to an ellipsis; only at
                    // 150 % in the narrow window the shortest lines have no room even for that.
                    auto* repository = shown(name + "-repository");
                    auto* branch = shown(name + "-branch");
                    // In the three other layouts both texts must be present. In the tightest one a
                    // missing item is accepted, which is why each is tested for null below.
                    if (width != 460 || scale != 150) QVERIFY2(repository && branch, qPrintable(name));
                    if (repository) QCOMPARE(elision_fault(repository), QString());
                    // The branch is an item around its text, so the text that elides is its first
                    // child. The repository is a text itself.
                    if (branch) QCOMPARE(elision_fault(branch->childItems().front()), QString());
                    if (!repository) continue;
                    squeezed = squeezed || repository->property("truncated").toBool();
                }
            }
        }
        QVERIFY(squeezed);  // the narrow window did cut some
        // With room to spare nothing is cut.
        window->resize(720, window->height());
        appearance::set_interface_scale(150);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_COMPARE(meta_line_fault(QStringLiteral("pr4")), QString());
        // The width is back at 720 with the larger scale kept, and the age must now fit in full,
        // also in the row that carries a diff.
        QVERIFY(!shown("pull-request-pr4-age")->property("truncated").toBool());
        QVERIFY(!shown("pull-request-pr1-age")->property("truncated").toBool());
    }

    // A present repository keeps its place in the meta line even when empty (its gap before the
    // age); an absent one takes none.
    void an_empty_repository_keeps_its_place_in_the_meta_line() {
        // Two pull requests that differ in one thing, an empty repository against none at all.
        // Neither has a branch, which leaves less in the line to affect where the age starts.
        auto empty = pull_request("pr5", 30, "open", true, "Empty repository");
        empty["repository"] = "";
        empty.erase("head_branch");
        auto absent = pull_request("pr6", 31, "open", true, "No repository");
        absent.erase("repository");
        absent.erase("head_branch");
        auto task = Service::task_json("t1", "Fix the login");
        task["pull_requests"] = Json::array({empty, absent});
        // Replaces the task that init() scripted, so only these two rows exist.
        service->answer_load(task);
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-pr6-meta"), 10000);
        auto* repository = shown("pull-request-pr5-repository");
        QVERIFY(repository);
        QCOMPARE(repository->property("text").toString(), QString());
        QVERIFY(!shown("pull-request-pr6-repository"));
        const double gap = shown("pull-request-pr5-meta")->property("spacing").toDouble();
        QVERIFY(gap > 0);
        // An empty repository is 0 wide but still followed by the spacing: with a spacing of 8 the
        // age starts at 8 or beyond. In the other row nothing precedes the age, so it starts at
        // exactly 0.
        QVERIFY2(shown("pull-request-pr5-age")->x() >= gap,
                 qPrintable(QString::number(shown("pull-request-pr5-age")->x())));
        QCOMPARE(shown("pull-request-pr6-age")->x(), 0.0);
        for (const char* id : {"pr5", "pr6"}) QTRY_COMPARE(meta_line_fault(QString::fromLatin1(id)), QString());
    }

    void pull_request_rows_offer_what_their_state_allows() {
        open();
        // The blocker appears only with the status answer. Waiting for it makes sure that the
        // checks below see the row with its conflicts known.
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-pr1-blocker"), 10000);
        // Synced, open, with conflicts: merge offered but disabled.
        QVERIFY(shown("pull-request-merge-pr1"));
        QVERIFY(!shown("pull-request-merge-pr1")->isEnabled());
        QVERIFY(shown("pull-request-pr1-diff"));
        QVERIFY(!shown("pull-request-mark-pr1"));
        QVERIFY(!shown("pull-request-state-pr1"));
        // Kept by hand: mark merged and the state menu, no merge.
        QVERIFY(shown("pull-request-mark-pr2"));
        QVERIFY(shown("pull-request-state-pr2"));
        QVERIFY(!shown("pull-request-merge-pr2"));
        // Finished ones: no buttons; the manual one keeps its state menu.
        QVERIFY(!shown("pull-request-merge-pr3"));
        QVERIFY(!shown("pull-request-state-pr3"));
        QVERIFY(shown("pull-request-state-pr4"));
        // The row's own menu stays for a finished pull request, although its buttons are gone.
        QVERIFY(shown("pull-request-menu-pr3"));
        shoot("pull-requests-section", "task-pull-requests");

        click("pull-request-state-pr2");
        QTRY_VERIFY(shown("popover:pull-request-state-pr2"));
        // The popup is found while it still fades in; the picture has to wait for full opacity.
        QTRY_COMPARE(seen_opacity(shown("popover:pull-request-state-pr2")), 1.0);
        shoot("pull-requests-state-menu");
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:pull-request-state-pr2"));

        // The answer carries the new state, and the row follows it: with "merged" the button that
        // marks it so has nothing left to do and disappears.
        service->set("PATCH", "/p/acme/tasks/t1/pull-requests/pr2",
                     Service::ok({{"pull_request", pull_request("pr2", 13, "merged", false, "Tidy the form")}}));
        click("pull-request-mark-pr2");
        QTRY_VERIFY_WITH_TIMEOUT(service->count("PATCH", "/p/acme/tasks/t1/pull-requests/pr2") == 1, 10000);
        QTRY_VERIFY(!shown("pull-request-mark-pr2"));
    }

    void without_the_ability_rows_have_only_their_menu() {
        open(false);
        // The menu shows that the rows are there, so the missing buttons below are left out by
        // choice and not merely unloaded.
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-menu-pr1"), 10000);
        for (const char* name : {"pull-request-merge-pr1", "pull-request-mark-pr2", "pull-request-state-pr2"})
            QVERIFY2(!shown(name), name);
    }

    void the_merge_dialog_starts_with_squash_and_the_branch_deleted() {
        // Replaces the conflicting status of init() before the panel opens and asks for it, since
        // a pull request with conflicts could not reach the dialog.
        service->set("GET", "/p/acme/tasks/t1/pull-requests/pr1/status",
                     Service::ok({{"status", {{"mergeable_state", "clean"}, {"additions", 1}, {"deletions", 0},
                                              {"changed_files", 1}}}}));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-pr1-diff"), 10000);
        QTRY_VERIFY(shown("pull-request-merge-pr1") && shown("pull-request-merge-pr1")->isEnabled());
        click("pull-request-merge-pr1");
        QTRY_VERIFY(shown("merge-confirm"));
        QVERIFY(shown("merge-method-Squash"));
        // The deletion of the branch is checked from the start, so leaving the branch in place
        // takes a click.
        QVERIFY(shown("merge-delete-branch")->property("checked").toBool());
        QTRY_COMPARE(seen_opacity(shown("merge-confirm")), 1.0);
        shoot("pull-requests-merge-dialog");
        // Both choices are changed from their starting values, so the body below proves that the
        // form's state is sent and not a fixed default: Rebase becomes "rebase", and the cleared
        // box becomes false.
        click("merge-method-Rebase");
        click("merge-delete-branch");
        QTRY_VERIFY(!shown("merge-delete-branch")->property("checked").toBool());
        service->set("POST", "/p/acme/tasks/t1/pull-requests/pr1/merge",
                     Service::ok({{"pull_request", pull_request("pr1", 12, "merged", true, "Remember the user name")}}));
        click("merge-confirm");
        QTRY_VERIFY_WITH_TIMEOUT(service->count("POST", "/p/acme/tasks/t1/pull-requests/pr1/merge") == 1, 10000);
        QVERIFY(Json::parse(task_test::body_text(service->requests("POST", "/p/acme/tasks/t1/pull-requests/pr1/merge").front())) ==
                Json::parse(R"({"method":"rebase","delete_branch":false})"));
        // The row takes the merged state from the answer, and its merge button goes.
        QTRY_VERIFY_WITH_TIMEOUT(!shown("pull-request-merge-pr1"), 10000);
    }

    // The merge dialog fades out after its confirm with the button still under the pointer: a
    // double click, a second click soon after, or a confirm after cancel while it fades merges
    // once at most, and no failure follows a merge that went through.
    void the_merge_dialog_merges_once_however_its_button_is_clicked_while_it_closes() {
        const std::string merge_path = "/p/acme/tasks/t1/pull-requests/pr1/merge";
        service->set("GET", "/p/acme/tasks/t1/pull-requests/pr1/status",
                     Service::ok({{"status", {{"mergeable_state", "clean"}, {"additions", 1}, {"deletions", 0},
                                              {"changed_files", 1}}}}));
        // What happens to the button while the dialog closes, and how many merge requests may come
        // of it. The name is printed when a check fails, because all the cases share the same
        // lines.
        struct Case {
            const char* name;
            bool cancel_first;
            bool double_click;
            std::size_t merges;
        };
        for (const auto& c : {Case{"double click", false, true, 1}, Case{"two clicks 60 ms apart", false, false, 1},
                              Case{"cancel, then confirm 60 ms later", true, false, 0}}) {
            // The service refuses a second merge of the same pull request.
            service->set("POST", merge_path,
                         Service::ok({{"pull_request", pull_request("pr1", 12, "merged", true, "Remember the user name")}}));
            service->on("POST", merge_path, Service::fail(422, "already merged"));
            // The service and the toasts live on through the three cases, so each case counts from
            // its own starting point. A second merge would show up twice: in the number of
            // requests and, through the refusal, as a failure toast.
            const auto merges_before = service->count("POST", merge_path);
            const auto failures_before = failure_toasts();
            open();
            QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-merge-pr1") && shown("pull-request-merge-pr1")->isEnabled(), 10000);
            click("pull-request-merge-pr1");
            QTRY_VERIFY(shown("merge-confirm"));
            // The dialog must be fully open before the clicks, or the fade in would be mixed up
            // with the fade out that is being tested.
            QTRY_COMPARE(seen_opacity(shown("merge-confirm")), 1.0);
            // The pointer turns null when the dialog is destroyed, which is how the test learns
            // that the closing is over.
            QPointer<QObject> dialog = window->findChild<QObject*>(QStringLiteral("merge-dialog"));
            QVERIFY2(dialog, c.name);
            // The place is kept and not looked up again: what matters is a click at the same spot,
            // whatever the closing dialog still has there.
            const QPoint confirm = centre_of(shown("merge-confirm"));
            QTest::mouseMove(window.get(), confirm);
            if (c.cancel_first) click("merge-cancel");
            if (c.double_click) {
                QTest::mouseDClick(window.get(), Qt::LeftButton, {}, confirm);
            } else {
                // With two clicks, the first confirms here and the second follows after 60 ms.
                // With cancel first, this one is skipped, so the only click on the confirm button
                // lands on a dialog that is already closing.
                if (!c.cancel_first) QTest::mouseClick(window.get(), Qt::LeftButton, {}, confirm);
                QTest::qWait(60);
                // If the fade were over within the 60 ms, the next click would miss the dialog and
                // the case would prove nothing.
                QVERIFY2(dialog && dialog->property("visible").toBool(), c.name);  // still fading out
                QTest::mouseClick(window.get(), Qt::LeftButton, {}, confirm);
            }
            QTRY_VERIFY2_WITH_TIMEOUT(!dialog, c.name, 10000);
            // Only a merge changes the row; after a cancel the button rightly stays, so there is
            // nothing to wait for.
            if (c.merges > 0)
                QTRY_VERIFY2_WITH_TIMEOUT(!shown("pull-request-merge-pr1"), c.name, 10000);
            // The condition is never true, so this simply lets 300 ms pass. A late second request
            // or failure toast then has time to arrive and be counted below.
            test_support::wait_until([] { return false; }, std::chrono::milliseconds(300));
            QVERIFY2(service->count("POST", merge_path) - merges_before == c.merges, c.name);
            QVERIFY2(failure_toasts() == failures_before, c.name);
            // The window before the panel, as in cleanup(), so that the next round's open() does
            // not replace a panel still in use by a window.
            window.reset();
            panel.reset();
        }
    }

    // A dialog's form goes with it however the dialog ends: closed in use, destroyed with its
    // window while it closes (the popup then still says it closed, when the view's ids are gone),
    // or destroyed while open. None of it warns.
    void a_dialogs_form_goes_with_it_however_it_ends() {
        // Set before anything is opened. An error in QML script is only printed as a warning, so
        // without this the test would pass in spite of it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|not a function")));
        service->set("GET", "/p/acme/tasks/t1/pull-requests/pr1/status",
                     Service::ok({{"status", {{"mergeable_state", "clean"}, {"additions", 1}, {"deletions", 0},
                                              {"changed_files", 1}}}}));
        for (const char* ending : {"closed", "window gone while closing", "window gone while open"}) {
            open();
            QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-merge-pr1") && shown("pull-request-merge-pr1")->isEnabled(), 10000);
            click("pull-request-merge-pr1");
            QTRY_VERIFY(shown("merge-cancel"));
            QTRY_COMPARE(seen_opacity(shown("merge-cancel")), 1.0);
            // Both the dialog and its form are watched through pointers that turn null on
            // destruction, because either could outlive the other.
            QPointer<QObject> dialog = window->findChild<QObject*>(QStringLiteral("merge-dialog"));
            QVERIFY2(dialog, ending);
            QPointer<QObject> form = dialog->property("form").value<QObject*>();
            QVERIFY2(form, ending);
            // Held as a string so that the comparisons below go by the text and not by the address
            // of the literal.
            const std::string how = ending;
            if (how != "window gone while open") click("merge-cancel");
            // "closed" cancels and keeps the window; "window gone while closing" cancels and
            // destroys the window at once, in the middle of the fade; "window gone while open"
            // only destroys it.
            if (how != "closed") window.reset();
            QTRY_VERIFY2(!dialog, ending);
            QTRY_VERIFY2(!form, ending);
            QCOMPARE(service->count("POST", "/p/acme/tasks/t1/pull-requests/pr1/merge"), 0u);
            // Needed after "closed", where the window still exists; in the other two cases it has
            // gone already and this does nothing.
            window.reset();
            panel.reset();
        }
    }

    // While a link run sends, only the submit button waits: a check box still checks.
    void the_link_dialogs_check_boxes_work_while_it_links() {
        open();
        service->set("GET", "/p/acme/pull-requests",
                     Service::ok({{"pull_requests", Json::array({{{"number", 21}, {"title", "Speed up the board"},
                                                                  {"url", "u"}, {"head_branch", "perf/board"}},
                                                                 {{"number", 22}, {"title", "Document the API"},
                                                                  {"url", "u"}, {"head_branch", "docs/api"}}})}}));
        // The answer takes 5 s, which keeps the run going while the second box is clicked and the
        // button is checked.
        service->set("POST", "/p/acme/tasks/t1/pull-requests",
                     Service::ok({{"pull_request", pull_request("pr21", 21, "open", true, "Speed up the board")}})
                         .after(std::chrono::milliseconds(5000)));
        // The newly linked pull request is open and synced like pr1, whose status the panel asks
        // for, so an answer is ready for this one too.
        service->set("GET", "/p/acme/tasks/t1/pull-requests/pr21/status",
                     Service::ok({{"status", {{"mergeable_state", "clean"}, {"additions", 1}, {"deletions", 0},
                                              {"changed_files", 1}}}}));
        click("task-link-pull-request");
        click("pull-request-pick-21");
        QTRY_VERIFY(shown("pull-request-submit")->isEnabled());
        click("pull-request-submit");
        QTRY_VERIFY(!shown("pull-request-submit")->isEnabled());
        click("pull-request-pick-22");
        QTRY_VERIFY(shown("pull-request-pick-22")->property("checked").toBool());
        // A second checked box does not enable the button again while the run is under way.
        QVERIFY(!shown("pull-request-submit")->isEnabled());
        // The limit has to exceed the 5 s that the answer takes. Checking a box during the run
        // does not keep the dialog open.
        QTRY_COMPARE_WITH_TIMEOUT(kit::Toasts::instance().dialog_count(), 0, 15000);
        // Only number 21 was sent: the run covers what was checked when it started, and 22 was
        // checked later.
        QCOMPARE(service->count("POST", "/p/acme/tasks/t1/pull-requests"), 1u);
    }

    // A pasted link that went through closes the dialog; while it fades, its link still filled
    // in, a click on its submit button sends nothing more.
    void the_link_dialog_sends_a_pasted_link_once_while_it_closes() {
        open();
        const std::string link_path = "/p/acme/tasks/t1/pull-requests";
        service->set("POST", link_path, Service::ok({{"pull_request", pull_request("pr6", 30, "open", false, "Pasted")}}));
        click("task-link-pull-request");
        QTRY_VERIFY(shown("pull-request-mode"));
        click("pull-request-mode");
        click("pull-request-url");
        type("https://git.example/acme/app/pull/30");
        QPointer<QObject> dialog = window->findChild<QObject*>(QStringLiteral("link-pull-request-dialog"));
        QVERIFY(dialog);
        auto* form = dialog->property("form").value<QObject*>();
        QVERIFY(form);
        // The form is held as a plain QObject, so its signal is named by text and looked up at run
        // time.
        QSignalSpy closing(form, SIGNAL(close_requested()));
        QTRY_VERIFY(shown("pull-request-submit")->isEnabled());
        // Taken before the first click, so that the second goes to the same spot without looking
        // for the button in a closing dialog.
        const QPoint submit = centre_of(shown("pull-request-submit"));
        click("pull-request-submit");
        // The request to close is the sign that the link went through; from here on the dialog is
        // only fading.
        QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, 10000);
        QVERIFY(dialog && dialog->property("visible").toBool());  // still fading out
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, submit);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        // Lets 300 ms pass so that a second request, if the late click had caused one, would be
        // counted.
        test_support::wait_until([] { return false; }, std::chrono::milliseconds(300));
        QCOMPARE(service->count("POST", link_path), 1u);
    }

    void the_link_dialog_lists_first_and_switches_to_a_link() {
        open();
        // Number 12 is in the list on purpose: it is also pr1 of the task, so the dialog has to
        // leave it out and offer only 21 and 22.
        service->set("GET", "/p/acme/pull-requests",
                     Service::ok({{"pull_requests", Json::array({{{"number", 12}, {"title", "Remember the user name"},
                                                                  {"url", "u"}, {"head_branch", "fix/login-12"}},
                                                                 {{"number", 21}, {"title", "Speed up the board"},
                                                                  {"url", "u"}, {"head_branch", "perf/board"}},
                                                                 {{"number", 22}, {"title", "Document the API"},
                                                                  {"url", "u"}, {"head_branch", "docs/api"}}})}})
                         .after(std::chrono::milliseconds(300)));
        click("task-link-pull-request");
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-pick-21"), 10000);
        QVERIFY(!shown("pull-request-pick-12"));  // linked already, in sync
        QVERIFY(!shown("pull-request-submit")->isEnabled());
        click("pull-request-pick-22");
        click("pull-request-pick-21");
        // The button's text counts the checked rows.
        QTRY_COMPARE(shown("pull-request-submit")->property("text").toString(), QStringLiteral("Link 2"));
        shoot("pull-requests-link-dialog-list");
        click("pull-request-mode");
        QTRY_VERIFY(shown("pull-request-url"));
        QVERIFY(shown("pull-request-form-Open"));
        // The two rows checked in the list do not count in this mode: without a link the button
        // stays disabled.
        QVERIFY(!shown("pull-request-submit")->isEnabled());
        shoot("pull-requests-link-dialog-link");
        click("pull-request-cancel");
        QTRY_COMPARE(kit::Toasts::instance().dialog_count(), 0);
        // Cancelling drops both the checked rows and the link form without sending anything.
        QCOMPARE(service->count("POST", "/p/acme/tasks/t1/pull-requests"), 0u);
    }

    // Enter in the search field links what is checked; Enter in the link field links the link,
    // while Enter in its title field sends nothing.
    void enter_in_the_search_and_link_fields_submits() {
        open();
        service->set("GET", "/p/acme/pull-requests",
                     Service::ok({{"pull_requests", Json::array({{{"number", 21}, {"title", "Speed up the board"},
                                                                  {"url", "u"}, {"head_branch", "perf/board"}},
                                                                 {{"number", 22}, {"title", "Document the API"},
                                                                  {"url", "u"}, {"head_branch", "docs/api"}}})}}));
        const std::string link_path = "/p/acme/tasks/t1/pull-requests";
        service->set("POST", link_path, Service::ok({{"pull_request", pull_request("pr5", 22, "open", true, "Document the API")}}));
        click("task-link-pull-request");
        QTRY_VERIFY_WITH_TIMEOUT(shown("pull-request-pick-22"), 10000);
        click("pull-request-pick-22");
        click("pull-request-search");
        // "docs" is in the branch of 22, docs/api, but in neither the title nor the branch of 21,
        // which leaves the list. Waiting for that shows that the filter has been applied before
        // Enter is pressed.
        type("docs");
        QTRY_VERIFY(!shown("pull-request-pick-21"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(kit::Toasts::instance().dialog_count(), 0, 10000);
        QCOMPARE(service->count("POST", link_path), 1u);
        // A pull request picked from the list is sent by its number alone.
        QVERIFY(Json::parse(task_test::body_text(service->requests("POST", link_path).front())) ==
                Json::parse(R"({"number":22})"));

        // The second half uses a new dialog on the same path, so the requests counted at the end
        // include the one from the list.
        service->set("POST", link_path, Service::ok({{"pull_request", pull_request("pr6", 30, "open", false, "Pasted")}}));
        click("task-link-pull-request");
        QTRY_VERIFY(shown("pull-request-mode"));
        click("pull-request-mode");
        click("pull-request-url");
        type("https://git.example/acme/app/pull/30");
        click("pull-request-title");
        type("Pasted");
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(test_support::wait_for_frame(window.get()));
        // A run disables the button while it sends, so an enabled button together with the dialog
        // still open shows that Enter in the title field did nothing.
        QVERIFY(shown("pull-request-submit") && shown("pull-request-submit")->isEnabled());  // no run started
        QCOMPARE(kit::Toasts::instance().dialog_count(), 1);
        click("pull-request-url");
        // The same key, now in the link field, submits the form, including the title typed before.
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(kit::Toasts::instance().dialog_count(), 0, 10000);
        const auto posts = service->requests("POST", link_path);
        QCOMPARE(posts.size(), 2u);
        // The state was not touched in the form, so "open" is the value it starts with.
        QVERIFY(Json::parse(task_test::body_text(posts.back())) ==
                Json({{"url", "https://git.example/acme/app/pull/30"}, {"title", "Pasted"}, {"state", "open"}}));
    }
};

// Supplies main() with the application object that the window needs. The class is declared in a
// source file, so the generated moc code has to be included after it, as on the next line.
QTEST_MAIN(RelationsWindowTest)
#include "relations_window_test.moc"
