// The board's side of the task panel: the panel opened from the board's state, its saved task
// handed back, and the board's changes pushed in, against a scripted service and a stand-in board.

#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "i18n.h"
#include "i18n_signal.h"
#include "realtime/hub.h"
#include "task/panel_host.h"
#include "task_detail/fixture.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Service;

namespace {

// Drives task_panel::open_from_board and push_board_to_panel with a FakeBoard whose fields each
// test edits directly, and a scripted Service that answers the HTTP calls. State goes from the
// board to the panel when it opens and again only when a test pushes it, so editing the board
// alone shows nothing. Saved tasks come back the other way through apply_task. Before each test
// init() builds a new service and board, while the realtime hub is shared by all of them. Most
// tests wait for the load to be ready before they attach signal spies, so that the load's own
// signals are not counted.
struct FakeColumn {
    sdk::Column column;
    std::vector<std::shared_ptr<const sdk::Task>> tasks;
};

// What the panel host reads of the board, and the tasks the board was handed.
class FakeBoard : public QObject {
public:
    bool is_loaded = true;
    std::optional<sdk::Project> project_copy;
    // An immutable snapshot behind shared pointers: a test changes the columns by putting a new
    // vector here, never by editing the one in place.
    std::shared_ptr<const std::vector<std::shared_ptr<const FakeColumn>>> columns_copy;
    std::vector<sdk::UserBrief> member_copy;
    std::vector<sdk::Task> applied;

    // FakeBoard shares no interface with a real board beyond QObject, so the names and return
    // types of these accessors and of apply_task must fit what the panel host calls.
    bool loaded() const { return is_loaded; }
    const std::optional<sdk::Project>& project() const { return project_copy; }
    auto columns() const { return columns_copy; }
    const std::vector<sdk::UserBrief>& members() const { return member_copy; }
    // Keeps every task in order of arrival, so applied.back() is the latest one handed over.
    void apply_task(sdk::Task task) { applied.push_back(std::move(task)); }
};

// Grants only tasks_priority and tasks_assign. A test that needs another right, such as
// tasks_dates, adds it to the board's project before it opens or pushes.
sdk::Project project(const std::string& name) {
    sdk::Project p;
    p.id = "p1";
    p.slug = "acme";
    p.name = name;
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* ability : {"tasks_priority", "tasks_assign"}) abilities.emplace(ability, sdk::Json(true));
    p.abilities = abilities;
    return p;
}

sdk::UserBrief user(const std::string& id) {
    sdk::UserBrief u;
    u.id = id;
    u.email = id + "@example.org";
    return u;
}

// Builds a board snapshot from pairs of a column id and its task ids. {{"c1", {"t0"}}, {"c2",
// {"t1"}}} gives two columns, the second holding t1 with the title "Board copy of t1". That title
// differs from the service's "Served title", which is how the tests tell where a shown title came
// from.
std::shared_ptr<const std::vector<std::shared_ptr<const FakeColumn>>> columns(
    std::vector<std::pair<std::string, std::vector<std::string>>> layout) {
    auto out = std::make_shared<std::vector<std::shared_ptr<const FakeColumn>>>();
    for (auto& [id, task_ids] : layout) {
        auto column = std::make_shared<FakeColumn>();
        column->column.id = id;
        column->column.name = "Column " + id;
        for (auto& task_id : task_ids) {
            auto task = std::make_shared<sdk::Task>();
            task->id = task_id;
            task->title = "Board copy of " + task_id;
            task->column_id = id;
            column->tasks.push_back(task);
        }
        out->push_back(column);
    }
    return out;
}

QStringList column_ids(const TaskPanel& panel) {
    QStringList out;
    for (const auto& entry : panel.columns()) out << QString::fromStdString(entry.id);
    return out;
}

QStringList candidate_ids(const TaskPanel& panel) {
    QStringList out;
    for (const auto& entry : panel.people_candidates()) out << QString::fromStdString(entry.id);
    return out;
}

}  // namespace

class PanelHostTest : public QObject {
    Q_OBJECT

    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<FakeBoard> board;

