#pragma once

// The dashboard's model: the user's tasks by due date, the projects block, the agents at work,
// the activity feed and the header, loaded from GET /dashboard and GET /activity together. The
// page reads the row models and properties below; its clicks call the invokables.
//
//   auto* dashboard = new dashboard::Dashboard({.api = session->api()});   // loads at once
//   connect(dashboard, &Dashboard::open_project, shell, ...);
//
// Loads may overlap; only the newest one started applies its answers (a late answer of an older
// load is dropped).

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api_client.h"
#include "sdk/error.h"
#include "sdk/models/activity.h"
#include "sdk/models/dashboard.h"
#include "sdk/models/project.h"
#include "sdk/result.h"
#include "shell/dashboard/dates.h"
#include "shell/dashboard/project_create.h"
#include "shell/dashboard/row_chain.h"

namespace realtime {
class Realtime;
}
namespace inbox {
class Inbox;
class UnreadNotifications;
}

namespace dashboard {

enum class ActorFilter : std::uint8_t { All = 0, People = 1, Agents = 2 };
enum class DueGroup : std::uint8_t { Overdue, Today, Week, Later, None };
enum class MyTasksTab : std::uint8_t { Focus = 0, Overdue = 1, Today = 2, Week = 3, All = 4, None = 5 };

using Item = sdk::DashboardGetResultMyTasksItem;

const char* group_name(DueGroup group);
const char* tab_name(MyTasksTab tab);
// The groups a tab lists, in order.
std::vector<DueGroup> tab_groups(MyTasksTab tab);

// Trimmed of Unicode white space and lower-cased (full mapping).
std::string search_query(std::string_view text);
// The task's due day: its end date, else its start date.
std::optional<QDate> due_date(const Item& item);
DueGroup due_group(const Item& item, QDate today);
// The title or the project's name, lower-cased, contains the query (already lower-cased).
bool matches_search(std::string_view query, const Item& item);
// The due label of a task row ("Today", "by 18:30", "Mar 5, 09:00", "from Mar 5" ...).
QString due_label(const Item& item, QDate today, std::string_view locale);

struct TaskSection {
    DueGroup group;
    QString label;
    std::vector<const Item*> tasks;
};
// One section per group with the items of that group, empty ones dropped.
std::vector<TaskSection> sections(const std::vector<DueGroup>& groups, const std::vector<const Item*>& items, QDate today);

std::vector<sdk::Project> matching_projects(const std::vector<sdk::Project>& projects, std::string_view query);
// Newest update first; projects without one last; stable.
void sort_by_update(std::vector<sdk::Project>& projects);
std::vector<sdk::Column> columns_with_tasks(const sdk::Project& project);
std::vector<sdk::ActivityEvent> events_by_actor(const std::vector<sdk::ActivityEvent>& events, ActorFilter filter);
// "project of mine" counts text of a project row.
QString counts_text(const sdk::DashboardGetResult* data, const std::string& project_id, bool* overdue);
// The header's summary: pieces of text with a tone ("plain", "danger", "strong").
struct SummaryPiece {
    QString text;
    QString tone;
};
std::vector<SummaryPiece> summary(const sdk::DashboardGetResult& data);
// One piece of the summary as the header shows it, keyed by its place.
struct SummaryRow {
    int position = 0;
    QString text;
    QString tone;
    bool operator==(const SummaryRow&) const = default;
};
// One tab over my tasks: its name ("focus" ...), its MyTasksTab value, label and count (none
// before the first answer), and whether it is the selected one.
struct TabRow {
    std::string name;
    int value = 0;
    QString label;
    std::optional<qint64> count;
    bool selected = false;
    bool operator==(const TabRow&) const = default;
};
// One line of an agent card: "@" and the agent's username (else its label); the step, else
// "dashboard.starting" unless the run is running; while running, the time since it started
// ("62:05", minutes not wrapped into hours; 0:00 for a start in the future).
struct RunLine {
    QString label;
    QString step;
    QString elapsed;
};
RunLine run_line(const sdk::DashboardGetResultAgentRun& run, sdk::Instant now);
// The height of a day cell's bar for a count.
int day_bar_height(std::int64_t count);

// Whether an event passes the actor filter.
bool passes(const sdk::ActivityEvent& event, ActorFilter filter);

// (Empty only when the network task died; read as a connection failure.)
struct LoadAnswers {
    std::optional<sdk::Result<sdk::DashboardGetResult>> dashboard;
    std::optional<sdk::Result<sdk::ActivityListResult>> activity;
};
// GET /dashboard and GET /activity at the same time; done when both are.
QCoro::Task<LoadAnswers> fetch_dashboard_and_activity(std::shared_ptr<sdk::ApiClient> api);

// ---- Rows the page shows

struct TaskRow {
    std::string key;          // "group-<name>" or "task-<id>"
    bool header = false;
    QString label;            // header: group label; task: title
    int group = 0;
    std::int64_t count = 0;   // header: tasks in the section
    bool can_move_all = false;  // header of the overdue section
    std::string task_id;
    std::string project_slug;
    QString project_name;
    QString project_color;
    QString column_color;
    QString due_text;
    bool can_postpone = false;
    QString agent_text;       // the live badge
    QVariantList agent_avatars;
    double top = 0;           // from the list's top, in pixels at scale 1

