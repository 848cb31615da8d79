// The board's side of the task panel: the panel opened from the board's state, its saved task
// handed back, and the board's changes pushed in, against a scripted service and a stand-in board.

#include <QObject>
#include <QSignalSpy>
#include <QTest>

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

struct FakeColumn {
    sdk::Column column;
    std::vector<std::shared_ptr<const sdk::Task>> tasks;
};

// What the panel host reads of the board, and the tasks the board was handed.
class FakeBoard : public QObject {
public:
    bool is_loaded = true;
    std::optional<sdk::Project> project_copy;
    std::shared_ptr<const std::vector<std::shared_ptr<const FakeColumn>>> columns_copy;
    std::vector<sdk::UserBrief> member_copy;
    std::vector<sdk::Task> applied;

    bool loaded() const { return is_loaded; }
    const std::optional<sdk::Project>& project() const { return project_copy; }
    auto columns() const { return columns_copy; }
    const std::vector<sdk::UserBrief>& members() const { return member_copy; }
    void apply_task(sdk::Task task) { applied.push_back(std::move(task)); }
};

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
    for (const auto& entry : panel.columns()) out << entry.toMap().value("id").toString();
    return out;
}

QStringList candidate_ids(const TaskPanel& panel) {
    QStringList out;
    for (const auto& entry : panel.people_candidates()) out << entry.toMap().value("id").toString();
    return out;
}

}  // namespace

class PanelHostTest : public QObject {
    Q_OBJECT

    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<FakeBoard> board;

    std::unique_ptr<TaskPanel> open() {
        return std::unique_ptr<TaskPanel>(
            task_panel::open_from_board(service->api, *board, "t1", task::TaskDetailOptions{&hub}));
    }

private Q_SLOTS:
    void init() {
        service = std::make_unique<Service>();
        service->answer_load(Service::task_json("t1", "Served title", 2));
        service->set("GET", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Served title", 2)}})
                                                   .after(std::chrono::milliseconds(300)));
        auto saved = Service::task_json("t1", "Served title", 6);
        service->set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", saved}}));
        board = std::make_unique<FakeBoard>();
        board->project_copy = project("Acme");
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
        auto abilities = *board->project_copy->abilities;
        abilities.emplace("tasks_dates", sdk::Json(true));
        board->project_copy->abilities = abilities;
        auto panel = open();
        QTRY_COMPARE(panel->load_state(), int(task::TaskLoadState::Ready));
        QCOMPARE(panel->dates_text(), QStringLiteral("Dates"));  // a task without dates
        QSignalSpy dates(panel.get(), &TaskPanel::dates_changed);
        i18n::set_current_locale("ru");
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(panel->dates_text(), QStringLiteral("Сроки"));
        QCOMPARE(dates.count(), 1);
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
        QTRY_COMPARE(panel->load_state(), int(task::TaskLoadState::Ready));
        QSignalSpy project_changes(panel.get(), &TaskPanel::project_changed);
        QSignalSpy member_changes(panel->detail(), &task::TaskDetail::members_changed);

        board->columns_copy = columns({{"c9", {}}});
        board->member_copy = {user("u4")};
        board->is_loaded = false;
        task_panel::push_board_to_panel(panel.get(), *board);
        board->is_loaded = true;
        board->project_copy.reset();
        task_panel::push_board_to_panel(panel.get(), *board);
        task_panel::push_board_to_panel(QPointer<TaskPanel>(), *board);
        QCOMPARE(project_changes.count(), 0);

        board->project_copy = project("Renamed");
        task_panel::push_board_to_panel(panel.get(), *board);
        QCOMPARE(project_changes.count(), 1);
        QCOMPARE(QString::fromStdString(panel->project().name), QString("Renamed"));
        QCOMPARE(column_ids(*panel), QStringList({"c9"}));
        QCOMPARE(candidate_ids(*panel), QStringList({"u4"}));
        // The model's own observers hear nothing of the users.
        QCOMPARE(member_changes.count(), 0);

        // A panel released meanwhile: the push does nothing.
        QPointer<TaskPanel> gone = panel.get();
        panel.reset();
        task_panel::push_board_to_panel(gone, *board);
    }
};

QTEST_MAIN(PanelHostTest)
#include "panel_host_test.moc"
