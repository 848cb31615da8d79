#include "shell/dashboard/dashboard.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <set>

#include "avatar.h"
#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "inbox/inbox.h"
#include "inbox/unread.h"
#include "profile.h"
#include "realtime/hub.h"
#include "report.h"
#include "rich_text/unicode.h"
#include "sdk/api/activity.h"
#include "sdk/api/dashboard.h"
#include "sdk/api/projects.h"
#include "sdk/api/tasks.h"
#include "shell/dashboard/project_create.h"
#include "shell/failure.h"
#include <QQmlEngine>

namespace dashboard {

namespace unicode = rich_text::unicode;

namespace {
QString tx(std::string_view key) { return QString::fromStdString(i18n::translate(key)); }
QString tr_plural(std::string_view key, std::int64_t n) { return QString::fromStdString(i18n::translate_plural(key, n)); }
QString tr_with(std::string_view key, std::string_view name, const QString& value) {
    const std::string text = value.toStdString();
    return QString::fromStdString(i18n::translate_with(key, {{name, text}}));
}
QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }
std::string lower(std::string_view text) { return unicode::to_lower(text); }

// The first five bytes of a time of day ("18:30" of "18:30:15"), when it is one.
std::optional<std::string> hours_minutes(const std::optional<std::string>& time) {
    if (!time || time->size() < 5) return std::nullopt;
    if (time->size() > 5 && (static_cast<unsigned char>((*time)[5]) & 0xC0) == 0x80) return std::nullopt;
    return time->substr(0, 5);
}
}  // namespace

// ---- Rules

LoadError load_error_of(const sdk::Error& error) {
    if (error.is_connection()) return LoadError::Connection;
    const auto status = error.status();
    if (status == 404) return LoadError::NotFound;
    if (status == 403) return LoadError::Forbidden;
    return LoadError::Other;
}

const char* group_name(DueGroup group) {
    switch (group) {
    case DueGroup::Overdue: return "overdue";
    case DueGroup::Today: return "today";
    case DueGroup::Week: return "week";
    case DueGroup::Later: return "later";
    case DueGroup::None: break;
    }
    return "none";
}

const char* tab_name(MyTasksTab tab) {
    switch (tab) {
    case MyTasksTab::Focus: return "focus";
    case MyTasksTab::Overdue: return "overdue";
    case MyTasksTab::Today: return "today";
    case MyTasksTab::Week: return "week";
    case MyTasksTab::All: return "all";
    case MyTasksTab::None: break;
    }
    return "none";
}

std::vector<DueGroup> tab_groups(MyTasksTab tab) {
    using G = DueGroup;
    switch (tab) {
    case MyTasksTab::Focus: return {G::Overdue, G::Today};
    case MyTasksTab::Overdue: return {G::Overdue};
    case MyTasksTab::Today: return {G::Today};
    case MyTasksTab::Week: return {G::Overdue, G::Today, G::Week};
    case MyTasksTab::All: return {G::Overdue, G::Today, G::Week, G::Later, G::None};
    case MyTasksTab::None: break;
    }
    return {G::None};
}

std::string search_query(std::string_view text) {
    if (!unicode::is_valid_utf8(text)) return lower(unicode::trim(unicode::make_valid_utf8(text)));
    return lower(unicode::trim(text));
}

std::optional<QDate> due_date(const Item& item) {
    const auto& text = item.end_date ? item.end_date : item.start_date;
    if (!text) return std::nullopt;
    return parse_day(*text);
}

DueGroup due_group(const Item& item, QDate today) {
    const auto date = due_date(item);
    if (!date) return DueGroup::None;
    if (*date < today) return DueGroup::Overdue;
    if (*date == today) return DueGroup::Today;
    const QDate sunday = today.addDays(7 - today.dayOfWeek());
    return *date <= sunday ? DueGroup::Week : DueGroup::Later;
}

bool matches_search(std::string_view query, const Item& item) {
    if (query.empty()) return true;
    return lower(item.title).find(query) != std::string::npos || lower(item.project.name).find(query) != std::string::npos;
}

QString due_label(const Item& item, QDate today, std::string_view locale) {
    const bool has_end = item.end_date.has_value();
    const auto date = due_date(item);
    if (!date) return {};
    const auto time = hours_minutes(has_end ? item.end_time : item.start_time);
    if (*date == today) {
        if (!time) return tx("dashboard.today");
        return has_end ? tr_with("dashboard.due_until", "time", q(*time)) : tr_with("dashboard.due_from", "date", q(*time));
    }
    QString text = short_date(*date, locale);
    if (time) text += QStringLiteral(", ") + q(*time);
    return has_end ? text : tr_with("dashboard.due_from", "date", text);
}