    // A row's height in pixels at scale 1.
    static constexpr double header_height = 36;
    static constexpr double task_height = 44;
    double height() const { return header ? header_height : task_height; }
};

struct ProjectRow {
    std::string id;
    std::string slug;
    QString name;
    QString color;
    QString avatar_url;
    QString counts;
    bool overdue = false;
    QString updated;
    QVariantList segments;  // {grow, color}
    int live = 0;
};

// The loaded activity: pages as they came, never changed once received (rows point into them).
using ActivityPage = std::shared_ptr<const std::vector<sdk::ActivityEvent>>;

// A day heading or an event. An event's texts are made when the view reads them: a feed of
// thousands of events costs a key and a pointer per row until a row is shown.
struct ActivityRow {
    std::string key;
    bool heading = false;
    QString heading_text;
    ActivityPage page;  // events: the page and the event's place in it
    std::size_t index = 0;

    const sdk::ActivityEvent* event() const { return page ? &(*page)[index] : nullptr; }
    // The heading's text, or the actor's label ("Someone" without one).
    QString text() const;
    // The verb and the subject ("created task «Write»").
    QString action() const;
};

struct WeekCell {
    // The row's key: the date text, or when an earlier cell has that key, the date text followed
    // by "#2", "#3", … (the service may list a date twice; each entry is a cell of its own).
    std::string key;
    std::string date;  // the service's text (the element id)
    QString label;
    std::int64_t count = 0;
    bool selected = false;  // the day whose tasks are shown
    bool is_today = false;
    int bar = 2;
};

struct AgentCard {
    std::string key;
    std::string task_id;
    std::string project_slug;
    QString title;
    QString project_name;
    QString project_color;
    QVariantList runs;  // {label, step, elapsed, avatar}
};

class Dashboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
    Q_PROPERTY(QString search_text READ search_text WRITE set_search_text NOTIFY changed)
    Q_PROPERTY(project_create::ProjectCreate* project_form READ project_form NOTIFY project_form_changed)
    Q_PROPERTY(bool has_data READ has_data NOTIFY changed)
    // Failed only while the first load has not succeeded: a later failure keeps the data shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(QString date_line READ date_line NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    // The summary's pieces (roles: piece_text, tone as a Tone).
    Q_PROPERTY(QObject* summary READ summary_object CONSTANT)
    Q_PROPERTY(SummaryState summary_state READ summary_state NOTIFY changed)
    Q_PROPERTY(int tab READ tab_number NOTIFY changed)
    Q_PROPERTY(QString selected_day READ selected_day_text NOTIFY changed)
    // The tabs (roles: tab_name, value, label, count, selected); a switch changes two rows.
    Q_PROPERTY(QObject* tabs READ tabs_object CONSTANT)
    Q_PROPERTY(QString filter_label READ filter_label NOTIFY changed)
    Q_PROPERTY(int overdue_count READ overdue_count NOTIFY changed)
    Q_PROPERTY(QString overdue_note READ overdue_note NOTIFY changed)
    Q_PROPERTY(QString empty_text READ empty_text NOTIFY changed)
    Q_PROPERTY(QString later_text READ later_text NOTIFY changed)
    // The task rows in sight (as `show_task_rows` last set it), each at its place ("row_top")
    // in the whole list of `task_rows_height`, both in pixels at scale 1: a page lays out the
    // whole list but makes items only for these.
    Q_PROPERTY(QObject* shown_task_rows READ shown_task_rows_object CONSTANT)
    Q_PROPERTY(double task_rows_height READ task_rows_height NOTIFY changed)
    Q_PROPERTY(QObject* week_cells READ week_cells_object CONSTANT)
    Q_PROPERTY(QObject* project_rows READ project_rows_object CONSTANT)
    Q_PROPERTY(ProjectsState projects_state READ projects_state NOTIFY changed)
    Q_PROPERTY(int matching_projects READ matching_count NOTIFY changed)
    Q_PROPERTY(QString projects_toggle READ projects_toggle NOTIFY changed)
    Q_PROPERTY(int agent_runs READ agent_run_count NOTIFY changed)
    Q_PROPERTY(bool activity_loaded READ activity_loaded NOTIFY changed)
    Q_PROPERTY(QString activity_empty READ activity_empty NOTIFY changed)
    Q_PROPERTY(bool can_load_more READ can_load_more NOTIFY changed)
    Q_PROPERTY(int actor_filter READ actor_filter_number NOTIFY changed)
    Q_PROPERTY(int unread_count READ unread_count NOTIFY unread_count_changed)
    // The inbox's load: until its list is ready the aside shows two skeleton bars (Idle without
    // an inbox).
    Q_PROPERTY(kit::LoadState inbox_state READ inbox_state NOTIFY inbox_changed)
    // The aside's list: the agents' cards (block 0), the title of the unread notifications
    // (block 1), the unread notifications (block 2), the activity's heading (block 3), the
    // activity rows (block 4).
    Q_PROPERTY(QObject* aside_rows READ aside_rows_object CONSTANT)

public:
    // What stands in the header's summary line: a skeleton until the first answer, nothing after
    // a failed first load (the task list shows the failure), else the sentence.
    enum SummaryState { Skeleton, Empty, Sentence };
    Q_ENUM(SummaryState)
    // How a piece of the summary is set: plain, a danger, or strong.
    enum Tone { Plain, Danger, Strong };
    Q_ENUM(Tone)
    // What the projects block shows: skeleton cards until projects are known, the first-project
    // invitation when there are none, else the cards.
    enum ProjectsState { ProjectsLoading, ProjectsFirst, ProjectsShown };
    Q_ENUM(ProjectsState)
    // How a day of the week strip is drawn (the role "day_state"): the day whose tasks are shown,
    // today, or another day.
    enum DayState { DaySelected, DayToday, DayOther };
    Q_ENUM(DayState)

