// The aside's one list: several row models in a row, their signals passed on at the right
// offsets whatever changes, and the dashboard's chain of the inbox's unread notifications, the
// activity's heading and the feed.
#include <QAbstractItemModelTester>
#include <QTest>

#include <random>

#include "i18n.h"
#include "inbox/inbox.h"
#include "kit/record_list_model.h"
#include "shell/dashboard/dashboard.h"
#include "shell/dashboard/row_chain.h"
#include "support/row_mirror.h"

using dashboard::RowChain;

namespace {

struct Rec {
    std::string id;
    int value = 0;
};
using Recs = kit::RecordListModel<Rec>;

// Builds the same text as the "key" role in the chain test, so the two formats have to change
// together: id "3" with value 2 under prefix "A" becomes "A3:2".
std::vector<std::string> keys(const std::vector<Rec>& recs, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& r : recs) out.push_back(prefix + r.id + ":" + std::to_string(r.value));
    return out;
}

}  // namespace

class DashboardAsideTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Random diffs, inserts, moves, updates and removals in either part; after each the chain
    // reads (and a view of its signals shows) the first part, the fixed row, then the second.
    void a_chain_passes_every_row_change_on() {
        // Both parts share "key", but each has one role that the other lacks. The prefix keeps
        // equal ids in the two parts apart.
        const auto roles = [](const char* prefix) {
            return kit::RecordRoles<Rec>{
                kit::role<Rec>("key", [prefix](const Rec& r) { return QString::fromStdString(prefix + r.id + ":" + std::to_string(r.value)); }),
                kit::role(prefix[0] == 'A' ? "only_a" : "only_c", &Rec::value)};
        };
        Recs a(roles("A")), c(roles("C"));
        // The null entry stands for the fixed row. The values beside it are what that row shows,
        // and they also fill in for a role that a part does not have.
        RowChain chain({&a, nullptr, &c}, {{"key", QStringLiteral("-")}, {"only_a", -1}});
        // Checks the model's structure at every signal, so an insert or move announced with wrong
        // bounds fails in the step that caused it.
        QAbstractItemModelTester tester(&chain, QAbstractItemModelTester::FailureReportingMode::QtTest);
        test_support::RowMirror mirror(&chain, "key");
        // Each row's place within its part, as a view keeps it from the signals alone.
        test_support::RowMirror places(&chain, "part_row");
        // A fixed seed, so that each run draws the same numbers.
        std::mt19937 random(7);
        // Gives 0 to n - 1. `n` must not be 0, which is why the cases below test `count` before
        // picking a row.
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int step = 0; step < 500; ++step) {
            Recs& part = pick(2) ? a : c;
            const int count = part.count();
            switch (pick(5)) {
            case 0: {
                std::vector<Rec> next;
                // Ids 0 to 9 each come in about half the time, so one replacement mixes removals,
                // inserts, moves and value changes. Ids from 10 on, put in by the insert case, all
                // leave here.
                for (int id = 0; id < 10; ++id) {
                    if (pick(2)) next.push_back({std::to_string(id), pick(3)});
                }
                std::shuffle(next.begin(), next.end(), random);
                part.replace(std::move(next));
                break;
            }
            case 1: {
                const std::string id = std::to_string(10 + pick(10));
                // Ids stay unique within a part, since rows are looked up by id. `count + 1` lets
                // the new row also land behind the last one.
                if (part.row_of(id) < 0) part.insert(pick(count + 1), {id, 0});
                break;
            }
            case 2:
                if (count > 0) part.move(part.at(pick(count)).id, pick(count));
                break;
            case 3:
                // The id stays and only the value is drawn anew, so the row keeps its place; the
                // new value may equal the old one.
                if (count > 0) part.update({part.at(pick(count)).id, pick(5)});
                break;
            case 4:
                if (count > 0) part.remove(part.at(pick(count)).id);
                break;
            }
            auto expected = keys(a.records(), "A");
            expected.push_back("-");
            const auto tail = keys(c.records(), "C");
            expected.insert(expected.end(), tail.begin(), tail.end());
            QCOMPARE(mirror.rows, expected);
            // Places start again at 0 in each part: with two rows in `a` and three in `c` this is
            // 0 1, 0, 0 1 2. A row inserted at the front shifts the places of those behind it, so
            // the chain has to announce these too, although their records did not change.
            std::vector<std::string> expected_places;
            for (int row = 0; row < a.count(); ++row) expected_places.push_back(std::to_string(row));
            expected_places.push_back("0");
            for (int row = 0; row < c.count(); ++row) expected_places.push_back(std::to_string(row));
            QCOMPARE(places.rows, expected_places);
        }
        // Every step, whole replacements included, has to arrive as row and data changes. A reset
        // would make the comparisons above pass too easily, as it rereads everything.
        QCOMPARE(mirror.resets, 0);

        // The part number, and the defaults of roles a part lacks.
        const auto role = [&](const char* name) { return chain.roleNames().key(name); };
        // The fixed row comes right after the rows of `a`, so its index in the chain equals their
        // count, also when that is 0.
        const int fixed = a.count();
        QCOMPARE(chain.data(chain.index(fixed), role("part")).toInt(), 1);
        QCOMPARE(chain.data(chain.index(fixed), role("only_a")).toInt(), -1);
        // The random steps may leave `c` empty, and then no row follows the fixed one.
        if (c.count() > 0) {
            QCOMPARE(chain.data(chain.index(fixed + 1), role("part")).toInt(), 2);
            // The chain was given no default for "only_c", so a value here can only come from the
            // part itself.
            QVERIFY(!chain.data(chain.index(fixed + 1), role("only_c")).isNull());
            QCOMPARE(chain.data(chain.index(fixed + 1), role("only_a")).toInt(), -1);
        }
    }

    // The dashboard's aside: the agents' cards, the inbox's title, the unread notifications (a
    // read one is not listed, a mark takes a row out, a push puts one in), then the activity's
    // heading, then the feed.
    void the_aside_lists_the_unread_notifications_then_the_activity() {
        i18n::set_current_locale("en");
        inbox::Inbox inbox(inbox::Inbox::Services{});
        // A null "read_at" makes the notification unread. The task's title is derived from the id,
        // which lets the expected texts below tell the rows apart.
        const auto push = [&](const std::string& id, bool read) {
            inbox.receive_notification({{"id", id}, {"type", "commented"}, {"read_at", read ? sdk::Json("2026-01-01T00:00:00Z") : sdk::Json()},
                                        {"actor", {{"id", "u"}, {"email", "u@example.com"}, {"display_name", "Ann"}, {"is_agent", false}}},
                                        {"task", {{"id", "t-" + id}, {"title", "Task " + id}}},
                                        {"project", {{"slug", "atlas"}, {"name", "Atlas"}}}});
        };
        push("n1", false);
        push("n2", true);
        push("n3", false);
        // The inbox is declared first and so outlives the dashboard, which is handed a pointer to
        // it. Nothing is loaded at the start; the answers built below go in through `apply_load`.
        dashboard::Dashboard d(dashboard::Dashboard::Services{.load_at_start = false, .inbox = &inbox});
        dashboard::LoadAnswers answers;
        sdk::ActivityListResult page;
        sdk::ActivityEvent event;
        event.id = "e1";
        event.verb = "task_created";
        event.created_at = sdk::Instant::from_unix(1'765'000'000);
        page.events.push_back(event);
        answers.activity.emplace(page);
        sdk::DashboardGetResult board;
        for (const char* id : {"r1", "r2"}) {
            sdk::DashboardGetResultAgentRun run;
            run.id = id;
            run.status = "running";
            run.agent.id = std::string("bot-") + id;
            run.agent.is_agent = true;
            run.task = sdk::DashboardGetResultAgentRunTask{std::string("t-") + id, std::string("Task ") + id};
            run.project = {"atlas", "atlas", "Atlas", std::nullopt};
            board.agent_runs.push_back(run);
        }
        answers.dashboard.emplace(board);
        d.apply_load(0, std::move(answers));

        auto* rows = d.aside_rows();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto role = [&](const char* name) { return rows->roleNames().key(name); };
        // Reads the whole model anew at each call, as "part text" for each row. The part number
        // decides which role tells its rows apart: the title for the cards, the text for
        // notifications, the key for everything else. The two headings have an empty key, hence "1
        // " and "3 ".
        const auto shown = [&] {
            std::vector<std::string> out;
            for (int row = 0; row < rows->rowCount(); ++row) {
                const auto index = rows->index(row, 0);
                const int part = rows->data(index, role("part")).toInt();
                const auto text = part == 0 ? rows->data(index, role("title")) : part == 2 ? rows->data(index, role("text")) : rows->data(index, role("key"));
                out.push_back(std::to_string(part) + " " + text.toString().toStdString());
            }
            return out;
        };
        // The feed puts a day row before its events, so one event makes two rows. The day's key is
        // taken from the model rather than written out.
        const auto day = d.activity_row_records().front().key;
        // The newest notification comes first: n3 was pushed after n1. The read n2 appears neither
        // here nor in the count below.
        QCOMPARE(shown(), (std::vector<std::string>{"0 Task r1", "0 Task r2", "1 ", "2 Ann commented on “Task n3”",
                                                    "2 Ann commented on “Task n1”", "3 ", "4 " + day, "4 event-e1"}));
        QCOMPARE(d.unread_rows()->count(), 2);

        d.open_notification(QStringLiteral("n3"));  // marked read: its row leaves
        // One row leaves and another enters in the middle of the chain; the cards before it and
        // the activity after it have to stay as they were.
        push("n4", false);
        QCOMPARE(shown(), (std::vector<std::string>{"0 Task r1", "0 Task r2", "1 ", "2 Ann commented on “Task n4”",
                                                    "2 Ann commented on “Task n1”", "3 ", "4 " + day, "4 event-e1"}));
        inbox.mark_all_read();
        QCOMPARE(d.unread_rows()->count(), 0);
        // With part 2 empty, its title row remains, and the later parts keep their numbers 3 and 4
        // instead of moving up.
        QCOMPARE(shown(), (std::vector<std::string>{"0 Task r1", "0 Task r2", "1 ", "3 ", "4 " + day, "4 event-e1"}));
    }
};

// Each private slot above runs as a test of its own. The class is declared in a .cpp, so the moc
// output is included after it.
QTEST_MAIN(DashboardAsideTest)
#include "dashboard_aside_test.moc"