std::vector<TaskSection> sections(const std::vector<DueGroup>& groups, const std::vector<const Item*>& items, QDate today) {
    std::vector<TaskSection> out;
    for (DueGroup group : groups) {
        TaskSection section{group, tx(std::string("dashboard.groups.") + group_name(group)), {}};
        for (const Item* item : items) {
            if (due_group(*item, today) == group) section.tasks.push_back(item);
        }
        if (!section.tasks.empty()) out.push_back(std::move(section));
    }
    return out;
}

std::vector<sdk::Project> matching_projects(const std::vector<sdk::Project>& projects, std::string_view query) {
    std::vector<sdk::Project> out;
    for (const auto& project : projects) {
        if (query.empty() || lower(project.name).find(query) != std::string::npos) out.push_back(project);
    }
    return out;
}

void sort_by_update(std::vector<sdk::Project>& projects) {
    std::stable_sort(projects.begin(), projects.end(), [](const sdk::Project& a, const sdk::Project& b) {
        if (!a.updated_at || !b.updated_at) return a.updated_at.has_value() && !b.updated_at.has_value();
        return std::pair(b.updated_at->unix_seconds(), b.updated_at->nanoseconds()) <
               std::pair(a.updated_at->unix_seconds(), a.updated_at->nanoseconds());
    });
}

std::vector<sdk::Column> columns_with_tasks(const sdk::Project& project) {
    std::vector<sdk::Column> out;
    if (!project.columns) return out;
    for (const auto& column : *project.columns) {
        if (column.tasks_count && *column.tasks_count > 0) out.push_back(column);
    }
    return out;
}

bool passes(const sdk::ActivityEvent& event, ActorFilter filter) {
    const bool agent = event.actor && event.actor->is_agent;
    return filter == ActorFilter::All || (filter == ActorFilter::People && !agent) || (filter == ActorFilter::Agents && agent);
}

std::vector<sdk::ActivityEvent> events_by_actor(const std::vector<sdk::ActivityEvent>& events, ActorFilter filter) {
    std::vector<sdk::ActivityEvent> out;
    for (const auto& event : events) {
        if (passes(event, filter)) out.push_back(event);
    }
    return out;
}

QString ActivityRow::text() const {
    const auto* e = event();
    if (!e) return heading_text;
    return e->actor ? q(e->actor->display_label()) : tx("dashboard.someone");
}

QString ActivityRow::action() const {
    const auto* e = event();
    if (!e) return {};
    QString verb = tx("dashboard.verbs." + e->verb);
    if (verb.startsWith(QStringLiteral("dashboard.verbs."))) verb = q(e->verb);
    return e->subject_label ? verb + QStringLiteral(" «") + q(*e->subject_label) + QStringLiteral("»") : verb;
}

QString counts_text(const sdk::DashboardGetResult* data, const std::string& project_id, bool* overdue) {
    *overdue = false;
    if (data) {
        const auto& map = data->my_tasks.projects;
        auto found = map.find(project_id);
        if (found != map.end() && found->second.mine > 0) {
            *overdue = found->second.overdue > 0;
            QString text = tr_plural("dashboard.mine", found->second.mine);
            if (*overdue) text += QStringLiteral(" \u00B7 ") + tr_plural("dashboard.overdue_short", found->second.overdue);
            return text;
        }
        if (found != map.end()) *overdue = found->second.overdue > 0;
    }
    return tx("dashboard.none_mine");
}

std::vector<SummaryPiece> summary(const sdk::DashboardGetResult& data) {
    const auto overdue = data.my_tasks.counts.overdue;
    const auto today = data.my_tasks.counts.today;
    std::vector<SummaryPiece> pieces;
    const SummaryPiece overdue_part{tr_plural("dashboard.overdue_tasks", overdue), "danger"};
    const SummaryPiece today_part{tr_plural("dashboard.today_tasks", today), "strong"};
    if (overdue > 0 && today > 0) {
        pieces = {{tx("dashboard.you_have"), "plain"}, overdue_part, {tx("dashboard.and"), "plain"}, today_part};
    } else if (overdue > 0) {
        pieces = {{tx("dashboard.you_have"), "plain"}, overdue_part};
    } else if (today > 0) {
        pieces = {{tx("dashboard.today_you_have"), "plain"}, today_part};
    } else {
        pieces = {{tx("dashboard.clear"), "plain"}};
    }
    std::set<std::string> tasks;
    for (const auto& run : data.agent_runs) {
        if (run.task) tasks.insert(run.task->id);
    }
    if (!tasks.empty()) pieces.push_back({tr_plural("dashboard.agents_working", std::int64_t(tasks.size())), "plain"});
    return pieces;
}