    struct Services {
        std::shared_ptr<sdk::ApiClient> api;
        realtime::Realtime* hub = nullptr;  // Resynced reloads; none: the app-wide hub when there is an api
        std::function<sdk::Instant()> clock;  // none: the system clock
        QTimeZone zone = QTimeZone::systemTimeZone();
        std::function<QString()> user_label;  // the greeting's name
        std::function<std::string()> locale;  // none: the interface's
        bool load_at_start = true;
        // The inbox whose unread notifications the aside lists; none: the app-wide one when
        // there is an api.
        inbox::Inbox* inbox = nullptr;
    };

    explicit Dashboard(QObject* parent = nullptr);
    explicit Dashboard(Services services, QObject* parent = nullptr);
    ~Dashboard() override;

    // ---- Loading

    // Sets today to the local date and loads the dashboard and the activity together.
    Q_INVOKABLE virtual void load();
    void load_projects();
    Q_INVOKABLE void load_more_activity();
    // Moves the tasks to today plus `days`, then reloads.
    void reschedule(std::vector<std::string> task_ids, unsigned days);
    Q_INVOKABLE void postpone(const QString& task_id) { reschedule({task_id.toStdString()}, 1); }
    Q_INVOKABLE void move_all_today();
    void apply_load(std::uint64_t generation, LoadAnswers answers);
    // Makes every text again: the interface language changed.
    void reword();
    // The signed-in user may have changed (the greeting's name is read again).
    void user_changed() { Q_EMIT changed(); }

