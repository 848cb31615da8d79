// The board against the local service, with the real API client and realtime hub: a seeded
// board loads; a move reaches the service; a refused move rolls back; a pushed event applies;
// dropped realtime connections bring exactly one reload.

#include <QTest>

#include "board/model.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "support/board_client.h"
#include "support/service/local_service.h"

using test_support::LocalService;
using test_support::wait_until;

class BoardModelE2e : public QObject {
    Q_OBJECT

private:
    LocalService service_;
    std::shared_ptr<sdk::ApiClient> client_;
    std::unique_ptr<realtime::Realtime> hub_;
    std::unique_ptr<board::Board> board_;
    std::vector<board::BoardEvent> events_;

    // The board's record of a task, or null.
    const sdk::Task* task(const std::string& id) const {
        for (const auto& column : *board_->columns())
            for (const auto& t : column->tasks)
                if (t->id == id) return t.get();
        return nullptr;
    }
    // The service's order of one column of "atlas".
    std::vector<std::string> service_column(const std::string& column_id) const {
        const auto state = service_.control("GET", "/state").body;
        for (const auto& project : state["projects"])
            if (project["slug"] == "atlas")
                for (const auto& column : project["columns"])
                    if (column["id"] == column_id) return column["task_ids"].get<std::vector<std::string>>();
        return {};
    }
    int requests_now() const { return int(service_.requests().size()); }
    int count_since(int since, const std::string& method, const std::string& path) const {
        int n = 0;
        for (const auto& r : service_.requests(since))
            if (r.value("method", "") == method && r.value("path", "") == path) ++n;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        board_ = test_support::board_client(service_, "atlas", client_, hub_);
        connect(board_.get(), &board::Board::event, this, [this](const board::BoardEvent& e) { events_.push_back(e); });
        QVERIFY(wait_until([&] { return board_->loaded(); }, 20000));
    }

    void loadsTheSeededBoard() {
        const auto columns = board_->columns();
        QCOMPARE(columns->size(), std::size_t(5));
        for (const auto& column : *columns) {
            const auto ids = service_column(column->column.id);
            std::vector<std::string> loaded;
            for (const auto& t : column->tasks) loaded.push_back(t->id);
            // The first page is the head of the service's order.
            QVERIFY(loaded.size() <= ids.size());
            QVERIFY(std::equal(loaded.begin(), loaded.end(), ids.begin()));
        }
        QVERIFY(board_->project().has_value());
        QVERIFY(!board_->members().empty());
    }

    void aMoveReachesTheService() {
        const auto columns = board_->columns();
        const std::string to = (*columns)[1]->column.id;
        // Not the board's first task: the service's attachment records (on that task only) do not
        // read as the client's, so its full record would not decode.
        const std::string id = (*columns)[0]->tasks.at(1)->id;
        board_->move_task(id, to, 1);
        QCOMPARE(task(id)->column_id, to);
        QVERIFY(wait_until([&] { return board_->moves().empty(); }, 10000));
        const auto order = service_column(to);
        QVERIFY(order.size() > 1);
        QCOMPARE(order[1], id);
        QVERIFY(events_.empty());
    }

    void aRefusedMoveRollsBack() {
        const auto reply = service_.control("POST", "/faults",
                                            {{"method", "POST"}, {"path", "/api/v1/p/atlas/tasks/*/move"}, {"status", 422}});
        QCOMPARE(reply.status, 200);
        const auto columns = board_->columns();
        const std::string from = (*columns)[2]->column.id;
        const std::string to = (*columns)[3]->column.id;
        const std::string id = (*columns)[2]->tasks.at(0)->id;
        board_->move_task(id, to, 0);
        QVERIFY(wait_until([&] { return !events_.empty(); }, 10000));
        QCOMPARE(int(events_.back().kind), int(board::BoardEvent::Kind::MoveFailed));
        QCOMPARE(task(id)->column_id, from);
        QCOMPARE((*board_->columns())[2]->tasks.at(0)->id, id);
        QCOMPARE(service_column(from).at(0), id);
        events_.clear();
    }

    void aPushedUpdateApplies() {
        QVERIFY(board_->channel().has_value());
        // Wait until the hub has joined the board's channel on the service.
        QVERIFY(wait_until(
            [&] {
                const auto realtime = service_.control("GET", "/realtime").body;
                return realtime.dump().find(*board_->channel()) != std::string::npos;
            },
            10000));
        const std::string id = (*board_->columns())[4]->tasks.at(0)->id;
        auto record = service_.control("GET", QString::fromStdString("/state/tasks/" + id)).body["task"];
        record["title"] = "Renamed by a colleague";
        const auto pushed = service_.control("POST", "/realtime/push",
                                             {{"channel", *board_->channel()}, {"event", "TaskUpdated"}, {"data", {{"task", record}}}});
        QCOMPARE(pushed.status, 200);
        QVERIFY(wait_until([&] { return task(id) && task(id)->title == "Renamed by a colleague"; }, 10000));
    }

    void droppedConnectionsReloadOnce() {
        // A drop counts as a lost connection only once the board's channel is joined.
        QVERIFY(board_->channel().has_value());
        QVERIFY(wait_until(
            [&] {
                const auto realtime = service_.control("GET", "/realtime").body;
                return realtime.dump().find(*board_->channel()) != std::string::npos;
            },
            10000));
        const int since = requests_now();
        QCOMPARE(service_.control("POST", "/realtime/drop").status, 200);
        QVERIFY(wait_until([&] { return count_since(since, "GET", "/api/v1/p/atlas/columns") >= 1; }, 30000));
        QVERIFY(wait_until([&] { return !board_->loading(); }, 10000));
        QTest::qWait(1500);  // nothing more follows
        QCOMPARE(count_since(since, "GET", "/api/v1/p/atlas/columns"), 1);
        QVERIFY(board_->loaded());
    }

    void cleanupTestCase() {
        board_.reset();
        hub_.reset();
        service_.stop();
    }
};

QTEST_GUILESS_MAIN(BoardModelE2e)
#include "board_model_e2e_test.moc"