    // Opens task t1 from the board's present state, so a test must prepare the board first. The
    // caller owns the panel; held in a local of the test, it is destroyed before cleanup() takes
    // the board and the service away.
    std::unique_ptr<TaskPanel> open() {
        return std::unique_ptr<TaskPanel>(
            task_panel::open_from_board(service->api, *board, "t1", task::TaskDetailOptions{&hub}));
    }

private Q_SLOTS:
    void init() {
        service = std::make_unique<Service>();
        service->answer_load(Service::task_json("t1", "Served title", 2));
        // The 300 ms delay leaves time to look at the panel before the answer. Without it the
        // served title could replace the board's copy before a test has checked it.
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Served title", 2)}})
                                                   .after(std::chrono::milliseconds(300)));
        // The saved task has priority 6 where the loaded one has 2, so a 6 on the board can only
        // come from the save's reply.
        auto saved = Service::task_json("t1", "Served title", 6);
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", saved}}));
        board = std::make_unique<FakeBoard>();
        board->project_copy = project("Acme");
        // t1 has to be in one of the columns for the panel to open with a copy; the test of a task
        // the board lacks replaces this layout.
        board->columns_copy = columns({{"c1", {"t0"}}, {"c2", {"t1"}}});
        board->member_copy = {user("u2"), user("u3")};
    }
    void cleanup() {
        board.reset();
        service.reset();
    }

    void opens_with_the_boards_copy_and_hands_saves_back() {
        auto panel = open();
        // The board's copy shows before any answer.
        QVERIFY(panel->has_task());
        QCOMPARE(panel->title(), QString("Board copy of t1"));
        QCOMPARE(column_ids(*panel), QStringList({"c1", "c2"}));
        QCOMPARE(candidate_ids(*panel), QStringList({"u2", "u3"}));
        QTRY_COMPARE(panel->title(), QString("Served title"));

        panel->commit_priority(6);
        QTRY_VERIFY(!board->applied.empty());
        QCOMPARE(board->applied.back().id, std::string("t1"));
        QCOMPARE(board->applied.back().priority, std::int64_t(6));
    }

    void the_dates_text_follows_the_interface_language() {
        i18n::set_current_locale("en");
        // The abilities are copied out, extended and stored back before open(), because the panel
        // takes its project from the board at that moment.
        auto abilities = *board->project_copy->abilities;
        abilities.emplace("tasks_dates", sdk::Json(true));
        board->project_copy->abilities = abilities;
        auto panel = open();
        QTRY_VERIFY(panel->load_state().ready());
        QCOMPARE(panel->dates_text(), QStringLiteral("Dates"));  // a task without dates
        // Attached after the first dates_text() check, so the single signal expected below is the
        // one caused by the language change.
        QSignalSpy dates(panel.get(), &TaskPanel::dates_changed);
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(panel->dates_text(), QStringLiteral("Сроки"));
        QCOMPARE(dates.count(), 1);
        // The locale belongs to the process and not to the panel, so English is put back for the
        // tests that run after this one.
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
    }

    void a_task_the_board_does_not_hold_waits_for_the_load() {
        board->columns_copy = columns({{"c1", {"t0"}}});
        auto panel = open();
        QVERIFY(!panel->has_task());
        QTRY_COMPARE(panel->title(), QString("Served title"));
    }

    void pushes_only_a_loaded_board_with_a_project() {
        auto panel = open();
        QTRY_VERIFY(panel->load_state().ready());
        QSignalSpy project_changes(panel.get(), &TaskPanel::project_changed);
        QSignalSpy member_changes(panel->detail(), &task::TaskDetail::members_changed);

        // The columns and members change before the refused pushes, so a push that wrongly went
        // through would have something to deliver. The same changes then arrive with the first
        // accepted push, below.
        board->columns_copy = columns({{"c9", {}}});
        board->member_copy = {user("u4")};
        board->is_loaded = false;
        task_panel::push_board_to_panel(panel.get(), *board);
        board->is_loaded = true;
        board->project_copy.reset();
        task_panel::push_board_to_panel(panel.get(), *board);
        // A null panel pointer is the third refused case, after a board that is not loaded and one
        // without a project.
        task_panel::push_board_to_panel(QPointer<TaskPanel>(), *board);
        QCOMPARE(project_changes.count(), 0);

        board->project_copy = project("Renamed");
        task_panel::push_board_to_panel(panel.get(), *board);
        // One accepted push carries a new name, new columns and new members, and still gives a
        // single project_changed.
        QCOMPARE(project_changes.count(), 1);
        QCOMPARE(QString::fromStdString(panel->project().name), QString("Renamed"));
        QCOMPARE(column_ids(*panel), QStringList({"c9"}));
        QCOMPARE(candidate_ids(*panel), QStringList({"u4"}));
        // The model's own observers hear nothing of the users.
        QCOMPARE(member_changes.count(), 0);

        // A panel released meanwhile: the push does nothing.
        QPointer<TaskPanel> gone = panel.get();
        // Destroying the panel clears the QPointer, so the push below receives null and not a
        // dangling pointer.
        panel.reset();
        task_panel::push_board_to_panel(gone, *board);
    }

    // The sections that read the pull-request sync flag or the right to create tasks hear of a
    // change of either alone; the same project again notifies nothing.
    void the_sync_flag_and_the_create_right_notify() {
        auto panel = open();
        QTRY_VERIFY(panel->load_state().ready());
        // This project equals the one from init(). It is pushed before the spy exists, so the
        // counting starts from a settled state.
        board->project_copy = project("Acme");
        task_panel::push_board_to_panel(panel.get(), *board);
        QSignalSpy project_changes(panel.get(), &TaskPanel::project_changed);

        // The steps build on one another in the board's project: the flag becomes true, then
        // false, and then tasks_create is added while the flag stays false. That is why the last
        // check still finds it false.
        const std::vector<std::function<void(sdk::Project&)>> changes{
            [](sdk::Project& p) { p.pull_requests_synced = true; },
            [](sdk::Project& p) { p.pull_requests_synced = false; },
            [](sdk::Project& p) {
                auto abilities = *p.abilities;
                abilities.emplace("tasks_create", sdk::Json(true));
                p.abilities = abilities;
            },
        };
        // Each step pushes twice, and only the first push may notify. Over the three steps the
        // count reads 1, 1, 2, 2, 3, 3.
        int expected = 0;
        for (const auto& change : changes) {
            change(*board->project_copy);
            task_panel::push_board_to_panel(panel.get(), *board);
            QCOMPARE(project_changes.count(), ++expected);
            task_panel::push_board_to_panel(panel.get(), *board);
            QCOMPARE(project_changes.count(), expected);
        }
        QVERIFY(panel->project().pull_requests_synced == false);
    }

    // A change of the board reaches the panel's lists as changes of the rows it touched: the
    // views keep the delegates of the others (no reset, no change of untouched rows).
    void the_boards_changes_reach_the_lists_as_row_changes() {
        // Counts signals, not rows: one rowsInserted that covers several rows would count as 1.
        struct Counts {
            int resets = 0, inserted = 0, removed = 0, changed = 0;
            bool operator==(const Counts&) const = default;
        };
        struct Case {
            const char* name;
            std::function<void(FakeBoard&)> change;
            // A plain function pointer is enough because the two list getters below capture
            // nothing.
            QAbstractItemModel* (*list)(TaskPanel&);
            Counts expected;
            QStringList ids_after;
        };
        const auto column_list = [](TaskPanel& p) { return static_cast<QAbstractItemModel*>(p.column_model()); };
        const auto people_list = [](TaskPanel& p) {
            return static_cast<QAbstractItemModel*>(p.people_candidate_model());
        };
        // Copies every column into a new vector and renames the one with the given id. All the
        // column pointers therefore change although one name does, so the expected single
        // dataChanged also shows that the panel compares contents and not pointers.
        const auto rename_column = [](FakeBoard& b, const std::string& id, const std::string& name) {
            auto next = std::make_shared<std::vector<std::shared_ptr<const FakeColumn>>>();
            for (const auto& column : *b.columns_copy) {
                auto copy = std::make_shared<FakeColumn>(*column);
                if (copy->column.id == id) copy->column.name = name;
                next->push_back(copy);
            }
            b.columns_copy = next;
        };
        // Expected counts are in the order resets, inserted, removed, changed. Going from u2 and
        // u3 to u3 alone must be {0, 0, 1, 0}: one removal, with the row of u3 left as it is.
        const std::vector<Case> cases = {
            {"a column renamed", [&](FakeBoard& b) { rename_column(b, "c2", "Review"); }, column_list, {0, 0, 0, 1},
             {"c1", "c2"}},
            {"a column added", [](FakeBoard& b) { b.columns_copy = columns({{"c1", {"t0"}}, {"c2", {"t1"}}, {"c3", {}}}); },
             column_list, {0, 1, 0, 0}, {"c1", "c2", "c3"}},
            {"a column removed", [](FakeBoard& b) { b.columns_copy = columns({{"c2", {"t1"}}}); }, column_list,
             {0, 0, 1, 0}, {"c2"}},
            {"a member joined", [](FakeBoard& b) { b.member_copy.push_back(user("u4")); }, people_list, {0, 1, 0, 0},
             {"u2", "u3", "u4"}},
            {"a member left", [](FakeBoard& b) { b.member_copy = {user("u3")}; }, people_list, {0, 0, 1, 0}, {"u3"}},
            {"a member renamed",
             [](FakeBoard& b) { b.member_copy[1].display_name = "Grace"; }, people_list, {0, 0, 0, 1}, {"u2", "u3"}},
        };
        for (const auto& c : cases) {
            // Every case starts from a new service and board, since the changes of the case before
            // would otherwise alter its counts.
            init();
            auto panel = open();
            QTRY_VERIFY(panel->load_state().ready());
            auto* list = c.list(*panel);
            // The spies start after the load is ready, so the first filling of the list is not
            // counted.
            QSignalSpy resets(list, &QAbstractItemModel::modelReset);
            QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
            QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
            c.change(*board);
            task_panel::push_board_to_panel(panel.get(), *board);
            const Counts counts{int(resets.count()), int(inserted.count()), int(removed.count()), int(changed.count())};
            QVERIFY2(counts == c.expected, c.name);
            // The list under test decides which ids are read back. The row count is then compared
            // with them, so the model and the panel's own entries must agree.
            const QStringList ids = list == panel->column_model() ? column_ids(*panel) : candidate_ids(*panel);
            QVERIFY2(ids == c.ids_after, c.name);
            QVERIFY2(list->rowCount() == ids.size(), c.name);
            // The panel goes before cleanup() destroys the board and the service it was opened
            // with.
            panel.reset();
            cleanup();
        }
        init();
    }
};

// Generates the main() that runs the private slots as tests. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PanelHostTest)
#include "panel_host_test.moc"