    // ---- State

    const std::optional<sdk::DashboardGetResult>& data() const { return data_; }
    const std::optional<std::vector<sdk::Project>>& projects() const { return projects_; }
    // The loaded events in order (a copy; the model keeps them as pages).
    std::optional<std::vector<sdk::ActivityEvent>> activity() const;
    const std::optional<std::string>& activity_cursor() const { return activity_cursor_; }
    kit::LoadState load_state() const { return load_; }
    QDate today() const { return today_; }
    bool is_loading_more() const { return is_loading_more_; }
    MyTasksTab tab() const { return tab_; }
    std::optional<QDate> selected_day() const { return selected_day_; }
    ActorFilter actor_filter() const { return actor_filter_; }
    bool shows_all_projects() const { return shows_all_projects_; }
    std::string query() const { return search_query(search_.toStdString()); }

    // ---- What the page changes

    QString search_text() const { return search_; }
    void set_search_text(const QString& text);
    Q_INVOKABLE void set_tab(int tab);
    Q_INVOKABLE void click_overdue_tile();
    Q_INVOKABLE void click_day(const QString& date);
    Q_INVOKABLE void clear_filter();
    Q_INVOKABLE void show_later_this_week();
    Q_INVOKABLE void set_actor_filter(int filter);
    Q_INVOKABLE void toggle_all_projects();
    // The part of the task list in sight, in pixels at scale 1 from its top (infinite bounds:
    // all of it); `shown_task_rows` follows it.
    Q_INVOKABLE void show_task_rows(double top, double bottom);
    Q_INVOKABLE void open_project_row(const QString& slug) { Q_EMIT open_project(slug); }
    Q_INVOKABLE void open_task_row(const QString& slug, const QString& task_id) { Q_EMIT open_task(slug, task_id); }
    // The "New project" dialog opens: a fresh form every time, owned here. A form still creating
    // its project when the dialog closes (or opens again) lives on until the answer comes: the
    // created project opens then, a failure is reported and the form goes.
    Q_INVOKABLE void open_project_form();
    // The dialog closed (nothing to close: nothing happens).
    Q_INVOKABLE void close_project_form();
    // The dialog's form, while it is open.
    project_create::ProjectCreate* project_form() const { return project_form_; }
    // A form reports its created project: it opens, and the dialog closes.
    Q_INVOKABLE void on_project_created(const QString& slug);
    // A notification row of the aside: marked read, and its task opened.
    Q_INVOKABLE void open_notification(const QString& id);

    // ---- Read by the page

    bool has_data() const { return data_.has_value(); }
    QString date_line() const;
    QString greeting() const;
    QObject* summary_object() { return &summary_rows_; }
    const std::vector<SummaryRow>& summary_rows() const { return summary_rows_.records(); }
    SummaryState summary_state() const { return data_ ? Sentence : load_.failed() ? Empty : Skeleton; }
    int tab_number() const { return int(tab_); }
    QString selected_day_text() const { return selected_day_ ? selected_day_->toString(Qt::ISODate) : QString(); }
    QObject* tabs_object() { return &tab_rows_; }
    const std::vector<TabRow>& tabs() const { return tab_rows_.records(); }
    QString filter_label() const;
    int overdue_count() const { return data_ ? int(data_->my_tasks.counts.overdue) : 0; }
    QString overdue_note() const;
    QString empty_text() const { return empty_text_; }
    QString later_text() const { return later_text_; }
    QAbstractItemModel* shown_task_rows() { return &shown_task_rows_; }
    double task_rows_height() const { return task_rows_height_; }
    QAbstractItemModel* week_cells() { return &week_cells_; }
    QAbstractItemModel* project_rows() { return &project_rows_; }
    ProjectsState projects_state() const { return projects_state_; }
    int matching_count() const { return matching_count_; }
    QString projects_toggle() const { return projects_toggle_; }
    int agent_run_count() const { return data_ ? int(data_->agent_runs.size()) : 0; }
    bool activity_loaded() const { return activity_.has_value(); }
    QString activity_empty() const { return activity_empty_; }
    bool can_load_more() const { return activity_cursor_.has_value() && !activity_empty_rows_; }
    int actor_filter_number() const { return int(actor_filter_); }
    kit::RecordListModelBase* unread_rows() const;
    int unread_count() const;
    kit::LoadState inbox_state() const;
    QAbstractItemModel* aside_rows() { return aside_rows_.get(); }
    // The row models as QML sees them.
    QObject* shown_task_rows_object() { return shown_task_rows(); }
    QObject* week_cells_object() { return week_cells(); }
    QObject* project_rows_object() { return project_rows(); }
    QObject* aside_rows_object() { return aside_rows(); }

