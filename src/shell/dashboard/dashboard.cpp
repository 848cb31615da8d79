// The dashboard's model: its row models, the loads and the actions of the page. Its rules are
// in rules.cpp, its texts and rows in rows.cpp.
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
#include "realtime/hub.h"
#include "view_failure.h"
#include "sdk/api/activity.h"
#include "sdk/api/projects.h"
#include "sdk/api/tasks.h"
#include "shell/dashboard/project_create.h"
#include "shell/dashboard/texts.h"
#include <QQmlEngine>

namespace dashboard {

using namespace texts;

// ---- The model

namespace {
// Roles made with a lambda need a computed or converted value; the others read a field of the row
// directly.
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
    // Builds a role's comparison from the event field it depends on. If either row has no event,
    // they agree only when neither has one and the heading texts match.
    const auto on_event = [](auto field) {
        return [field](const Row& a, const Row& b) {
            const Event* x = a.event();
            const Event* y = b.event();
            if (!x || !y) return x == y && a.heading_text == b.heading_text;
            return field(*x) == field(*y);
        };
    };
    // The return type is written out to hand back a reference; a plain lambda would copy the actor
    // at each comparison.
    const auto actor = [](const Event& e) -> const std::optional<sdk::UserBrief>& { return e.actor; };
    const auto project_name = [](const Event& e) { return e.project ? e.project->name : std::string(); };
    const auto project_color = [](const Event& e) { return e.project ? e.project->color : std::nullopt; };
    // Builds a role's reader for an event field; a heading row, which has no event, reads as an
    // empty string.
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
             // An invalid value is replaced by an empty string, so that the delegate gets a string
             // from this role.
             const QVariant color = read(project_color)(r);
             return color.isValid() ? color : QVariant(QString());
         }, on_event(project_color)},
        {"when", [when](const Row& r) {
             // Empty for a heading, for an event without a time and when no formatter was passed
             // in.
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
            kit::role<WeekCell>("day_state",
                                [](const WeekCell& cell) {
                                    // Selection wins: today's cell, once selected, reads as
                                    // DaySelected, and is_today still tells that it is today.
                                    return QVariant(int(cell.selected   ? Dashboard::DaySelected
                                                        : cell.is_today ? Dashboard::DayToday
                                                                        : Dashboard::DayOther));
                                }), kit::role("is_today", &WeekCell::is_today), kit::role("bar", &WeekCell::bar)};
}
kit::RecordRoles<AgentCard> agent_roles() {
    return {kit::role("key", &AgentCard::key),          kit::role("task_id", &AgentCard::task_id),
            kit::role("project_slug", &AgentCard::project_slug), kit::role("title", &AgentCard::title),
            kit::role("project_name", &AgentCard::project_name), kit::role("project_color", &AgentCard::project_color),
            kit::role<AgentCard>("runs", [](const AgentCard& c) { return QVariant(c.runs); })};
}
kit::RecordRoles<SummaryRow> summary_roles() {
    return {kit::role("piece_text", &SummaryRow::text), kit::role<SummaryRow>("tone", [](const SummaryRow& row) {
                return row.tone == "danger" ? Dashboard::Danger : row.tone == "strong" ? Dashboard::Strong : Dashboard::Plain;
            })};
}
kit::RecordRoles<TabRow> tab_roles() {
    // A tab without a count gives an invalid variant, which QML can tell from a count of 0.
    return {kit::role("tab_name", &TabRow::name), kit::role("value", &TabRow::value), kit::role("label", &TabRow::label),
            kit::role<TabRow>("count", [](const TabRow& row) { return row.count ? QVariant(*row.count) : QVariant(); }), kit::role("selected", &TabRow::selected)};
}
}  // namespace

// Without services there is no api, so the loads and actions that need one return early.
Dashboard::Dashboard(QObject* parent) : Dashboard(Services{.load_at_start = false}, parent) {}