RunLine run_line(const sdk::DashboardGetResultAgentRun& run, sdk::Instant now) {
    RunLine line;
    line.label = run.agent.username ? QStringLiteral("@") + q(*run.agent.username) : q(run.agent.display_label());
    const bool running = run.status == "running";
    line.step = run.step ? q(*run.step) : !running ? tx("dashboard.starting") : QString();
    if (running && run.started_at) {
        if (auto started = sdk::Instant::parse(*run.started_at)) {
            const std::int64_t seconds = std::max<std::int64_t>(0, now.unix_seconds() - started->unix_seconds());
            line.elapsed = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return line;
}

int day_bar_height(std::int64_t count) {
    if (count <= 0) return 2;  // no negative height for a count below zero
    return int(std::min<std::int64_t>(4 * count + 2, 18));
}

QCoro::Task<LoadAnswers> fetch_dashboard_and_activity(std::shared_ptr<sdk::ApiClient> api) {
    // Both start now (the tasks run to their first suspension at once); then both are awaited.
    auto dashboard = sdk::dashboard::get(api);
    auto activity = sdk::activity::list(api);
    LoadAnswers answers;
    answers.dashboard.emplace(co_await std::move(dashboard));
    answers.activity.emplace(co_await std::move(activity));
    co_return answers;
}

// ---- The model

namespace {
kit::RecordRoles<TaskRow> task_roles() {
    return {kit::role("key", &TaskRow::key),           kit::role("header", &TaskRow::header),
            kit::role("label", &TaskRow::label),       kit::role("group", &TaskRow::group),
            kit::role("count", &TaskRow::count),       kit::role("can_move_all", &TaskRow::can_move_all),
            kit::role("task_id", &TaskRow::task_id),   kit::role("project_slug", &TaskRow::project_slug),
            kit::role("project_name", &TaskRow::project_name), kit::role("project_color", &TaskRow::project_color),
            kit::role("column_color", &TaskRow::column_color), kit::role("due_text", &TaskRow::due_text),
            kit::role("can_postpone", &TaskRow::can_postpone), kit::role("agent_text", &TaskRow::agent_text),
            kit::role<TaskRow>("agent_avatars", [](const TaskRow& r) { return QVariant(r.agent_avatars); }),
            kit::role("row_top", &TaskRow::top),
            kit::role<TaskRow>("row_height", [](const TaskRow& r) { return QVariant(r.height()); })};
}
kit::RecordRoles<ProjectRow> project_roles() {
    return {kit::role("project_id", &ProjectRow::id),  kit::role("slug", &ProjectRow::slug),
            kit::role("name", &ProjectRow::name),      kit::role("project_color", &ProjectRow::color),
            kit::role("avatar_url", &ProjectRow::avatar_url), kit::role("counts", &ProjectRow::counts),
            kit::role("overdue", &ProjectRow::overdue), kit::role("updated", &ProjectRow::updated),
            kit::role<ProjectRow>("segments", [](const ProjectRow& r) { return QVariant(r.segments); }),
            kit::role("live", &ProjectRow::live)};
}
// An event's texts are made as a row is read; two rows agree on a role when the event fields
// that the role reads agree.
kit::RecordRoles<ActivityRow> activity_roles(std::function<QString(const sdk::Instant&)> when) {
    using Row = ActivityRow;
    using Event = sdk::ActivityEvent;
    const auto on_event = [](auto field) {
        return [field](const Row& a, const Row& b) {
            const Event* x = a.event();
            const Event* y = b.event();
            if (!x || !y) return x == y && a.heading_text == b.heading_text;
            return field(*x) == field(*y);
        };
    };
    const auto actor = [](const Event& e) -> const std::optional<sdk::UserBrief>& { return e.actor; };
    const auto project_name = [](const Event& e) { return e.project ? e.project->name : std::string(); };
    const auto project_color = [](const Event& e) { return e.project ? e.project->color : std::nullopt; };
    const auto read = [](auto field) {
        return [field](const Row& r) {
            const Event* e = r.event();
            return e ? kit::to_variant(field(*e)) : QVariant(QString());
        };
    };
    return {
        kit::role("key", &Row::key),
        kit::role("heading", &Row::heading),
        {"text", [](const Row& r) { return QVariant(r.text()); }, on_event(actor)},
        {"action", [](const Row& r) { return QVariant(r.action()); },
         on_event([](const Event& e) { return std::tie(e.verb, e.subject_label); })},
        {"project_name", read(project_name), on_event(project_name)},
        {"project_color", [read, project_color](const Row& r) {
             const QVariant color = read(project_color)(r);
             return color.isValid() ? color : QVariant(QString());
         }, on_event(project_color)},
        {"when", [when](const Row& r) {
             const Event* e = r.event();
             return QVariant(e && e->created_at && when ? when(*e->created_at) : QString());
         }, on_event([](const Event& e) -> const std::optional<sdk::Instant>& { return e.created_at; })},
        // (Always an avatar, empty without an actor: the view's avatar takes no other value.)
        {"avatar", [](const Row& r) {
             const Event* e = r.event();
             return QVariant::fromValue(e && e->actor ? avatar::user_avatar(*e->actor, 28) : avatar::PersonAvatar{});
         }, on_event(actor)},
        {"has_avatar", [](const Row& r) {
             const Event* e = r.event();
             return QVariant(e && e->actor);
         }, on_event(actor)},
    };
}
kit::RecordRoles<WeekCell> week_roles() {
    return {kit::role("date", &WeekCell::date), kit::role("label", &WeekCell::label), kit::role("count", &WeekCell::count),
            kit::role("state", &WeekCell::state), kit::role("is_today", &WeekCell::is_today), kit::role("bar", &WeekCell::bar)};
}
kit::RecordRoles<AgentCard> agent_roles() {
    return {kit::role("key", &AgentCard::key),          kit::role("task_id", &AgentCard::task_id),
            kit::role("project_slug", &AgentCard::project_slug), kit::role("title", &AgentCard::title),
            kit::role("project_name", &AgentCard::project_name), kit::role("project_color", &AgentCard::project_color),
            kit::role<AgentCard>("runs", [](const AgentCard& c) { return QVariant(c.runs); })};
}
}  // namespace

Dashboard::Dashboard(QObject* parent) : Dashboard(Services{.load_at_start = false}, parent) {}

Dashboard::Dashboard(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      task_rows_(task_roles()),
      shown_task_rows_(task_roles()),
      week_cells_(week_roles()),
      project_rows_(project_roles()),
      activity_rows_(activity_roles([this](const sdk::Instant& then) { return time_ago(then, now(), services_.zone); })),
      agent_cards_(agent_roles()) {
    today_ = local_today();
    inbox_ = services_.inbox ? services_.inbox : services_.api ? inbox::Inbox::global() : nullptr;
    unread_ = std::make_unique<inbox::UnreadNotifications>(inbox_ ? inbox_->notifications() : nullptr);
    // Roles of one part read as these in the rows of the others (every role the delegate
    // needs is named, also when a part is missing, as the inbox in a signed-out window).
    const QVariantMap defaults{{"notification_id", QString()}, {"is_read", false},     {"has_actor", false},
                               {"key", QString()},             {"heading", false},     {"text", QString()},
                               {"action", QString()},          {"when", QString()},    {"project_name", QString()},
                               {"project_color", QString()},   {"actor", QVariant()},  {"has_avatar", false},
                               {"avatar", QVariant::fromValue(avatar::PersonAvatar{})},
                               {"task_id", QString()},         {"project_slug", QString()}, {"title", QString()},
                               {"runs", QVariantList()}};
    connect(unread_.get(), &kit::RecordListModelBase::count_changed, this, &Dashboard::unread_count_changed);
    if (inbox_) connect(inbox_, &inbox::Inbox::changed, this, &Dashboard::inbox_changed);
    aside_rows_ = std::make_unique<RowChain>(std::vector<QAbstractItemModel*>{&agent_cards_, nullptr, unread_.get(), nullptr, &activity_rows_}, defaults);
    auto* hub = services_.hub ? services_.hub : (services_.api ? &realtime::Realtime::global() : nullptr);
    if (hub) {
        connect(hub, &realtime::Realtime::event, this, [this](const realtime::RealtimeEvent& event) {
            if (std::holds_alternative<realtime::RealtimeEvent::Resynced>(event.value)) load();
        });
    }
    i18n::on_language_changed(this, [this] { reword(); });
    refresh(All);
    if (services_.load_at_start) load();
}

void Dashboard::reword() {
    refresh(All);
    // The activity rows make their texts as they are read: read them again.
    if (const int rows = activity_rows_.rowCount(); rows > 0) {
        const QList<int> worded = {activity_rows_.role_of("text"), activity_rows_.role_of("action"),
                                   activity_rows_.role_of("when")};
        Q_EMIT activity_rows_.dataChanged(activity_rows_.index(0), activity_rows_.index(rows - 1), worded);
    }
}

Dashboard::~Dashboard() = default;

sdk::Instant Dashboard::now() const {
    if (services_.clock) return services_.clock();
    return sdk::Instant::from_unix(QDateTime::currentSecsSinceEpoch());
}

QDate Dashboard::local_today() const { return local_date(now(), services_.zone); }

std::string Dashboard::locale() const { return services_.locale ? services_.locale() : i18n::current_locale(); }

void Dashboard::load() {
    today_ = local_today();
    if (!services_.api) return;
    const std::uint64_t generation = ++load_generation_;
    bridge::spawn_for(
        this, [api = services_.api] { return fetch_dashboard_and_activity(api); },
        [generation](Dashboard& self, LoadAnswers answers) { self.apply_load(generation, std::move(answers)); });
}

void Dashboard::apply_load(std::uint64_t generation, LoadAnswers answers) {
    // A newer load was started since: its answers win, this late one is dropped.
    if (generation != load_generation_) return;
    if (answers.dashboard && answers.dashboard->has_value()) {
        data_ = std::move(answers.dashboard->value());
        load_error_.reset();
        first_error_.reset();
    } else {
        const sdk::Error error = answers.dashboard ? answers.dashboard->error() : sdk::Error::connection("the network task ended");
        report::report_failure("load the dashboard", error);
        if (!data_) {
            load_error_ = load_error_of(error);
            first_error_ = error;
            load_projects();
        } else {
            load_error_.reset();
        }
    }
    if (answers.activity && answers.activity->has_value()) {
        activity_.emplace(1, std::make_shared<const std::vector<sdk::ActivityEvent>>(std::move(answers.activity->value().events)));
        activity_cursor_ = std::move(answers.activity->value().next_cursor);
    } else {
        report::report_failure("load the activity",
                               answers.activity ? answers.activity->error() : sdk::Error::connection("the network task ended"));
    }
    refresh(All);
    // Kept rows read their relative times again.
    if (const int rows = activity_rows_.rowCount(); rows > 0) {
        Q_EMIT activity_rows_.dataChanged(activity_rows_.index(0), activity_rows_.index(rows - 1), {activity_rows_.role_of("when")});
    }
}

void Dashboard::load_projects() {
    if (!services_.api) return;
    const std::uint64_t generation = ++projects_generation_;
    bridge::spawn_for(
        this, [api = services_.api] { return sdk::projects::list(api); },
        [generation](Dashboard& self, sdk::Result<std::vector<sdk::Project>> result) {
            if (generation != self.projects_generation_) return;
            if (result) self.projects_ = std::move(result.value());
            else report::report_failure("load the projects", result.error());
            self.refresh(Projects);
        });
}

void Dashboard::load_more_activity() {
    if (!activity_cursor_ || is_loading_more_ || !services_.api) return;
    is_loading_more_ = true;
    const std::uint64_t generation = load_generation_;
    sdk::activity::ListQuery query;
    query.cursor = *activity_cursor_;
    bridge::spawn_for(
        this, [api = services_.api, query] { return sdk::activity::list(api, query); },
        [generation](Dashboard& self, sdk::Result<sdk::ActivityListResult> result) {
            self.is_loading_more_ = false;
            if (!result) {
                report::report_failure("load more activity", result.error());
            } else if (generation == self.load_generation_) {
                // (A page asked for before a full reload belongs to the old feed: dropped.)
                if (!self.activity_) self.activity_.emplace();
                self.activity_->push_back(std::make_shared<const std::vector<sdk::ActivityEvent>>(std::move(result.value().events)));
                self.activity_cursor_ = std::move(result.value().next_cursor);
            }
            self.refresh(Activity);
        });
}

void Dashboard::reschedule(std::vector<std::string> task_ids, unsigned days) {
    if (!services_.api) return;
    sdk::TasksRescheduleBody body{std::move(task_ids), today_.addDays(days).toString(Qt::ISODate).toStdString()};
    bridge::spawn_for(
        this, [api = services_.api, body] { return sdk::tasks::reschedule(api, body); },
        [](Dashboard& self, sdk::Result<std::vector<sdk::Task>> result) {
            if (!result) report::report_failure("reschedule tasks", result.error());
            self.load();
        });
}

void Dashboard::move_all_today() {
    std::vector<std::string> ids;
    for (const auto& row : task_rows_.records()) {
        if (!row.header && row.group == int(DueGroup::Overdue) && !selected_day_) ids.push_back(row.task_id);
    }
    if (!ids.empty()) reschedule(std::move(ids), 0);
}

void Dashboard::set_search_text(const QString& text) {
    if (text == search_) return;
    search_ = text;
    refresh(Tasks | Projects);
}

void Dashboard::set_tab(int tab) {
    if (tab < 0 || tab > 5) return;
    tab_ = MyTasksTab(tab);
    selected_day_.reset();
    refresh(Tasks);
}

void Dashboard::click_overdue_tile() {
    tab_ = tab_ == MyTasksTab::Overdue && !selected_day_ ? MyTasksTab::Focus : MyTasksTab::Overdue;
    selected_day_.reset();
    refresh(Tasks);
}

void Dashboard::click_day(const QString& date) {
    const auto day = parse_day(date.toStdString());
    if (!day) return;
    if (*day == today_) {
        tab_ = tab_ == MyTasksTab::Today && !selected_day_ ? MyTasksTab::Focus : MyTasksTab::Today;
        selected_day_.reset();
    } else if (selected_day_ == day) {
        selected_day_.reset();
    } else {
        selected_day_ = day;
    }
    refresh(Tasks);
}

void Dashboard::clear_filter() { set_tab(int(MyTasksTab::Focus)); }
void Dashboard::show_later_this_week() { set_tab(int(MyTasksTab::Week)); }

void Dashboard::set_actor_filter(int filter) {
    if (filter < 0 || filter > 2) return;
    actor_filter_ = ActorFilter(filter);
    refresh(Activity);
}

void Dashboard::show_task_rows(double top, double bottom) {
    if (std::isnan(top) || std::isnan(bottom) || (top == shown_top_ && bottom == shown_bottom_)) return;
    shown_top_ = top;
    shown_bottom_ = bottom;
    update_shown_task_rows();
}

void Dashboard::update_shown_task_rows() {
    const auto& rows = task_rows_.records();
    // The first row reaching below the top, then the rows starting above the bottom.
    auto first = std::partition_point(rows.begin(), rows.end(), [&](const TaskRow& r) { return r.top + r.height() <= shown_top_; });
    auto last = std::partition_point(first, rows.end(), [&](const TaskRow& r) { return r.top < shown_bottom_; });
    shown_task_rows_.replace(std::vector<TaskRow>(first, last));
}

void Dashboard::toggle_all_projects() {
    shows_all_projects_ = !shows_all_projects_;
    refresh(Projects);
}

void Dashboard::on_project_created(const QString& slug) {
    auto* form = qobject_cast<project_create::ProjectCreate*>(sender());
    if (form && form == project_form_) close_project_form();
    Q_EMIT open_project(slug);
}

void Dashboard::open_notification(const QString& id) {
    if (inbox_) inbox_->open_notification(id);
}

kit::RecordListModelBase* Dashboard::unread_rows() const { return unread_.get(); }
int Dashboard::unread_count() const { return unread_->count(); }
bool Dashboard::inbox_loaded() const { return inbox_ && inbox_->loaded(); }

namespace {
// A form the dialog let go of: gone now, or once its create has answered.
void release_form(project_create::ProjectCreate* form) {
    if (!form->submitting()) {
        form->deleteLater();
        return;
    }
    QObject::connect(form, &project_create::ProjectCreate::changed, form, [form] {
        if (!form->submitting()) form->deleteLater();
    });
}
}  // namespace

void Dashboard::open_project_form() {
    if (project_form_) release_form(project_form_);
    project_form_ = new project_create::ProjectCreate(services_.api, this);
    QQmlEngine::setObjectOwnership(project_form_, QQmlEngine::CppOwnership);
    connect(project_form_, &project_create::ProjectCreate::created, this, &Dashboard::on_project_created);
    Q_EMIT project_form_changed();
}

void Dashboard::close_project_form() {
    if (!project_form_) return;
    release_form(std::exchange(project_form_, nullptr));
    Q_EMIT project_form_changed();
}

// ---- Texts

QString Dashboard::failure_picture() const {
    if (!first_error_) return shell::failure_picture(shell::FailureKind::Server);
    return shell::failure_picture(shell::failure_kind(*first_error_));
}

QString Dashboard::date_line() const {
    const QDate date = local_today();
    return long_date(date, locale()).toUpper();
}

QString Dashboard::greeting() const {
    const QString name = services_.user_label ? services_.user_label() : QString();
    QString text = tx("dashboard.hello");
    text.replace(QStringLiteral("%{name}"), name);
    return text;
}

QVariantList Dashboard::summary_list() const {
    QVariantList list;
    if (!data_) return list;
    for (const auto& piece : summary(*data_)) list.push_back(QVariantMap{{"text", piece.text}, {"tone", piece.tone}});
    return list;
}

QVariantList Dashboard::tabs() const {
    QVariantList list;
    const auto* counts = data_ ? &data_->my_tasks.counts : nullptr;
    const std::pair<MyTasksTab, std::int64_t> bar[] = {
        {MyTasksTab::Focus, counts ? counts->overdue + counts->today : 0},
        {MyTasksTab::Week, counts ? counts->week + counts->overdue : 0},
        {MyTasksTab::All, counts ? counts->all : 0},
        {MyTasksTab::None, counts ? counts->none : 0},
    };
    for (const auto& [tab, count] : bar) {
        const std::string name = tab_name(tab);
        list.push_back(QVariantMap{{"name", q(name)},
                                   {"value", int(tab)},
                                   {"label", tx("dashboard.tabs." + name)},
                                   {"count", counts ? QVariant(qint64(count)) : QVariant()},
                                   {"selected", !selected_day_ && tab_ == tab}});
    }
    return list;
}

QString Dashboard::filter_label() const {
    if (selected_day_) return long_date(*selected_day_, locale());
    if (tab_ == MyTasksTab::Overdue) return tx("dashboard.groups.overdue");
    if (tab_ == MyTasksTab::Today) return tx("dashboard.groups.today");
    return {};
}

QString Dashboard::overdue_note() const {
    if (!data_) return {};
    for (const auto& item : data_->my_tasks.items) {
        if (due_group(item, today_) == DueGroup::Overdue) {
            return tr_plural("dashboard.notes.oldest", due_date(item)->daysTo(today_));
        }
    }
    return tx("dashboard.notes.no_overdue");
}

// ---- Rows

void Dashboard::refresh(unsigned parts) {
    profile::ScopedSpan span("dashboard");
    if (parts & Tasks) build_tasks();
    if (parts & Projects) build_projects();
    if (parts & Activity) build_activity();
    if (parts & Agents) build_agents();
    Q_EMIT changed();
}

std::optional<std::vector<sdk::ActivityEvent>> Dashboard::activity() const {
    if (!activity_) return std::nullopt;
    std::vector<sdk::ActivityEvent> events;
    for (const auto& page : *activity_) events.insert(events.end(), page->begin(), page->end());
    return events;
}

void Dashboard::build_tasks() {
    std::vector<TaskRow> rows;
    std::vector<WeekCell> cells;
    empty_text_.clear();
    later_text_.clear();
    if (!data_) {
        task_rows_.replace({});
        week_cells_.replace({});
        task_rows_height_ = 0;
        update_shown_task_rows();
        return;
    }
    const std::string loc = locale();
    const std::string query = this->query();
    std::vector<const Item*> kept;
    for (const auto& item : data_->my_tasks.items) {
        if (matches_search(query, item)) kept.push_back(&item);
    }
    std::vector<TaskSection> list;
    if (selected_day_) {
        TaskSection day{DueGroup::Week, long_date(*selected_day_, loc), {}};
        for (const Item* item : kept) {
            if (due_date(*item) == selected_day_) day.tasks.push_back(item);
        }
        if (!day.tasks.empty()) list.push_back(std::move(day));
    } else {
        list = sections(tab_groups(tab_), kept, today_);
    }
    const auto& runs = data_->agent_runs;
    for (const auto& section : list) {
        TaskRow header;
        header.key = std::string("group-") + group_name(section.group);
        header.header = true;
        header.label = section.label;
        header.group = int(section.group);
        header.count = std::int64_t(section.tasks.size());
        header.can_move_all = section.group == DueGroup::Overdue && !selected_day_;
        rows.push_back(std::move(header));
        for (const Item* item : section.tasks) {
            TaskRow row;
            row.key = "task-" + item->id;
            row.label = q(item->title);
            row.group = int(section.group);
            row.task_id = item->id;
            row.project_slug = item->project.slug;
            row.project_name = q(item->project.name);
            row.project_color = q(item->project.color);
            row.column_color = q(item->column.color);
            row.due_text = due_label(*item, today_, loc);
            const DueGroup group = due_group(*item, today_);
            row.can_postpone = group == DueGroup::Overdue || group == DueGroup::Today;
            std::vector<const sdk::UserBrief*> agents;
            for (const auto& run : runs) {
                if (run.task && run.task->id == item->id) agents.push_back(&run.agent);
            }
            if (agents.size() == 1) {
                row.agent_text = tr_with("dashboard.agent_working", "name", q(agents.front()->display_label()));
            } else if (agents.size() > 1) {
                row.agent_text = tr_plural("dashboard.agents_on_it", std::int64_t(agents.size()));
                for (size_t i = 0; i < agents.size() && i < 3; ++i)
                    row.agent_avatars.push_back(QVariant::fromValue(avatar::user_avatar(*agents[i], 20)));
            }
            rows.push_back(std::move(row));
        }
    }
    if (list.empty()) {
        empty_text_ = selected_day_ ? tx("dashboard.empty.day") : tx(std::string("dashboard.empty.") + tab_name(tab_));
    }
    if (!selected_day_ && tab_ == MyTasksTab::Focus) {
        std::int64_t later = 0;
        for (const Item* item : kept) later += due_group(*item, today_) == DueGroup::Week;
        if (later > 0) later_text_ = tr_plural("dashboard.later_this_week", later);
    }
    double top = 0;
    for (auto& row : rows) {
        row.top = top;
        top += row.height();
    }
    task_rows_height_ = top;
    task_rows_.replace(std::move(rows));
    update_shown_task_rows();

    for (const auto& entry : data_->my_tasks.week) {
        const auto day = parse_day(entry.date);
        if (!day) continue;
        WeekCell cell;
        cell.date = entry.date;
        cell.is_today = *day == today_;
        cell.label = cell.is_today ? tx("dashboard.today") : weekday_abbreviation(*day, loc);
        cell.count = entry.count;
        const bool selected = selected_day_ == day || (cell.is_today && !selected_day_ && tab_ == MyTasksTab::Today);
        cell.state = selected ? "selected" : cell.is_today ? "today" : "other";
        cell.bar = day_bar_height(entry.count);
        if (std::none_of(cells.begin(), cells.end(), [&](const WeekCell& c) { return c.date == cell.date; }))
            cells.push_back(std::move(cell));
    }
    week_cells_.replace(std::move(cells));
}

void Dashboard::build_projects() {
    const std::vector<sdk::Project>* source = data_ ? &data_->projects : projects_ ? &*projects_ : nullptr;
    std::vector<ProjectRow> rows;
    projects_toggle_.clear();
    matching_count_ = 0;
    if (!source) {
        projects_state_ = QStringLiteral("loading");
        project_rows_.replace({});
        return;
    }
    if (source->empty()) {
        projects_state_ = QStringLiteral("first");
        project_rows_.replace({});
        return;
    }
    projects_state_ = QStringLiteral("rows");
    const std::string query = this->query();
    auto matching = matching_projects(*source, query);
    sort_by_update(matching);
    matching_count_ = int(matching.size());
    const size_t shown = shows_all_projects_ || !query.empty() ? matching.size() : std::min<size_t>(4, matching.size());
    const auto now = this->now();
    for (size_t i = 0; i < shown; ++i) {
        const auto& project = matching[i];
        ProjectRow row;
        row.id = project.id;
        row.slug = project.slug;
        row.name = q(project.name);
        row.color = q(project.color);
        row.avatar_url = q(project.avatar_url);
        row.counts = counts_text(data_ ? &*data_ : nullptr, project.id, &row.overdue);
        if (project.updated_at) row.updated = tr_with("dashboard.updated", "when", time_ago(*project.updated_at, now, services_.zone));
        for (const auto& column : columns_with_tasks(project))
            row.segments.push_back(QVariantMap{{"grow", qint64(*column.tasks_count)}, {"color", q(column.color)}});
        if (data_) {
            for (const auto& run : data_->agent_runs) row.live += run.project.id == project.id;
        }
        rows.push_back(std::move(row));
    }
    if (matching.size() >= 5 && query.empty()) {
        projects_toggle_ = shows_all_projects_ ? tx("dashboard.collapse")
                                               : tr_with("dashboard.all_projects", "n", QString::number(matching.size()));
    }
    project_rows_.replace(std::move(rows));
}

void Dashboard::build_activity() {
    activity_empty_.clear();
    activity_empty_rows_ = false;
    if (!activity_) {
        activity_rows_.replace({});
        return;
    }
    std::vector<ActivityRow> rows;
    std::size_t events = 0;
    for (const auto& page : *activity_) events += page->size();
    rows.reserve(events + 32);
    const QDate today = local_today();
    LocalDates dates(services_.zone);
    std::optional<QDate> heading_date;
    int headings = 0;
    for (const auto& page : *activity_) {
        for (std::size_t i = 0; i < page->size(); ++i) {
            const auto& event = (*page)[i];
            if (!passes(event, actor_filter_)) continue;
            if (event.created_at) {
                const QDate date = dates(*event.created_at);
                if (date != heading_date) {
                    heading_date = date;
                    ActivityRow heading;
                    heading.key = "day-" + std::to_string(++headings) + "-" + date.toString(Qt::ISODate).toStdString();
                    heading.heading = true;
                    heading.heading_text = (date == today ? tx("dashboard.today") : numeric_date(date)).toUpper();
                    rows.push_back(std::move(heading));
                }
            }
            rows.push_back(ActivityRow{"event-" + event.id, false, {}, page, i});
        }
    }
    if (rows.empty()) {
        activity_empty_rows_ = true;
        activity_empty_ = actor_filter_ == ActorFilter::All ? tx("dashboard.activity_empty") : tx("dashboard.activity_empty_filtered");
    }
    activity_rows_.replace(std::move(rows));
}

void Dashboard::build_agents() {
    std::vector<AgentCard> cards;
    if (data_) {
        const auto now = this->now();
        std::vector<std::vector<const sdk::DashboardGetResultAgentRun*>> groups;
        for (const auto& run : data_->agent_runs) {
            auto found = run.task ? std::find_if(groups.begin(), groups.end(),
                                                 [&](const auto& g) { return g.front()->task && g.front()->task->id == run.task->id; })
                                  : groups.end();
            if (found != groups.end()) found->push_back(&run);
            else groups.push_back({&run});
        }
        for (const auto& group : groups) {
            const auto& first = *group.front();
            AgentCard card;
            card.key = "run-" + first.id;
            card.task_id = first.task ? first.task->id : std::string();
            card.title = first.task ? q(first.task->title) : QString();
            card.project_slug = first.project.slug;
            card.project_name = q(first.project.name);
            card.project_color = q(first.project.color);
            for (const auto* run : group) {
                const RunLine line = run_line(*run, now);
                card.runs.push_back(QVariantMap{{"label", line.label},
                                                {"step", line.step},
                                                {"elapsed", line.elapsed},
                                                {"avatar", QVariant::fromValue(avatar::user_avatar(run->agent, 28))}});
            }
            cards.push_back(std::move(card));
        }
    }
    agent_cards_.replace(std::move(cards));
}

}  // namespace dashboard
