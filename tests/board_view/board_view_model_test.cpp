// The board view's model without a window: a recording network stands in for the service and a
// test clock drives the frames, the page's geometry is recorded by hand. Drags begun while the
// previous drop still settles, and the composer's secondary Enter that opens the new task.

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "board/view.h"
#include "board_model/board_harness.h"
#include "support/quick.h"

using board_test::FakeNetwork;
using board_test::task_json;
using namespace std::chrono_literals;

class BoardViewModelTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeNetwork> network;
    board::Clock::time_point now{};
    std::unique_ptr<board::BoardView> view;

    // A loaded board: columns c1 (tasks 1, 2, 3), c2 and c3 (empty), 300 wide and 12 apart, each
    // card 100 high, laid out as the page would report them.
    void make_loaded() {
        network = std::make_shared<FakeNetwork>();
        board::Services services;
        services.network = network;
        services.now = [this] { return now; };
        services.today = [] { return QDate(2026, 3, 9); };
        view = std::make_unique<board::BoardView>(services, "acme");
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b"),
                                                        task_json("3", "c1", "c")}},
                                           {"c2", "b", {}},
                                           {"c3", "c", {}}});
        QCOMPARE(view->load_state(), QStringLiteral("loaded"));
        view->record_viewport(0, 0, 1200, 800, 0);
        const QString columns[] = {"c1", "c2", "c3"};
        for (int i = 0; i < 3; ++i) {
            view->record_column(i, columns[i], 312.0 * i, 0, 300, 700);
            view->record_list_area(columns[i], 312.0 * i, 40, 300, 660, 0, 400);
        }
        view->record_columns_row(3, 0, 0, 0);
        for (int i = 0; i < 3; ++i) view->record_card(QString::number(i + 1), 0, 48 + 108.0 * i, 300, 100);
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
        QVERIFY(!view->dragging());
    }
    // The body of the one request sent to this path.
    sdk::Json sent_body(const std::string& path) {
        const auto* sent = network->find("POST", path);
        return sent ? sdk::Json::parse(sent->body) : sdk::Json();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(test_support::use_private_config()); }
    void cleanup() { view.reset(); }

    // A card grabbed while the previous drop settles: its place is the one the drop left it in,
    // so its own move is sent with the right neighbours.
    void a_card_grabbed_while_a_drop_settles_starts_from_where_that_drop_left_it() {
        make_loaded();
        // Card 1 to the empty column c2; released, it settles for 0.2 s.
        QVERIFY(view->start_card_drag("1", 20, 20));
        view->drag_move(312 + 150, 100);
        view->drag_release(true);
        now += 50ms;
        view->frame();
        QVERIFY(view->session().settling());
        QCOMPARE(ids(0), (std::vector<std::string>{"1", "2", "3"}));  // not applied yet

        // Card 2, grabbed now, is the first of c1 once card 1 has gone; it goes below card 3.
        QVERIFY(view->start_card_drag("2", 20, 20));
        QCOMPARE(ids(0), (std::vector<std::string>{"2", "3"}));
        QCOMPARE(ids(1), (std::vector<std::string>{"1"}));
        QCOMPARE(view->session().card()->source, (drag::GapKey{"c1", 0}));
        view->drag_move(150, 600);
        QCOMPARE(view->session().card()->target, (drag::GapKey{"c1", 1}));
        view->drag_release(true);
        settle();

        QCOMPARE(ids(0), (std::vector<std::string>{"3", "2"}));
        QCOMPARE(network->count("POST", "/p/acme/tasks/1/move"), 1u);
        QCOMPARE(network->count("POST", "/p/acme/tasks/2/move"), 1u);
        const auto body = sent_body("/p/acme/tasks/2/move");
        QCOMPARE(body.value("column_id", ""), std::string("c1"));
        QCOMPARE(body.value("after_id", ""), std::string("3"));
    }

    // The same for columns: the second column grabbed takes its index after the first drop.
    void a_column_grabbed_while_a_drop_settles_starts_from_where_that_drop_left_it() {
        make_loaded();
        QVERIFY(view->start_column_drag("c1", 150, 20));
        view->drag_move(900, 20);
        view->drag_release(true);
        now += 50ms;
        view->frame();
        QVERIFY(view->session().settling());

        // c3 is second once c1 is last; dropped at the end it goes after c1.
        QVERIFY(view->start_column_drag("c3", 150, 20));
        QCOMPARE(column_ids(), (std::vector<std::string>{"c2", "c3", "c1"}));
        QCOMPARE(view->session().column()->source, std::size_t(1));
        view->drag_move(900, 20);
        QCOMPARE(view->session().column()->target, std::size_t(2));
        view->drag_release(true);
        settle();

        QCOMPARE(column_ids(), (std::vector<std::string>{"c2", "c1", "c3"}));
        QCOMPARE(network->count("POST", "/p/acme/columns/c1/move"), 1u);
        QCOMPARE(network->count("POST", "/p/acme/columns/c3/move"), 1u);
        QCOMPARE(sent_body("/p/acme/columns/c3/move").value("before_id", ""), std::string("c1"));
    }

    // The composer's secondary Enter: the task opens over the board once the service made it;
    // the plain Enter keeps the board as it is.
    void the_composer_opens_the_task_it_made_when_asked() {
        make_loaded();
        view->open_composer("c1");
        view->submit_composer("Plain", false);
        FakeNetwork::ok(network->get("POST", "/p/acme/tasks"), {{"task", task_json("n1", "c1", "0")}});
        QVERIFY(!view->overlay().contains("task_id"));
        QCOMPARE(view->composer_column(), QStringLiteral("c1"));

        view->submit_composer("Opened", true);
        QVERIFY(!view->overlay().contains("task_id"));  // not before the service answers
        FakeNetwork::ok(network->get("POST", "/p/acme/tasks"), {{"task", task_json("n2", "c1", "00")}});
        QCOMPARE(view->overlay().value("task_id").toString(), QStringLiteral("n2"));
        QVERIFY(view->composer_closing());
    }
};

QTEST_MAIN(BoardViewModelTest)
#include "board_view_model_test.moc"