Dashboard::Dashboard(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      task_rows_(task_roles()),
      shown_task_rows_(task_roles()),
      week_cells_(week_roles()),
      project_rows_(project_roles()),
      activity_rows_(activity_roles([this](const sdk::Instant& then) { return time_ago(then, now(), services_.zone); })),
      agent_cards_(agent_roles()),
      summary_rows_(summary_roles()),
      tab_rows_(tab_roles()) {
    today_ = local_today();
    // An inbox passed in comes first; the global one is used only with an api, so a signed-out
    // window has none.
    inbox_ = services_.inbox ? services_.inbox : services_.api ? inbox::Inbox::global() : nullptr;
    // Made even without an inbox, because unread_rows and unread_count use it unchecked.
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
    // The chain takes plain pointers to the models, so these must live as long as it does.
    aside_rows_ = std::make_unique<RowChain>(std::vector<QAbstractItemModel*>{&agent_cards_, nullptr, unread_.get(), nullptr, &activity_rows_}, defaults);
    // Chosen like the inbox: the one passed in, else the global one if there is an api, else none.
    auto* hub = services_.hub ? services_.hub : (services_.api ? &realtime::Realtime::global() : nullptr);
    if (hub) {
        connect(hub, &realtime::Realtime::event, this, [this](const realtime::RealtimeEvent& event) {
            // Only a resync loads the page again here; other events of the hub are passed over.
            if (std::holds_alternative<realtime::RealtimeEvent::Resynced>(event.value)) load();
        });
    }
    i18n::on_language_changed(this, [this] { reword(); });
    // Every change of the page rebuilds the header's lists; only the rows that differ notify.
    connect(this, &Dashboard::changed, this, &Dashboard::build_header);
    refresh(All);
    build_header();
    // Last, when the models, the header and the connections are in place for the answer.
    if (services_.load_at_start) load();
}

void Dashboard::reword() {
    refresh(All);
    // The activity rows make their texts as they are read: read them again.
    if (const int rows = activity_rows_.rowCount(); rows > 0) {
        // A change of language leaves the event fields as they were, so comparing rows would find
        // nothing to notify. These are the roles whose text depends on the language.
        const QList<int> worded = {activity_rows_.role_of("text"), activity_rows_.role_of("action"),
                                   activity_rows_.role_of("when")};
        Q_EMIT activity_rows_.dataChanged(activity_rows_.index(0), activity_rows_.index(rows - 1), worded);
    }
}

Dashboard::~Dashboard() = default;

sdk::Instant Dashboard::now() const {
    // A clock passed in replaces the system's, for "time ago" texts and for today's date alike.
    if (services_.clock) return services_.clock();
    // To the millisecond: the "time ago" texts step at exact minute and hour boundaries.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Split into seconds and nanoseconds: 1500 ms become 1 s and 500000000 ns.
    return sdk::Instant::from_unix(ms / 1000, (ms % 1000) * 1'000'000);
}

QDate Dashboard::local_today() const { return local_date(now(), services_.zone); }

std::string Dashboard::locale() const { return services_.locale ? services_.locale() : i18n::current_locale(); }

void Dashboard::load() {
    // Worked out again at each load, since the page may stay open past midnight; this happens even
    // without an api.
    today_ = local_today();
    if (!services_.api) return;
    // A retry after a failed first load keeps the failure in sight until its answer.
    if (load_.idle()) load_ = kit::LoadState::started();
    // Numbers the loads in the order of their start, which apply_load needs to tell an older
    // answer from a newer one.
    const std::uint64_t generation = ++load_generation_;
    bridge::spawn_for(
        this, [api = services_.api] { return fetch_dashboard_and_activity(api); },
        [generation](Dashboard& self, LoadAnswers answers) { self.apply_load(generation, std::move(answers)); });
}

// The two parts are judged apart, each against the load its shown data came from. If load 2 brings
// the dashboard first, load 1's dashboard is dropped, as 1 is below data_generation_ 2. If load 2
// fails and nothing is shown yet, load 1's dashboard is still taken and replaces the failure,
// because data_generation_ was not raised.
void Dashboard::apply_load(std::uint64_t generation, LoadAnswers answers) {
    // Loads overlap and answer in any order. Each part of an answer is shown unless what is
    // shown now came from a load started after it: an older answer still fills in for a newer
    // load's failure, but never puts back what a newer answer replaced. Every failure is
    // reported, shown or not.
    const bool dashboard_ok = answers.dashboard && answers.dashboard->has_value();
    // An answer can be missing altogether, which counts as a failure, or be present and hold an
    // error.
    const bool activity_ok = answers.activity && answers.activity->has_value();
    // Kept beyond the report, as the failed state below is made from the same error.
    std::optional<sdk::Error> dashboard_error;
    if (!dashboard_ok) {
        dashboard_error = answers.dashboard ? answers.dashboard->error() : sdk::Error::connection("the network task ended");
        view_failure::handle(*dashboard_error, {.report = view_failure::Report::failure("load the dashboard")});
    }
    if (!activity_ok) {
        view_failure::handle(answers.activity ? answers.activity->error() : sdk::Error::connection("the network task ended"),
                             {.report = view_failure::Report::failure("load the activity")});
    }
    bool shown = false;
    if (dashboard_ok && generation >= data_generation_) {
        data_ = std::move(answers.dashboard->value());
        data_generation_ = generation;
        load_ = kit::LoadState::done();
        shown = true;
    } else if (!dashboard_ok && !data_ && generation >= failure_generation_) {
        // (With data shown a failure is only reported: the data stays.)
        failure_generation_ = generation;
        load_ = kit::LoadState::failed_with(view_failure::failure_kind(*dashboard_error));
        // No dashboard data is there, so the projects are asked for by a request of their own.
        load_projects();
        shown = true;
    }
    if (activity_ok && generation >= activity_generation_) {
        // The feed starts over with one page; pages added by load_more_activity are dropped with
        // the old feed.
        activity_.emplace(1, std::make_shared<const std::vector<sdk::ActivityEvent>>(std::move(answers.activity->value().events)));
        // The cursor belongs to the page just stored and must change with it, or the next page
        // would continue another feed.
        activity_cursor_ = std::move(answers.activity->value().next_cursor);
        activity_generation_ = generation;
        shown = true;
    }
    // An answer that changed nothing on the page has had its failures reported and needs no
    // rebuild.
    if (!shown) return;
    refresh(All);
    // Kept rows read their relative times again.
    if (const int rows = activity_rows_.rowCount(); rows > 0) {
        // The event's time is unchanged, so the comparison of rows would not notice that "when"
        // now reads differently.
        Q_EMIT activity_rows_.dataChanged(activity_rows_.index(0), activity_rows_.index(rows - 1), {activity_rows_.role_of("when")});
    }
}

void Dashboard::load_projects() {
    if (!services_.api) return;
    // Has its own counter, apart from the loads of the whole page.
    const std::uint64_t generation = ++projects_generation_;
    bridge::spawn_for(
        this, [api = services_.api] { return sdk::projects::list(api); },
        [generation](Dashboard& self, sdk::Result<std::vector<sdk::Project>> result) {
            if (!result) view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the projects")});
            // Only the latest request may set the list. The failure of an older one has been
            // reported by then.
            if (generation != self.projects_generation_) return;
            if (result) self.projects_ = std::move(result.value());
            // Runs after a failure too; projects_ then keeps what it held before.
            self.refresh(Projects);
        });
}

void Dashboard::load_more_activity() {
    // A missing cursor means that no feed was loaded or that it has no further page. The flag
    // keeps a second request from fetching the same page twice.
    if (!activity_cursor_ || is_loading_more_ || !services_.api) return;
    is_loading_more_ = true;
    // Both numbers are needed. A load started during the request changes the first; an answer to a
    // load that was already under way changes only the second.
    const std::uint64_t generation = load_generation_;
    const std::uint64_t feed = activity_generation_;
    sdk::activity::ListQuery query;
    query.cursor = *activity_cursor_;
    bridge::spawn_for(
        this, [api = services_.api, query] { return sdk::activity::list(api, query); },
        [generation, feed](Dashboard& self, sdk::Result<sdk::ActivityListResult> result) {
            // Reset before the result is looked at, so that a failed or dropped page can be asked
            // for again.
            self.is_loading_more_ = false;
            if (!result) {
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load more activity")});
            } else if (generation == self.load_generation_ && feed == self.activity_generation_) {
                // (A page asked for before a full reload, or whose feed an older load's answer
                // has replaced since, continues another feed: dropped.)
                if (!self.activity_) self.activity_.emplace();
                // Pages are kept apart behind shared pointers, so adding one leaves the events of
                // the earlier pages in place.
                self.activity_->push_back(std::make_shared<const std::vector<sdk::ActivityEvent>>(std::move(result.value().events)));
                self.activity_cursor_ = std::move(result.value().next_cursor);
            }
            self.refresh(Activity);
        });
}

// Gives the listed tasks one common date, counted from today_ and not from their old dates: on 30
// May, 2 days mean 1 June.
void Dashboard::reschedule(std::vector<std::string> task_ids, unsigned days) {
    if (!services_.api) return;
    sdk::TasksRescheduleBody body{std::move(task_ids), today_.addDays(days).toString(Qt::ISODate).toStdString()};
    bridge::spawn_for(
        this, [api = services_.api, body] { return sdk::tasks::reschedule(api, body); },
        [](Dashboard& self, sdk::Result<std::vector<sdk::Task>> result) {
            if (!result) view_failure::handle(result.error(), {.report = view_failure::Report::failure("reschedule tasks")});
            // Loads after a failure as well, so that the page goes back to what the service holds.
            self.load();
        });
}

void Dashboard::move_all_today() {
    std::vector<std::string> ids;
    for (const auto& row : task_rows_.records()) {
        // Goes through the whole task list, not just the rows in view. Headers carry no task to
        // move, and with a day selected nothing is collected.
        if (!row.header && row.group == int(DueGroup::Overdue) && !selected_day_) ids.push_back(row.task_id);
    }
    // Zero days from today is today; an empty list sends no request.
    if (!ids.empty()) reschedule(std::move(ids), 0);
}

void Dashboard::set_search_text(const QString& text) {
    // The same text again would rebuild both lists for nothing.
    if (text == search_) return;
    search_ = text;
    refresh(Tasks | Projects);
}

void Dashboard::set_tab(int tab) {
    // Checked before the cast, as QML passes a plain number and only 0 to 5 are taken.
    if (tab < 0 || tab > 5) return;
    tab_ = MyTasksTab(tab);
    // A selected day narrows the list apart from the tab, so choosing a tab has to drop it.
    selected_day_.reset();
    refresh(Tasks);
}

void Dashboard::click_overdue_tile() {
    // A second click goes back to Focus. With a day selected the first click only drops the day
    // and shows Overdue, even if that was the tab underneath.
    tab_ = tab_ == MyTasksTab::Overdue && !selected_day_ ? MyTasksTab::Focus : MyTasksTab::Overdue;
    selected_day_.reset();
    refresh(Tasks);
}

void Dashboard::click_day(const QString& date) {
    const auto day = parse_day(date.toStdString());
    if (!day) return;
    // Today's cell switches the Today tab and does not set selected_day_, so the two cannot both
    // stand for today.
    if (*day == today_) {
        tab_ = tab_ == MyTasksTab::Today && !selected_day_ ? MyTasksTab::Focus : MyTasksTab::Today;
        selected_day_.reset();
    } else if (selected_day_ == day) {
        // A second click on the day drops it, and the tab chosen before applies again, as tab_ was
        // not touched.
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
    // A NaN compares unequal to everything, so it would pass the test for an unchanged range and
    // upset the search for rows.
    if (std::isnan(top) || std::isnan(bottom) || (top == shown_top_ && bottom == shown_bottom_)) return;
    shown_top_ = top;
    shown_bottom_ = bottom;
    update_shown_task_rows();
}

// Copies the rows that touch the visible range into the model the view draws. The binary searches
// need task_rows_ ordered by top, without overlaps.
void Dashboard::update_shown_task_rows() {
    const auto& rows = task_rows_.records();
    // The first row reaching below the top, then the rows starting above the bottom.
    auto first = std::partition_point(rows.begin(), rows.end(), [&](const TaskRow& r) { return r.top + r.height() <= shown_top_; });
    // With rows 40 high at 0, 40, 80 and 120 and a range from 50 to 100, the first search stops at
    // 40 and this one at 120, so the rows at 40 and 80 are shown.
    auto last = std::partition_point(first, rows.end(), [&](const TaskRow& r) { return r.top < shown_bottom_; });
    shown_task_rows_.replace(std::vector<TaskRow>(first, last));
}

void Dashboard::toggle_all_projects() {
    shows_all_projects_ = !shows_all_projects_;
    refresh(Projects);
}

void Dashboard::on_project_created(const QString& slug) {
    // The sender tells which form has answered; called directly, without a sender, the slug counts
    // as the open form's.
    auto* form = qobject_cast<project_create::ProjectCreate*>(sender());
    if (form && form != project_form_) {
        // The user closed that dialog while its create was under way: the program does not go
        // to the project, but the list shows it.
        load();
        return;
    }
    // Closed before the signal, so that whoever opens the project finds no form on the dashboard
    // any more.
    close_project_form();
    Q_EMIT open_project(slug);
}

void Dashboard::open_notification(const QString& id) {
    if (inbox_) inbox_->open_notification(id);
}

kit::RecordListModelBase* Dashboard::unread_rows() const { return unread_.get(); }
int Dashboard::unread_count() const { return unread_->count(); }
// Without an inbox this is a fresh default state.
kit::LoadState Dashboard::inbox_state() const { return inbox_ ? inbox_->load_state() : kit::LoadState(); }

namespace {
// A form the dialog let go of: gone now, or once its create has answered.
void release_form(project_create::ProjectCreate* form) {
    // A form still submitting has to live on, as its answer is what calls on_project_created.
    if (!form->submitting()) {
        form->deleteLater();
        return;
    }
    // The form is also the connection's context, so the connection ends with it. changed may fire
    // while the create is still running, hence the second test.
    QObject::connect(form, &project_create::ProjectCreate::changed, form, [form] {
        if (!form->submitting()) form->deleteLater();
    });
}
}  // namespace

void Dashboard::open_project_form() {
    // A form left open is let go of first; if its create is under way, it ends later through
    // on_project_created's other branch.
    if (project_form_) release_form(project_form_);
    project_form_ = new project_create::ProjectCreate(services_.api, this);
    // The form is deleted from here, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(project_form_, QQmlEngine::CppOwnership);
    connect(project_form_, &project_create::ProjectCreate::created, this, &Dashboard::on_project_created);
    Q_EMIT project_form_changed();
}

void Dashboard::close_project_form() {
    if (!project_form_) return;
    // The member is cleared before the form is released, so project_form_ does not point to a form
    // on its way out.
    release_form(std::exchange(project_form_, nullptr));
    Q_EMIT project_form_changed();
}

}  // namespace dashboard