    const std::vector<TaskRow>& task_row_records() const { return task_rows_.records(); }
    const std::vector<TaskRow>& shown_task_row_records() const { return shown_task_rows_.records(); }
    const std::vector<ProjectRow>& project_row_records() const { return project_rows_.records(); }
    const std::vector<ActivityRow>& activity_row_records() const { return activity_rows_.records(); }
    const std::vector<WeekCell>& week_cell_records() const { return week_cells_.records(); }
    const std::vector<AgentCard>& agent_card_records() const { return agent_cards_.records(); }

Q_SIGNALS:
    void changed();
    void unread_count_changed();
    void inbox_changed();
    void project_form_changed();
    void open_project(const QString& slug);
    void open_task(const QString& slug, const QString& task_id);

private:
    sdk::Instant now() const;
    QDate local_today() const;
    std::string locale() const;
    // What a change asks to build again.
    enum Part : unsigned { Tasks = 1, Projects = 2, Activity = 4, Agents = 8, All = 15 };
    // Builds the rows and texts of those parts from the fields, then notifies.
    void refresh(unsigned parts);
    void build_tasks();
    void update_shown_task_rows();
    void build_projects();
    void build_activity();
    void build_agents();
    // The summary and the tabs, from the fields (after every change).
    void build_header();

    Services services_;
    std::optional<sdk::DashboardGetResult> data_;
    std::optional<std::vector<sdk::Project>> projects_;
    std::optional<std::vector<ActivityPage>> activity_;
    std::optional<std::string> activity_cursor_;
    QString search_;
    QDate today_;
    std::optional<QDate> selected_day_;
    bool is_loading_more_ = false;
    bool shows_all_projects_ = false;
    ActorFilter actor_filter_ = ActorFilter::All;
    kit::LoadState load_;
    MyTasksTab tab_ = MyTasksTab::Focus;
    // Loads are counted as they start; the count of the load whose data, failure and feed are
    // shown (0: none yet).
    std::uint64_t load_generation_ = 0;
    std::uint64_t data_generation_ = 0;
    std::uint64_t failure_generation_ = 0;
    std::uint64_t activity_generation_ = 0;
    std::uint64_t projects_generation_ = 0;

    QString empty_text_;
    QString later_text_;
    ProjectsState projects_state_ = ProjectsLoading;
    int matching_count_ = 0;
    QString projects_toggle_;
    QString activity_empty_;
    bool activity_empty_rows_ = false;
    kit::RecordListModel<TaskRow, &TaskRow::key> task_rows_;
    kit::RecordListModel<TaskRow, &TaskRow::key> shown_task_rows_;
    double task_rows_height_ = 0;
    double shown_top_ = -std::numeric_limits<double>::infinity();
    double shown_bottom_ = std::numeric_limits<double>::infinity();
    kit::RecordListModel<WeekCell, &WeekCell::key> week_cells_;
    kit::RecordListModel<ProjectRow, &ProjectRow::id> project_rows_;
    kit::RecordListModel<ActivityRow, &ActivityRow::key> activity_rows_;
    kit::RecordListModel<AgentCard, &AgentCard::key> agent_cards_;
    kit::RecordListModel<SummaryRow, &SummaryRow::position> summary_rows_;
    kit::RecordListModel<TabRow, &TabRow::name> tab_rows_;
    QPointer<project_create::ProjectCreate> project_form_;
    QPointer<inbox::Inbox> inbox_;
    std::unique_ptr<inbox::UnreadNotifications> unread_;
    std::unique_ptr<RowChain> aside_rows_;
};

}  // namespace dashboard
