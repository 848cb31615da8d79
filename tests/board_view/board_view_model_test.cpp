// The board view's model without a window: a recording network stands in for the service and a
// test clock drives the frames, the page's geometry is recorded by hand. Drags begun while the
// previous drop still settles, and each part of the view on its own: the composer, the priority
// dial, the task overlay, the layout's scrolls and the notices the view emits.

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "board/notices.h"
#include "board/relatives.h"
#include "board/view.h"
#include "board_model/board_harness.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "dropdown.h"
#include "kit/layers.h"
#include "kit/popup_menu.h"
#include "kit/theme.h"
#include "prefs.h"
#include "support/quick.h"

using board_test::FakeNetwork;
using board_test::task_json;
using namespace std::chrono_literals;

class BoardViewModelTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<board_test::FakeHub> hub;
    board::Clock::time_point now{};
    std::unique_ptr<board::BoardView> view;

    // A loaded board: columns c1 (tasks 1, 2, 3), c2 and c3 (empty), 300 wide and 12 apart, each
    // card 100 high, laid out as the page would report them. Paged, c2 and c3 instead hold one
    // task each (4 and 5) and say more pages follow.
    void make_loaded(bool paged = false) {
        network = std::make_shared<FakeNetwork>();
        hub = std::make_shared<board_test::FakeHub>();
        board::Services services;
        services.network = network;
        services.hub = hub;
        services.now = [this] { return now; };
        services.today = [] { return QDate(2026, 3, 9); };
        view = std::make_unique<board::BoardView>(services, "acme");
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b"),
                                                        task_json("3", "c1", "c")}},
                                           {"c2", "b", paged ? std::vector{task_json("4", "c2", "a")} : std::vector<sdk::Json>{}, paged},
                                           {"c3", "c", paged ? std::vector{task_json("5", "c3", "a")} : std::vector<sdk::Json>{}, paged}});
        QVERIFY(view->load_state().ready());
        view->layout().record_viewport(0, 0, 1200, 800, 0);
        const QString columns[] = {"c1", "c2", "c3"};
        for (int i = 0; i < 3; ++i) {
            view->layout().record_column(i, columns[i], 312.0 * i, 0, 300, 700);
            view->layout().record_list_area(columns[i], 312.0 * i, 40, 300, 660, 0, 400);
        }
        view->layout().record_columns_row(3, 0, 0, 0);
        for (int i = 0; i < 3; ++i) view->layout().record_card(QString::number(i + 1), 0, 48 + 108.0 * i, 300, 100);
        view->frame();
    }
    std::vector<std::string> ids(std::size_t column) const {
        std::vector<std::string> out;
        for (const auto& task : (*view->board().columns())[column]->tasks) out.push_back(task->id);
        return out;
    }
    std::vector<std::string> column_ids() const {
        std::vector<std::string> out;
        for (const auto& column : *view->board().columns()) out.push_back(column->column.id);
        return out;
    }
    // Frames until the drop has settled and been applied.
    void settle() {
        now += 300ms;
        view->frame();
        QVERIFY(!view->drag().dragging());
    }
    // The body of the one request sent to this path.
    sdk::Json sent_body(const std::string& path) { return sent_body_of("POST", path); }
    sdk::Json sent_body_of(const std::string& method, const std::string& path) {
        const auto* sent = network->find(method, path);
        return sent ? sdk::Json::parse(sent->body) : sdk::Json();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(test_support::use_private_config()); }
    void cleanup() { view.reset(); }

    // The view opens in the mode stored for its board; only the exact stored names count.
    void the_view_opens_in_the_stored_mode() {
        using Mode = board::BoardView::Mode;
        const struct {
            const char* stored;
            Mode mode;
        } cases[] = {{"table", Mode::Table}, {"list", Mode::List}, {"kanban", Mode::Kanban}, {"Table", Mode::Kanban},
                     {"", Mode::Kanban}};
        const prefs::Prefs saved = prefs::current();
        for (const auto& c : cases) {
            prefs::Prefs p = saved;
            p.board_views["acme"] = c.stored;
            prefs::replace(p);
            board::Services services;
            services.network = std::make_shared<FakeNetwork>();
            board::BoardView opened(services, "acme");
            QVERIFY2(opened.mode() == c.mode, c.stored);
        }
        prefs::replace(saved);
    }

    // A card grabbed while the previous drop settles: its place is the one the drop left it in,
    // so its own move is sent with the right neighbours.
    void a_card_grabbed_while_a_drop_settles_starts_from_where_that_drop_left_it() {
        make_loaded();
        // Card 1 to the empty column c2; released, it settles for 0.2 s.
        QVERIFY(view->drag().start_card_drag("1", 20, 20));
        view->drag().move(312 + 150, 100);
        view->drag().release(true);
        now += 50ms;
        view->frame();
        QVERIFY(view->session().settling());
        QCOMPARE(ids(0), (std::vector<std::string>{"1", "2", "3"}));  // not applied yet

        // Card 2, grabbed now, is the first of c1 once card 1 has gone; it goes below card 3.
        QVERIFY(view->drag().start_card_drag("2", 20, 20));
        QCOMPARE(ids(0), (std::vector<std::string>{"2", "3"}));
        QCOMPARE(ids(1), (std::vector<std::string>{"1"}));
        QCOMPARE(view->session().card()->source, (drag::GapKey{"c1", 0}));
        view->drag().move(150, 600);
        QCOMPARE(view->session().card()->target, (drag::GapKey{"c1", 1}));
        view->drag().release(true);
        settle();

        QCOMPARE(ids(0), (std::vector<std::string>{"3", "2"}));
        QCOMPARE(network->count("POST", "/p/acme/tasks/1/move"), 1u);
        QCOMPARE(network->count("POST", "/p/acme/tasks/2/move"), 1u);
        const auto body = sent_body("/p/acme/tasks/2/move");
        QCOMPARE(body.value("column_id", ""), std::string("c1"));
        QCOMPARE(body.value("after_id", ""), std::string("3"));
    }

    // A dropped card settles exactly where the card is then drawn: the page insets each list 8 px
    // inside its column, and the settle ends on the list's own edge, at any scale.
    void a_dropped_card_settles_where_it_is_then_drawn() {
        make_loaded();
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("c%1").arg(i + 1);
            view->column_cards(id);  // each column's cards, as its page column asks for them
            view->layout().record_list_area(id, 312.0 * i + 8, 40, 284, 660, 0, 400);
        }
        view->frame();
        QVERIFY(view->drag().start_card_drag("1", 20, 20));
        view->drag().move(312 + 150, 100);
        now += 16ms;
        view->frame();  // lays the gap out where the card will land
        view->drag().release(true);
        const auto end = view->session().settle_position(view->layout().geometry(), now + 1s);
        QVERIFY(end.has_value());
        settle();
        view->frame();
        QCOMPARE(ids(1), (std::vector<std::string>{"1"}));
        const drag::Bounds* card = view->layout().geometry().card("1");
        QVERIFY(card != nullptr);
        QCOMPARE(end->x, 320.0f);
        QCOMPARE(end->x, card->x);
        QCOMPARE(end->y, card->y);
    }

    // What the pointer holds can vanish under it: a card deleted or moved to another column by
    // someone else, or a held column deleted. Its item goes and never reports the release, so the
    // drag ends there: no ghost, the board reloads again and the frames stop. A change elsewhere
    // keeps the drag.
    void a_drag_ends_when_what_it_holds_leaves_its_place() {
        const struct {
            const char* name;
            bool column;  // a column drag of c1, else a card drag of task 1
            const char* event;
            sdk::Json data;
            bool ends;
        } cases[] = {
            {"held card deleted", false, "TaskDeleted", {{"id", "1"}}, true},
            {"held card moved", false, "TaskUpdated", {{"task", task_json("1", "c3", "a")}}, true},
            {"held card's column deleted", false, "ColumnDeleted", {{"id", "c1"}}, true},
            {"another card deleted", false, "TaskDeleted", {{"id", "2"}}, false},
            {"held card renamed in place", false, "TaskUpdated", {{"task", task_json("1", "c1", "a")}}, false},
            {"held column deleted", true, "ColumnDeleted", {{"id", "c1"}}, true},
            {"another column deleted", true, "ColumnDeleted", {{"id", "c3"}}, false},
        };
        for (const auto& c : cases) {
            make_loaded();
            if (c.column) {
                QVERIFY(view->drag().start_column_drag("c1", 150, 20));
            } else {
                QVERIFY(view->drag().start_card_drag("1", 20, 20));
            }
            view->drag().move(312 + 150, 100);
            now += 50ms;
            view->frame();
            QVERIFY(view->board().dragging());
            QVERIFY2(view->drag().ghost_kind()
                         == (c.column ? board::BoardDrag::GhostKind::Column : board::BoardDrag::GhostKind::Card),
                     c.name);
            QSignalSpy changed(&view->drag(), &board::BoardDrag::changed);

            hub->message("presence-projects.p1", c.event, c.data);
            now += 50ms;
            view->frame();
            QVERIFY2(view->drag().dragging() == !c.ends, c.name);
            QVERIFY2(view->board().dragging() == !c.ends, c.name);
            QVERIFY2(view->drag().ghost().isEmpty() == c.ends, c.name);
            QVERIFY2((view->drag().ghost_kind() == board::BoardDrag::GhostKind::None) == c.ends, c.name);
            if (!c.ends) continue;
            QVERIFY2(changed.count() >= 1, c.name);
            now += 1s;
            QVERIFY2(!view->frame(), c.name);  // nothing left to animate
            // The release the vanished item might still send changes nothing.
            view->drag().release(true);
            now += 300ms;
            view->frame();
            QVERIFY2(!view->drag().dragging(), c.name);
            QCOMPARE(network->count("POST", "/p/acme/tasks/1/move"), 0u);
            QCOMPARE(network->count("POST", "/p/acme/columns/c1/move"), 0u);
        }
    }

    // A first page that does not fill its list asks for the next at the first wheel over the
    // list, not when the list is laid out or scrolled otherwise.
    void a_column_asks_for_pages_only_from_the_wheel() {
        make_loaded(true);
        QVERIFY(view->column_cards("c2"));
        view->frame();
        view->layout().record_list_area("c2", 312, 40, 300, 660, 10, 400);
        view->frame();
        QCOMPARE(network->count("GET", "/p/acme/columns/c2/tasks"), 1u);
        view->list_wheel("c2");
        QCOMPARE(network->count("GET", "/p/acme/columns/c2/tasks"), 2u);
        view->list_wheel("c2");  // that page is still loading
        QCOMPARE(network->count("GET", "/p/acme/columns/c2/tasks"), 2u);
    }

    // A relatives focus reveals each relative where the board holds it now; the answer's column
    // counts only for a relative the board has not loaded. Revealing a column whose loaded
    // tasks lack the relative asks for its next page.
    void the_relatives_reveal_follows_the_board_before_the_answer() {
        make_loaded(true);
        for (const char* id : {"c1", "c2", "c3"}) QVERIFY(view->column_cards(id));
        view->show_relatives("p", false);
        // Task 2 was in c3 when the service answered, and is in c1 now; task 9 is not loaded.
        const sdk::Json children = sdk::Json::array(
            {{{"id", "2"}, {"title", "Task 2"}, {"column_id", "c3"}}, {{"id", "9"}, {"title", "Task 9"}, {"column_id", "c2"}}});
        FakeNetwork::ok(network->get("GET", "/p/acme/tasks/p/relations"),
                        {{"waits_for", sdk::Json::array()},
                         {"blocks", sdk::Json::array()},
                         {"indirect_waits_for", sdk::Json::array()},
                         {"indirect_blocks", sdk::Json::array()},
                         {"ancestors", sdk::Json::array()},
                         {"children", children}});
        QVERIFY(view->relatives().active());
        for (int i = 0; i < 3; ++i) {
            now += 20ms;
            view->frame();
        }
        QCOMPARE(network->count("GET", "/p/acme/columns/c2/tasks"), 2u);  // the first page and the next
        QCOMPARE(network->count("GET", "/p/acme/columns/c3/tasks"), 1u);  // the first page only
    }

    // The same for columns: the second column grabbed takes its index after the first drop.
    void a_column_grabbed_while_a_drop_settles_starts_from_where_that_drop_left_it() {
        make_loaded();
        QVERIFY(view->drag().start_column_drag("c1", 150, 20));
        view->drag().move(900, 20);
        view->drag().release(true);
        now += 50ms;
        view->frame();
        QVERIFY(view->session().settling());

        // c3 is second once c1 is last; dropped at the end it goes after c1.
        QVERIFY(view->drag().start_column_drag("c3", 150, 20));
        QCOMPARE(column_ids(), (std::vector<std::string>{"c2", "c3", "c1"}));
        QCOMPARE(view->session().column()->source, std::size_t(1));
        view->drag().move(900, 20);
        QCOMPARE(view->session().column()->target, std::size_t(2));
        view->drag().release(true);
        settle();

        QCOMPARE(column_ids(), (std::vector<std::string>{"c2", "c1", "c3"}));
        QCOMPARE(network->count("POST", "/p/acme/columns/c1/move"), 1u);
        QCOMPARE(network->count("POST", "/p/acme/columns/c3/move"), 1u);
        QCOMPARE(sent_body("/p/acme/columns/c3/move").value("before_id", ""), std::string("c1"));
    }

    // While a card is held only the columns its drag touches are laid out again; a column the
    // gap has left still gets its last layout, without the gap.
    void a_column_the_held_card_left_closes_its_gap() {
        make_loaded();
        board::ColumnCards* c2 = view->column_cards("c2");
        board::ColumnCards* c3 = view->column_cards("c3");
        view->frame();
        const double empty_height = c2->content_height();
        QVERIFY(view->drag().start_card_drag("1", 20, 20));
        view->drag().move(312 + 150, 100);
        for (int i = 0; i < 5; ++i) {
            now += 50ms;
            view->frame();
        }
        QVERIFY(c2->content_height() > empty_height + 50);  // the gap is open
        view->drag().move(624 + 150, 100);
        for (int i = 0; i < 8; ++i) {
            now += 50ms;
            view->frame();
        }
        QCOMPARE(view->session().card()->target.column_id, std::string("c3"));
        QCOMPARE(c2->content_height(), empty_height);
        QVERIFY(c3->content_height() > empty_height + 50);
        view->drag().release(true);
        settle();
        QCOMPARE(ids(2), (std::vector<std::string>{"1"}));
    }

    // The composer's secondary Enter: the task opens over the board once the service made it;
    // the plain Enter keeps the board as it is.
    void the_composer_opens_the_task_it_made_when_asked() {
        make_loaded();
        view->composer().open("c1");
        view->composer().submit("Plain", false);
        FakeNetwork::ok(network->get("POST", "/p/acme/tasks"), {{"task", task_json("n1", "c1", "0")}});
        QVERIFY(!view->overlay().state().contains("task_id"));
        QCOMPARE(view->composer().column(), QStringLiteral("c1"));

        view->composer().submit("Opened", true);
        QVERIFY(!view->overlay().state().contains("task_id"));  // not before the service answers
        FakeNetwork::ok(network->get("POST", "/p/acme/tasks"), {{"task", task_json("n2", "c1", "00")}});
        QCOMPARE(view->overlay().state().value("task_id").toString(), QStringLiteral("n2"));
        QVERIFY(view->composer().closing());
    }
    // The composer: it opens at the top of its list, closes after its animation, goes at once
    // when a drag begins, sends only a trimmed title, and comes back with the title a failed
    // create sent.
    void the_composer_opens_closes_and_gives_back_a_failed_title() {
        make_loaded();
        board::ColumnCards* cards = view->column_cards("c1");
        view->layout().record_list_area("c1", 0, 40, 300, 660, 120, 1400);
        QSignalSpy scrolled(cards, &board::ColumnCards::scroll_requested);
        QSignalSpy focused(&view->composer(), &board::BoardComposer::focus_wanted);
        view->composer().open("c1");
        QCOMPARE(view->composer().column(), QStringLiteral("c1"));
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(focused.count(), 0);
        view->composer().open("c1");  // open here already: its input takes the focus
        QCOMPARE(focused.count(), 1);
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(cards->scroll_y(), 0.0);
        QCOMPARE(view->layout().list_content_y("c1"), 0.0);

        view->composer().submit("   ", false);
        QCOMPARE(network->count("POST", "/p/acme/tasks"), 0u);

        view->composer().close();
        QVERIFY(view->composer().closing());
        view->composer().submit("Too late", false);  // a closing composer sends nothing
        QCOMPARE(network->count("POST", "/p/acme/tasks"), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(view->composer().column(), QString(), 2000);

        view->composer().open("c2");
        QVERIFY(view->drag().start_card_drag("1", 20, 20));
        QCOMPARE(view->composer().column(), QString());  // no closing animation under a drag
        view->drag().release(true);
        settle();

        view->composer().open("c2");
        QSignalSpy wanted(&view->composer(), &board::BoardComposer::text_wanted);
        view->composer().submit("  Write the notes ", false);
        QCOMPARE(sent_body("/p/acme/tasks").value("title", ""), std::string("Write the notes"));
        view->composer().close();
        QTRY_COMPARE_WITH_TIMEOUT(view->composer().column(), QString(), 2000);
        FakeNetwork::fail(network->get("POST", "/p/acme/tasks"), 500);
        QCOMPARE(view->composer().column(), QStringLiteral("c2"));
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(wanted.at(0).at(0).toString(), QStringLiteral("Write the notes"));
    }

    // The dial: opened near the window's edge it stays inside; only a value other than the
    // committed one is sent; a refusal changes the card back but not the dial; clearing closes it.
    void the_dial_sends_changes_only_and_keeps_its_value_after_a_refusal() {
        make_loaded();
        view->layout().record_window(1200, 800);
        view->dial().open_at("1", 1199, 799);
        const QVariantMap opened = view->dial().info();
        QCOMPARE(opened.value("task_id").toString(), QStringLiteral("1"));
        QVERIFY(opened.value("x").toDouble() <= 1200 - 74);
        QVERIFY(opened.value("y").toDouble() <= 800 - 74);
        view->dial().open_at("missing", 100, 100);
        QCOMPARE(view->dial().info().value("task_id").toString(), QStringLiteral("1"));

        view->dial().commit(3);
        QCOMPARE(network->count("PATCH", "/p/acme/tasks/1"), 1u);
        QCOMPARE(sent_body_of("PATCH", "/p/acme/tasks/1").value("priority", 0), 3);
        view->dial().commit(3);
        QCOMPARE(network->count("PATCH", "/p/acme/tasks/1"), 1u);

        // A refusal puts the card's old priority back; the dial keeps what it committed, so its
        // clear area does not come or go under the pointer.
        FakeNetwork::fail(network->get("PATCH", "/p/acme/tasks/1"), 500);
        QCOMPARE((*view->board().columns())[0]->tasks[0]->priority, 0);
        QCOMPARE(view->dial().info().value("value").toLongLong(), 3);
        QCOMPARE(view->dial().info().value("committed").toLongLong(), 3);
        view->dial().commit(3);
        QCOMPARE(network->count("PATCH", "/p/acme/tasks/1"), 1u);
        view->dial().commit(5);
        QCOMPARE(network->count("PATCH", "/p/acme/tasks/1"), 2u);

        QVERIFY(view->escape());  // Escape closes the dial first
        QVERIFY(!view->dial().is_open());
        view->dial().open_on_card("2");
        QCOMPARE(view->dial().info().value("task_id").toString(), QStringLiteral("2"));
        view->dial().commit(4);
        QVERIFY(view->dial().is_open());
        view->dial().commit(0);  // the clear button
        QVERIFY(!view->dial().is_open());
        QCOMPARE(network->count("PATCH", "/p/acme/tasks/2"), 2u);
    }

    // The overlay: a task opens over a loaded board only; a press on the scrim that ends a
    // resize keeps it; once closed and faded it lets its state go.
    void the_overlay_opens_over_a_loaded_board_and_closes_after_its_fade() {
        network = std::make_shared<FakeNetwork>();
        board::Services services;
        services.network = network;
        services.now = [this] { return now; };
        services.today = [] { return QDate(2026, 3, 9); };
        view = std::make_unique<board::BoardView>(services, "acme");
        view->open_task("1");
        QVERIFY(view->overlay().state().isEmpty());  // not loaded yet
        view.reset();

        make_loaded();
        view->open_task("2");
        QCOMPARE(view->overlay().state().value("task_id").toString(), QStringLiteral("2"));
        QCOMPARE(view->overlay().shown_task(), std::optional<std::string>("2"));

        view->overlay().edge_press();
        QVERIFY(view->overlay().state().value("resizing").toBool());
        view->overlay().scrim_clicked();
        QVERIFY(!view->overlay().state().value("closing").toBool());
        view->overlay().edge_release();
        view->overlay().scrim_clicked();
        QVERIFY(view->overlay().state().value("closing").toBool());
        QCOMPARE(view->overlay().shown_task(), std::nullopt);
        QVERIFY(view->wants_frame());

        now += 2s;
        view->frame();
        QVERIFY(view->overlay().state().isEmpty());
    }

    // In low-vision mode the overlay's animations are at their end at once: the panel stands
    // docked and opaque as it opens, full width without a shift, and a closed one is gone at the
    // next frame.
    void the_overlay_does_not_animate_in_low_vision() {
        auto& theme = kit::Theme::instance();
        theme.set_low_vision(true);
        struct Restore {
            ~Restore() { kit::Theme::instance().set_low_vision(false); }
        } restore;
        make_loaded();
        view->open_task("2");
        auto state = view->overlay().state();
        QCOMPARE(state.value("fade").toDouble(), 1.0);
        QCOMPARE(state.value("x").toDouble(), 1200.0 - 680.0);
        view->frame();
        QVERIFY(!view->wants_frame());

        view->overlay().toggle_full();
        state = view->overlay().state();
        QVERIFY(state.value("full").toBool());
        QCOMPARE(state.value("x").toDouble(), 0.0);

        view->overlay().scrim_clicked();
        QVERIFY(view->overlay().state().value("closing").toBool());
        view->frame();
        QVERIFY(view->overlay().state().isEmpty());
    }

    // A card menu's entry acts on the next turn, on the view as it is then: it opens the task
    // over a view that still exists, and does nothing and tells nothing once the view has gone.
    void a_card_menu_entry_acts_only_on_a_view_that_still_exists() {
        auto& toasts = kit::Toasts::instance();
        for (const bool leave : {false, true}) {
            make_loaded();
            view->open_card_menu("1", 10, 10);
            kit::PopupMenu* menu = view->card_menu()->menu();
            QVERIFY(menu);
            const int before = toasts.rowCount();
            menu->activate(0);  // Open
            QVERIFY(view->overlay().state().isEmpty());  // not yet: on the next turn
            if (leave) view.reset();
            QTest::qWait(20);
            QCOMPARE(toasts.rowCount(), before);
            if (!leave) QCOMPARE(view->overlay().state().value("task_id").toString(), QStringLiteral("1"));
        }
    }

    // The layout: the row's scroll stays within its bounds, and a scroll of the row moves what
    // was recorded inside it (the next drag reads the cards where they are now).
    void the_columns_row_scrolls_within_bounds_and_moves_what_it_holds() {
        make_loaded();
        view->layout().record_columns_row(3, 0, 0, 500);
        QSignalSpy scrolled(&view->layout(), &board::BoardLayout::columns_scroll_requested);
        const struct {
            double delta;
            double expected;
        } cases[] = {{-200, 200}, {-10000, 500}, {150, 350}, {10000, 0}};
        for (const auto& c : cases) {
            view->layout().shift_wheel(c.delta);
            QCOMPARE(view->layout().columns_scroll_x(), c.expected);
        }
        QCOMPARE(scrolled.count(), 4);

        const float card_x = view->geometry().card("1")->x;
        const float list_x = view->geometry().list_area("c2")->x;
        view->layout().record_columns_scroll(-120, 120);
        QCOMPARE(view->geometry().card("1")->x, card_x - 120);
        QCOMPARE(view->geometry().list_area("c2")->x, list_x - 120);
        QCOMPARE(view->geometry().column("c3")->x, 312.0f * 2 - 120);
    }

    // The column rows' texts made here follow the interface language as row changes.
    void the_column_rows_follow_the_interface_language() {
        i18n::set_current_locale("en");
        make_loaded();
        auto* columns = qobject_cast<QAbstractListModel*>(view->columns());
        QVERIFY(columns);
        const int role = columns->roleNames().key("menu_tooltip");
        QCOMPARE(columns->data(columns->index(0), role).toString(), QStringLiteral("Column c1 column menu"));
        QSignalSpy reset(columns, &QAbstractItemModel::modelReset);
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        QVERIFY(view->wants_frame());
        view->frame();
        QCOMPARE(columns->data(columns->index(0), role).toString(),
                 QString::fromStdString(i18n::translate_with("board.column_menu", {{"column", "Column c1"}})));
        QVERIFY(!columns->data(columns->index(0), role).toString().startsWith("Column c1 column"));
        QCOMPARE(reset.count(), 0);
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
    }

    // What the board tells the view: a failed create reopens the composer in its column with
    // the title (only into an empty input) and says so; a partial restore gives both counts; a
    // task to open opens with no notice.
    void the_board_events_show_their_notices() {
        i18n::set_current_locale("en");
        const struct {
            const char* name;
            board::BoardEvent event;
            QString toast;  // empty: none
        } cases[] = {
            {"create failed", {.kind = board::BoardEvent::Kind::CreateFailed, .column_id = "c2", .title = "Draft"},
             QStringLiteral("Could not create the task")},
            {"restored partly", {.kind = board::BoardEvent::Kind::RestoredPartly, .restored = 2, .skipped = 1},
             QStringLiteral("2 restored, 1 skipped — they changed after the deletion")},
            {"open task", {.kind = board::BoardEvent::Kind::OpenTask, .task_id = "2"}, QString()},
            {"save failed", {.kind = board::BoardEvent::Kind::SaveFailed}, QStringLiteral("Could not save the column")},
        };
        auto& toasts = kit::Toasts::instance();
        const int text_role = toasts.roleNames().key("text");
        for (const auto& c : cases) {
            make_loaded();
            board::BoardNotices notices;
            notices.set_view(view.get());
            QSignalSpy wanted(&view->composer(), &board::BoardComposer::text_wanted);
            const int before = toasts.rowCount();
            Q_EMIT view->board().event(c.event);
            QCOMPARE(toasts.rowCount(), before + (c.toast.isEmpty() ? 0 : 1));
            if (!c.toast.isEmpty()) {
                const QModelIndex last = toasts.index(toasts.rowCount() - 1, 0);
                QCOMPARE(last.data(text_role).toString(), c.toast);
                toasts.dismiss(last.data(toasts.roleNames().key("toast_id")).toInt());
            }
            switch (c.event.kind) {
            case board::BoardEvent::Kind::CreateFailed:
                QCOMPARE(view->composer().column(), QStringLiteral("c2"));
                QCOMPARE(wanted.count(), 1);
                QCOMPARE(wanted.at(0).at(0).toString(), QStringLiteral("Draft"));
                break;
            case board::BoardEvent::Kind::OpenTask:
                QCOMPARE(view->overlay().state().value("task_id").toString(), QStringLiteral("2"));
                break;
            default:
                break;
            }
        }
    }

    // The deletion notice is a success toast; it offers "undo-delete" exactly when the user may
    // revert history, and its action restores the batch.
    void the_deletion_notice_offers_undo_only_with_the_ability() {
        const struct {
            const char* name;
            bool may_revert;
        } cases[] = {{"may revert", true}, {"may not revert", false}};
        auto& toasts = kit::Toasts::instance();
        const auto role = [&toasts](const char* name) { return toasts.roleNames().key(name); };
        for (const auto& c : cases) {
            make_loaded();
            hub->message("presence-projects.p1", "ProjectUpdated", sdk::Json::object());
            sdk::Json project = board_test::project_json("p1");
            project["abilities"] = {{"history_revert", c.may_revert}};
            FakeNetwork::ok(network->get("GET", "/p/acme"), {{"project", project}});
            board::BoardNotices notices;
            notices.set_view(view.get());
            const int before = toasts.rowCount();
            Q_EMIT view->board().event(
                board::BoardEvent{.kind = board::BoardEvent::Kind::TasksDeleted, .batch_id = "b1", .count = 2});
            QCOMPARE(toasts.rowCount(), before + 1);
            const QModelIndex last = toasts.index(toasts.rowCount() - 1, 0);
            QVERIFY2(last.data(role("kind")).value<kit::Toasts::Kind>() == kit::Toasts::Kind::Success, c.name);
            QCOMPARE(last.data(role("text")).toString(), QStringLiteral("2 tasks deleted"));
            QCOMPARE(last.data(role("action_id")).toString(), c.may_revert ? QStringLiteral("undo-delete") : QString());
            // Its action asks the service to revert that batch, and the toast goes.
            const int toast = last.data(role("toast_id")).toInt();
            toasts.run_action(toast);
            QCOMPARE(network->count("POST", "/p/acme/activity/batches/b1/revert"), c.may_revert ? 1u : 0u);
            QCOMPARE(toasts.rowCount(), before);
        }
    }

    // A card still being created is no task yet: it opens nothing, asks nothing, cannot be
    // grabbed and has no dial, until the creation answers.
    void a_placeholder_card_takes_no_actions() {
        make_loaded();
        view->board().create_task("c1", "New", false);
        const QString pending = QString::fromStdString(ids(0).front());
        QVERIFY(pending.startsWith("pending:"));
        view->layout().record_card(pending, 0, 0, 300, 40);
        view->frame();
        view->open_task(pending);
        QVERIFY(view->overlay().state().isEmpty());
        view->ask_delete(pending);
        QVERIFY(!view->delete_confirm().value("open").toBool());
        QVERIFY(!view->drag().start_card_drag(pending, 10, 10));
        view->dial().open_at(pending, 100, 100);
        QVERIFY(!view->dial().is_open());
        // A real card of the same column does each of them.
        view->dial().open_at("1", 100, 100);
        QVERIFY(view->dial().is_open());
        view->dial().close();
        view->ask_delete("1");
        QVERIFY(view->delete_confirm().value("open").toBool());
        view->cancel_delete();
        QVERIFY(view->drag().start_card_drag("1", 10, 10));
    }

    // The notices: a deletion is announced with its text and, for a user who may not restore,
    // no batch to undo; a failure is a notice of the view, which the page's notices show as the
    // kit's error toast through the failure helper (the view-model shows none itself).
    void a_deletion_is_announced_and_a_failed_one_shows_an_error() {
        make_loaded();
        QSignalSpy deleted(view.get(), &board::BoardView::tasks_deleted);
        view->ask_delete("1");
        view->confirm_delete();
        FakeNetwork::ok(network->get("POST", "/p/acme/tasks/bulk"), {{"tasks", sdk::Json::array()}});
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("1 task deleted"));
        QCOMPARE(deleted.at(0).at(1).toString(), QString());

        auto& toasts = kit::Toasts::instance();
        QSignalSpy failures(view.get(), &board::BoardView::failure_notice);
        const int before = toasts.rowCount();
        view->ask_delete("2");
        view->confirm_delete();
        FakeNetwork::fail(network->get("POST", "/p/acme/tasks/bulk"), 500);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("board.task_delete_failed"));
        QCOMPARE(toasts.rowCount(), before);

        board::BoardNotices notices;
        notices.set_view(view.get());
        view->ask_delete("2");
        view->confirm_delete();
        FakeNetwork::fail(network->get("POST", "/p/acme/tasks/bulk"), 500);
        QCOMPARE(failures.count(), 2);
        QCOMPARE(toasts.rowCount(), before + 1);
        const QModelIndex last = toasts.index(toasts.rowCount() - 1, 0);
        QCOMPARE(last.data(toasts.roleNames().key("text")).toString(),
                 QString::fromStdString(i18n::translate("board.task_delete_failed")));
        toasts.dismiss(last.data(toasts.roleNames().key("toast_id")).toInt());
    }
};

QTEST_MAIN(BoardViewModelTest)
#include "board_view_model_test.moc"
